// CPU time of the CO2 trend window taking readings at the polling pace (one
// every 50 ms by default) while shown on the offscreen platform, set against
// the same timer loop making the same readings with no window: what a poll
// costs more with the trend open. Also AddReading alone, in a tight loop.
//   --readings N         readings in each timed loop (1000)
//   --interval MS        between readings (50)
//   --history-minutes M  readings already in the window before the timed loop, at the same pace (0)
//   --view 0|1           the ten-minute view or the whole run (0)
#include "bench_options.h"
#include "monotonic.h"
#include "report.h"

#include "ui/trend_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A slow wave with a little jitter around 420 ppm.
int Drift(long i)
{
    const double wave = 30 * std::sin(static_cast<double>(i) / 200.0);
    return 420 + static_cast<int>(std::lround(wave)) + static_cast<int>(i * 7 % 11);
}

// CPU time of `readings` timer ticks `interval` ms apart, each making a
// reading and handing it to take, plus one redraw interval after the last so
// that the redraw it caused is counted too.
double PacedCpuMs(int readings, int interval, const std::function<void(const QDateTime&, int)>& take)
{
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(interval);
    long made = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        take(QDateTime::currentDateTime(), Drift(made));
        if (++made == readings) {
            timer.stop();
            QTimer::singleShot(TrendWindow::kRedrawIntervalMs + 2 * interval, &loop, &QEventLoop::quit);
        }
    });
    const double before = OwnCpuMs();
    timer.start();
    loop.exec();
    return OwnCpuMs() - before;
}

}  // namespace

int main(int argc, char** argv)
{
    OffscreenUnlessNamed();
    QApplication app(argc, argv);
    const BenchOptions options(argc, argv);
    const int readings = options.Int(QStringLiteral("--readings"), 1000);
    const int interval = options.Int(QStringLiteral("--interval"), 50);
    const int historyMinutes = options.Int(QStringLiteral("--history-minutes"), 0);
    const bool whole = options.Int(QStringLiteral("--view"), 0) != 0;
    QByteArray scenario = "trend";
    if (historyMinutes > 0)
        scenario += "-after-" + QByteArray::number(historyMinutes) + "min";
    if (whole)
        scenario += "-whole";
    const char* s = scenario.constData();

    const double baselineMs = PacedCpuMs(readings, interval, [](const QDateTime&, int) {});

    TrendWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the trend window was not shown\n");
        return 1;
    }
    if (whole)
        window.findChild<QComboBox*>(QStringLiteral("viewChoice"))->setCurrentIndex(1);
    const long history = static_cast<long>(historyMinutes) * 60 * 1000 / interval;
    const QDateTime historyStart = QDateTime::currentDateTime().addMSecs(-history * interval);
    for (long i = 0; i < history; ++i)
        window.AddReading(historyStart.addMSecs(i * interval), Drift(i));
    window.Redraw();
    QTest::qWait(2 * TrendWindow::kRedrawIntervalMs);

    const double shownMs =
        PacedCpuMs(readings, interval, [&](const QDateTime& when, int ppm) { window.AddReading(when, ppm); });

    // AddReading alone, on a window that is not shown (so it only keeps the reading).
    TrendWindow hidden;
    const int calls = 100000;
    std::vector<QDateTime> times;
    for (int i = 0; i < calls; ++i)
        times.push_back(QDateTime::currentDateTime().addMSecs(i * qint64(interval)));
    const double callsBefore = OwnCpuMs();
    for (int i = 0; i < calls; ++i)
        hidden.AddReading(times[static_cast<std::size_t>(i)], Drift(i));
    const double callsMs = OwnCpuMs() - callsBefore;

    const double per1000 = 1000.0 / readings;
    Print(s, "readings", readings);
    Print(s, "history_readings", static_cast<double>(history));
    Print(s, "baseline_cpu_per_1000", baselineMs * per1000, "ms");
    Print(s, "shown_cpu_per_1000", shownMs * per1000, "ms");
    Print(s, "trend_cpu_per_1000", (shownMs - baselineMs) * per1000, "ms");
    Print(s, "add_reading_alone_per_1000", callsMs * 1000.0 / calls, "ms");
    return 0;
}
