#pragma once
#include "ui/trend_ranges.h"
#include "ui/trend_reading.h"

#include <QSharedPointer>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QCPAxisTickerFixed;
class QCPGraph;
class QCustomPlot;
class QDateTime;

// frmTrend: a window of its own with the CO2 readings of the run against time
// and the alarm limit as a horizontal line. The last ten minutes by default,
// following new readings; "全部" shows the whole run. The picture and the
// readings can be saved as PNG and CSV.
//
// Readings are kept in a plain vector; the plot holds only the points it
// draws (at most two a pixel column) and is brought up to date at most every
// kRedrawIntervalMs while the window is shown, so that a reading costs little
// when polling every 50 ms. A hidden window only keeps the readings.
class TrendWindow : public QWidget {
    Q_OBJECT
public:
    // About a pixel's time in the ten-minute view.
    static constexpr int kRedrawIntervalMs = 1000;

    explicit TrendWindow(QWidget* parent = nullptr);

    // Every sound reading of CO2, in the order they come; one without a valid time is left out.
    void AddReading(const QDateTime& when, int co2ppm);
    // The alarm limit as read from the sensor; the line is drawn from then on.
    void SetAlarmLimit(int ppm);

    // Brings the plot up to date now instead of at the next redraw.
    void Redraw();

    // The plot as it is shown, as PNG; false when the file cannot be
    // written, with the system's reason in reason. Either saves the whole
    // file or leaves none (nor an empty one) behind.
    bool SaveImage(const QString& path, QString* reason = nullptr);
    // Every reading of the run as CSV (see TrendCsv); false as SaveImage.
    bool SaveData(const QString& path, QString* reason = nullptr) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ScheduleRedraw();
    void ShowTimes(TimeRange times);
    void ShowValues(ValueRange values);
    void ShowAlarmLine();
    void ShowLine();
    int Columns() const;
    void ChooseAndSaveImage();
    void ChooseAndSaveData();
    void ShowSaveFailure(const QString& caption, const QString& path, const QString& reason);
    QString ChooseFile(const QString& caption, const QString& suffix, const QString& filter);

    std::vector<TrendReading> readings_;
    std::optional<int> alarmLimit_;
    TrendView view_ = TrendView::Recent;

    QCustomPlot* plot_;
    QCPGraph* co2_;
    QCPGraph* alarm_;
    QSharedPointer<QCPAxisTickerFixed> valueTicks_;
    QComboBox* viewChoice_;
    QTimer redrawTimer_;

    // What the plot shows now: its time range and the readings within it.
    TimeRange times_{};
    std::pair<std::size_t, std::size_t> shown_{};
    QString lastFolder_;
};

// The warning box's text for a save that failed: "无法写入文件：<file>", then the reason.
QString SaveFailureText(const QString& path, const QString& reason);
