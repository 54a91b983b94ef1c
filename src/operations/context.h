#pragma once
#include "operations/exchange.h"
#include "operations/local_clock.h"
#include "operations/message_boxes.h"
#include "operations/poll_timer.h"
#include "operations/shared_state.h"
#include "operations/stray_lines.h"
#include "operations/traffic.h"
#include "serial/serial_control.h"
#include "operations/controls.h"

#include <QElapsedTimer>
#include <QWidget>

// A clock started now.
inline QElapsedTimer Started()
{
    QElapsedTimer timer;
    timer.start();
    return timer;
}

// What every handler is handed: the window's controls, the shared state, the
// serial control, the poll timer, the message boxes and the traffic announcements. The window owns all
// of it for the whole run.
struct Context {
    Controls& ui;
    SharedState& state;
    SerialControl& MSComm1;
    PollTimer& Timer2;
    MessageBoxes& boxes;
    Traffic& traffic;
    Exchange& exchange;  // every request on MSComm1 goes through it

    StrayLines strayLines{};  // stray bursts on standard error, at most one line a second
    QElapsedTimer sinceStart = Started();
    LocalClock clock{};  // the time of day the status line shows

    // Message boxes open right now. A box spins its own event loop, so poll
    // ticks keep arriving while it waits for its OK: they are skipped meanwhile
    // rather than piling box upon box.
    int openBoxes = 0;

    void Show(const QString& text, MessageBoxes::Icon icon = MessageBoxes::Icon::None, const QString& title = {})
    {
        ++openBoxes;
        boxes.Show(text, icon, title);
        --openBoxes;
    }
};

// The link indicator shows the image most recently brought to the front.
// One already in front is left as it is: while polling the lamp mostly stays
// as it was, and a raise looks for the image among all of its siblings.
inline void BringToFront(QWidget* image)
{
    const QObjectList& siblings = image->parentWidget()->children();
    if (siblings.isEmpty() || siblings.last() != image)
        image->raise();
}
