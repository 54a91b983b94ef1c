#pragma once
// Bringing the tool's window up against a simulated sensor, as the benchmarks
// that drive the window do.
#include "framing/frames.h"
#include "framing/reply_judgement.h"
#include "operations/port_commands.h"
#include "support/sim_process.h"
#include "ui/main_window.h"

#include "monotonic.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <vector>

// COM1 stands for the sim's device from now on; false, said on stderr, when
// the sim did not start.
inline bool ServeCom1(const SimProcess& sim)
{
    if (!sim.isRunning()) {
        std::fprintf(stderr, "co2sim did not start: %s\n", qPrintable(sim.errorText()));
        return false;
    }
    qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
    return true;
}

// The window shown (unless `shown` is false) with COM1 open; false, said on
// stderr, when it did not come up so.
inline bool ShowWithCom1(MainWindow& w, bool shown = true)
{
    if (shown)
        w.show();
    if ((shown && !QTest::qWaitForWindowExposed(&w)) || !w.MSComm1().PortOpen()) {
        std::fprintf(stderr, "the window did not come up with COM1 open\n");
        return false;
    }
    return true;
}

// Switches the window to another baud rate the way the user does: choose the
// rate in the baud list, then choose COM1 again in the port list.
inline bool ChooseBaud(MainWindow& w, int baud)
{
    QComboBox* list = w.ui().Combo2;
    const int index = list->findText(QString::number(baud));
    if (index < 0)
        return false;
    list->setCurrentIndex(index);
    BaudChoice(w.context());
    PortSelection(w.context());
    return w.MSComm1().PortOpen() && w.MSComm1().Settings().startsWith(QString::number(baud));
}

// Clicks "循环" and runs `loop` until the caller quits it, or until `ticks`
// ticks have come (`tickTimes`, kept by the caller) and the last one's reply
// has not come within a second. Never inlined: the instruction count a poll
// (scripts/bench.sh) collects only inside it, as the CPU figures measure it.
[[gnu::noinline]] inline void PollUntilDone(MainWindow& w, QEventLoop& loop, const std::vector<double>& tickTimes, int ticks)
{
    QTest::mouseClick(w.ui().cmdOneM, Qt::LeftButton);
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (static_cast<int>(tickTimes.size()) >= ticks && MonotonicMs() - tickTimes.back() > 1000)
            loop.quit();
    });
    watchdog.start(200);
    loop.exec();
}

// Whether the reply box shows a sound reply to the default read (8 registers
// of device 1): what the exchange took is what the window showed there.
inline bool ShowsSoundDefaultRead(MainWindow& w)
{
    const QByteArray reply = QByteArray::fromHex(w.ui().txtState->toPlainText().toLatin1());
    return framing::JudgeReply(framing::RequestKind::RegisterRead, framing::RegisterReadFrame(1, 3, 0, 8), reply)
               .verdict == framing::Verdict::Sound;
}
