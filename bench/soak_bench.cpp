// Long polling through the real window (offscreen) against a co2sim that mixes
// in faults: bad CRCs, missing replies, exception replies and stray bytes on
// the idle line. Prints the resident memory after a warm-up and at the end.
// The line is emulated without its byte timing and the poll timer is set to
// --interval (20 ms by default) directly, below the 50 ms the interval box
// accepts, so that 20,000 polls take minutes rather than a quarter of an hour.
#include "bench_options.h"
#include "monotonic.h"
#include "sim_log.h"
#include "report.h"
#include "tool_setup.h"

#include "support/recorded_boxes.h"
#include "support/resident_memory.h"
#include "support/sim_process.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    OffscreenUnlessNamed();
    QApplication app(argc, argv);
    const BenchOptions options(argc, argv);
    const int polls = options.Int(QStringLiteral("--polls"), 20000);
    const int warmup = options.Int(QStringLiteral("--warmup"), 1000);
    const int interval = options.Int(QStringLiteral("--interval"), 20);
    const int sampleEvery = std::max(1, options.Int(QStringLiteral("--sample-every"), 1000));

    SimProcess sim({QStringLiteral("--drift"), QStringLiteral("--bad-crc-every"), QStringLiteral("7"),
                    QStringLiteral("--no-reply-every"), QStringLiteral("11"), QStringLiteral("--exception-every"),
                    QStringLiteral("13"), QStringLiteral("--stray"), QStringLiteral("A55A"),
                    QStringLiteral("--stray-interval"), QStringLiteral("300")});
    if (!ServeCom1(sim))
        return 1;

    RecordedBoxes boxes;
    MainWindow w(boxes);
    if (!ShowWithCom1(w))
        return 1;
    std::printf(
        "soak: %d polls every %d ms (poll timer set directly), co2sim without line timing, "
        "faults: bad CRC every 7th, no reply every 11th, exception every 13th, A55A every 300 ms on the idle line\n",
        polls, interval);
    std::fflush(stdout);

    int ticks = 0;
    long decoded = 0;
    long receiveEvents = 0;
    long rssWarmup = -1;
    long rssMax = 0;
    double lastTickMs = 0;
    QEventLoop loop;
    QObject::connect(&w.Timer2(), &PollTimer::Tick, [&] {
        ++ticks;
        lastTickMs = MonotonicMs();
        if (ticks % sampleEvery == 0 || ticks == warmup) {
            const long rss = ResidentKiB();
            if (ticks == warmup)
                rssWarmup = rss;
            if (ticks >= warmup)
                rssMax = std::max(rssMax, rss);
            std::fprintf(stderr, "soak: %d polls, RSS %ld KiB\n", ticks, rss);
        }
        if (ticks == polls)
            QTest::mouseClick(w.ui().cmdStopOnce, Qt::LeftButton);
    });
    QObject::connect(&w.MSComm1(), &SerialControl::OnComm, [&] {
        if (w.MSComm1().CommEvent() != SerialControl::comEvReceive)
            return;
        ++receiveEvents;
        if (ShowsSoundDefaultRead(w))
            ++decoded;
    });

    w.ui().txtTimerSet->setText(QStringLiteral("50"));
    QTest::mouseClick(w.ui().cmdOneM, Qt::LeftButton);
    w.Timer2().setInterval(interval);
    // Ends half a second after the last tick, when its reply (if any) is in.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (ticks >= polls && MonotonicMs() - lastTickMs > 500)
            loop.quit();
    });
    watchdog.start(100);
    loop.exec();
    const long rssEnd = ResidentKiB();
    rssMax = std::max(rssMax, rssEnd);

    const QList<SimLogLine> log = ReadSimLog(sim.logPath());
    const auto requests = static_cast<double>(TimesOf(log, "rx").size());
    Print("soak", "polls", ticks);
    Print("soak", "interval", interval, "ms");
    Print("soak", "requests_sent", requests);
    Print("soak", "replies_sent", static_cast<double>(TimesOf(log, "tx").size()));
    Print("soak", "receive_events", static_cast<double>(receiveEvents));
    Print("soak", "replies_decoded", static_cast<double>(decoded));
    Print("soak", "message_boxes", static_cast<double>(boxes.boxes.size()));
    Print("soak", "rss_warmup", static_cast<double>(rssWarmup), "KiB");
    Print("soak", "rss_end", static_cast<double>(rssEnd), "KiB");
    Print("soak", "rss_max_after_warmup", static_cast<double>(rssMax), "KiB");
    Print("soak", "rss_growth", static_cast<double>(rssEnd - rssWarmup), "KiB");
    std::printf("soak summary polls=%d interval_ms=%d line_timing=0 requests_sent=%.0f replies_decoded=%ld "
                "rss_warmup_kib=%ld rss_end_kib=%ld rss_growth_kib=%ld\n",
                ticks, interval, requests, decoded, rssWarmup, rssEnd, rssEnd - rssWarmup);
    return 0;
}
