#pragma once
#include "monotonic.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>

// Watches for the first window to be exposed, lets that expose event be
// handled (the widgets paint into the backing store and it is flushed), then
// prints "<main> <built> <expose> <painted>" in CLOCK_MONOTONIC ms and ends the
// program. <built> is when the program said its window was constructed.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(double mainMs) : mainMs_(mainMs) { qApp->installEventFilter(this); }

    void Built() { builtMs_ = MonotonicMs(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && exposeMs_ == 0) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                exposeMs_ = MonotonicMs();
                QTimer::singleShot(0, this, [this] {
                    std::printf("%.3f %.3f %.3f %.3f\n", mainMs_, builtMs_, exposeMs_, MonotonicMs());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    double mainMs_;
    double builtMs_ = 0;
    double exposeMs_ = 0;
};
