#pragma once
#include <QObject>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class Traffic;
class TrendWindow;

// Collects the sound CO2 readings of the run (and the alarm limit, once read)
// from the traffic, from start-up on, and shows them in the trend window when
// asked: Ctrl+T in the main window or --trend. The trend window is made on
// first use.
class TrendLink : public QObject {
    Q_OBJECT
public:
    TrendLink(Traffic& traffic, QWidget& mainWindow);
    ~TrendLink() override;

    // Makes the window if need be, with the readings so far, and brings it up.
    void Show();
    // Nothing before the first Show.
    TrendWindow* Window() const { return window_.get(); }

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
    std::unique_ptr<TrendWindow> window_;
};
