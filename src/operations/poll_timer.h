#pragma once
#include <QObject>
#include <QTimer>

// The poll timer with the old timer's meaning: it ticks once per interval
// while enabled and its interval is above 0. (A QTimer with interval 0 would
// fire on every pass of the event loop instead.)
class PollTimer : public QObject {
    Q_OBJECT
public:
    explicit PollTimer(QObject* parent = nullptr) : QObject(parent)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &PollTimer::Tick);
    }

    int Interval() const { return interval_; }
    void setInterval(int ms)
    {
        interval_ = ms;
        Apply();
    }
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on)
    {
        enabled_ = on;
        Apply();
    }
    // Ticking right now (enabled with an interval above 0).
    bool Running() const { return timer_.isActive(); }

Q_SIGNALS:
    void Tick();

private:
    void Apply()
    {
        if (enabled_ && interval_ > 0) {
            if (!timer_.isActive() || timer_.interval() != interval_)
                timer_.start(interval_);
        } else {
            timer_.stop();
        }
    }

    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = true;
};
