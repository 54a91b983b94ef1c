#pragma once
#include "ui/trend_display.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class Traffic;

// Collects the sound CO2 readings of the run (and the alarm limit, once read)
// from the traffic, from start-up on, and shows them in the trend window when
// asked: Ctrl+T in the main window or --trend. The trend window is made on
// first use, so start-up pays nothing for the chart.
class TrendLink : public QObject {
    Q_OBJECT
public:
    // Makes a trend window, or gives the reason why it cannot.
    using MakeWindow = std::function<std::unique_ptr<TrendDisplay>(QString& error)>;

    // The program's windows come from the co2trend module (LoadTrendWindow).
    TrendLink(Traffic& traffic, QWidget& mainWindow, MakeWindow makeWindow = LoadInstalledWindow);
    ~TrendLink() override;

    // Makes the window if need be, with the readings so far, and brings it up.
    // When it cannot be made, says why on standard error and tries again at the next Show.
    void Show();
    // Nothing before the first Show.
    TrendDisplay* Window() const { return window_.get(); }

    static std::unique_ptr<TrendDisplay> LoadInstalledWindow(QString& error);

private:
    // Until the window exists a reading keeps its time as milliseconds since
    // the epoch: the local time, with its look-up of the time zone, is worked
    // out only for a window to show.
    struct Reading {
        qint64 msecs;
        int ppm;
    };
    void Add(qint64 msecs, int ppm);
    void SetAlarm(int ppm);

    std::vector<Reading> pending_;  // until the window exists
    std::optional<int> alarm_;
    MakeWindow makeWindow_;
    std::unique_ptr<TrendDisplay> window_;
};
