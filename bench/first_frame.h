#pragma once
#include "monotonic.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#ifdef CO2_BENCH_XCB
#include <xcb/xcb.h>
#endif

// Watches for the first window to be exposed, lets that expose event be
// handled (the widgets paint into the backing store and it is flushed), then
// prints "<main> <built> <expose> <painted>" in CLOCK_MONOTONIC ms and ends the
// program. <built> is when the program said its window was constructed.
// On an X server <painted> comes after a round trip to the server: the server
// answers requests in order, so the frame's image requests have been carried
// out and its pixels are in the window when the answer arrives.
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
                    RoundTrip();
                    std::printf("%.3f %.3f %.3f %.3f\n", mainMs_, builtMs_, exposeMs_, MonotonicMs());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void RoundTrip()
    {
#ifdef CO2_BENCH_XCB
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;  // offscreen: the flush has written the pixels already
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return;
        xcb_connection_t* connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
#endif
    }

    double mainMs_;
    double builtMs_ = 0;
    double exposeMs_ = 0;
};
