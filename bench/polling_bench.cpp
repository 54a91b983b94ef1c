// Cyclic polling through the real window on the offscreen platform, against
// co2sim emulating the line's byte timing: ticks, requests, decoded replies,
// tick period, CPU per 1000 polls, and the time from a reply's last byte to
// the value boxes holding its texts.
#include "bench_options.h"
#include "monotonic.h"
#include "sim_log.h"
#include "stats.h"
#include "report.h"
#include "tool_setup.h"

#include "operations/port_commands.h"
#include "support/recorded_boxes.h"
#include "support/sim_process.h"
#include "ui/main_window.h"
#include "ui/trend_link.h"
#include "ui/trend_window.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Times the main thread gave up the processor to wait: its wake-ups.
long OwnWakeups()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

// Counts the paint events of every widget, for --count-paints 1 (off by
// default: an application-wide filter costs time of its own).
class PaintCounter : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    OffscreenUnlessNamed();
    QApplication app(argc, argv);
    const BenchOptions options(argc, argv);
    const int baud = options.Int(QStringLiteral("--baud"), 9600);
    const int ticks = options.Int(QStringLiteral("--ticks"), 1200);
    const int interval = options.Int(QStringLiteral("--interval"), 50);
    const int turnaround = options.Int(QStringLiteral("--turnaround"), 2);
    // Two switches to see where the CPU time goes: replies in one piece
    // instead of byte by byte, and the window never shown (nothing painted).
    const bool lineTiming = options.Int(QStringLiteral("--line-timing"), 1) != 0;
    const bool shown = options.Int(QStringLiteral("--shown"), 1) != 0;
    const bool countPaints = options.Int(QStringLiteral("--count-paints"), 0) != 0;
    // With the trend window open beside the main window, fed by every reading.
    const bool trendOpen = options.Int(QStringLiteral("--trend"), 0) != 0;
    QByteArray scenario = "tool@" + QByteArray::number(baud);
    if (!lineTiming)
        scenario += "-one-piece";
    if (!shown)
        scenario += "-hidden";
    if (trendOpen)
        scenario += "-trend";

    QStringList simOptions{QStringLiteral("--baud"), QString::number(baud), QStringLiteral("--turnaround"),
                           QString::number(turnaround), QStringLiteral("--drift")};
    if (lineTiming)
        simOptions << QStringLiteral("--line-timing");
    SimProcess sim(simOptions);
    if (!ServeCom1(sim))
        return 1;

    RecordedBoxes boxes;
    MainWindow w(boxes);
    if (!ShowWithCom1(w, shown))
        return 1;
    TrendLink trend(w.traffic(), w);
    if (trendOpen) {
        trend.Show();
        if (!trend.Window() || !QTest::qWaitForWindowExposed(trend.Window())) {
            std::fprintf(stderr, "the trend window was not shown\n");
            return 1;
        }
    }
    if (baud != 9600 && !ChooseBaud(w, baud)) {
        std::fprintf(stderr, "the window could not switch to %d baud\n", baud);
        return 1;
    }

    std::vector<double> tickTimes;
    std::vector<double> displayTimes;
    long receiveEvents = 0;
    QEventLoop loop;

    // Connected after the window's own handlers, so these run right after
    // PollTick and the exchange's settlement have done their work.
    QObject::connect(&w.Timer2(), &PollTimer::Tick, [&] {
        tickTimes.push_back(MonotonicMs());
        if (static_cast<int>(tickTimes.size()) == ticks)
            QTest::mouseClick(w.ui().cmdStopOnce, Qt::LeftButton);
    });
    QObject::connect(&w.MSComm1(), &SerialControl::OnComm, [&] {
        if (w.MSComm1().CommEvent() != SerialControl::comEvReceive)
            return;
        ++receiveEvents;
        // Only a sound 8-register reply reaches the value boxes.
        if (!ShowsSoundDefaultRead(w))
            return;
        displayTimes.push_back(MonotonicMs());
        if (static_cast<int>(tickTimes.size()) >= ticks && displayTimes.back() > tickTimes.back())
            loop.quit();
    });

    w.ui().txtTimerSet->setText(QString::number(interval));
    PaintCounter paintCounter;
    if (countPaints) {
        QCoreApplication::processEvents();  // the typing above is painted before counting starts
        app.installEventFilter(&paintCounter);
    }
    const double cpuBefore = OwnCpuMs();
    const long wakeupsBefore = OwnWakeups();
    PollUntilDone(w, loop, tickTimes, ticks);
    const double cpuMs = OwnCpuMs() - cpuBefore;
    const long wakeups = OwnWakeups() - wakeupsBefore;
    app.removeEventFilter(&paintCounter);

    // The sim logs a reply just after writing its last byte: give the last
    // line time to land in the file.
    QTest::qWait(100);
    const QList<SimLogLine> log = ReadSimLog(sim.logPath());
    const std::vector<double> rx = TimesOf(log, "rx");
    const std::vector<double> tx = TimesOf(log, "tx");

    std::vector<double> periods;
    for (std::size_t i = 1; i < tickTimes.size(); ++i)
        periods.push_back(tickTimes[i] - tickTimes[i - 1]);

    // Each display belongs to the latest reply the sim finished before it,
    // and to the latest tick before it. The sim reads its clock just after its
    // write returns; when it lost the processor in between, its stamp comes
    // after the display and the reply is left unmatched (and counted).
    std::vector<double> replyToDisplay, tickToDisplay;
    long unmatched = 0;
    for (double d : displayTimes) {
        auto sent = std::upper_bound(tx.begin(), tx.end(), d);
        if (sent != tx.begin() && d - *(sent - 1) < interval)
            replyToDisplay.push_back(d - *(sent - 1));
        else
            ++unmatched;
        auto tick = std::upper_bound(tickTimes.begin(), tickTimes.end(), d);
        if (tick != tickTimes.begin())
            tickToDisplay.push_back(d - *(tick - 1));
    }

    const char* s = scenario.constData();
    Print(s, "ticks", static_cast<double>(tickTimes.size()));
    Print(s, "requests_sent", static_cast<double>(rx.size()));
    Print(s, "replies_sent", static_cast<double>(tx.size()));
    Print(s, "receive_events", static_cast<double>(receiveEvents));
    Print(s, "replies_decoded", static_cast<double>(displayTimes.size()));
    Print(s, "decoded_per_request",
          rx.empty() ? 0 : static_cast<double>(displayTimes.size()) / static_cast<double>(rx.size()));
    Print(s, "tick_period_median", Median(periods), "ms");
    Print(s, "tick_period_p99", Percentile(periods, 99), "ms");
    Print(s, "cpu_per_1000_polls", rx.empty() ? 0 : cpuMs * 1000.0 / static_cast<double>(rx.size()), "ms");
    Print(s, "wakeups_per_poll", rx.empty() ? 0 : static_cast<double>(wakeups) / static_cast<double>(rx.size()));
    if (countPaints)
        Print(s, "paints_per_poll",
              rx.empty() ? 0 : static_cast<double>(paintCounter.paints) / static_cast<double>(rx.size()));
    Print(s, "reply_to_display_samples", static_cast<double>(replyToDisplay.size()));
    Print(s, "reply_to_display_unmatched", static_cast<double>(unmatched));
    Print(s, "reply_to_display_median", Median(replyToDisplay), "ms");
    Print(s, "reply_to_display_p99", Percentile(replyToDisplay, 99), "ms");
    Print(s, "tick_to_display_median", Median(tickToDisplay), "ms");
    Print(s, "tick_to_display_p99", Percentile(tickToDisplay, 99), "ms");
    Print(s, "message_boxes", static_cast<double>(boxes.boxes.size()));
    std::printf("%s summary requests_sent=%lld replies_decoded=%lld cpu_per_1000_polls=%.0f wakeups_per_poll=%.1f "
                "reply_to_display_median=%.3f\n",
                s, static_cast<long long>(rx.size()), static_cast<long long>(displayTimes.size()),
                rx.empty() ? 0 : cpuMs * 1000.0 / static_cast<double>(rx.size()),
                rx.empty() ? 0 : static_cast<double>(wakeups) / static_cast<double>(rx.size()), Median(replyToDisplay));
    return 0;
}
