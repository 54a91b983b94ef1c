// The finder's scan through a pseudo-terminal to co2sim emulating the line's
// byte timing: the whole scan of two buses against the line's own limit for
// its response timeout (two sensors at 19200, as found in the field; three at
// 9600, one of them answering 45 ms late, and the bound 1.15 x that limit
// plus what its late answers add), and the time until a single sensor at 9600
// is found by the address read and the read that confirms it. Prints
// figures; asserts nothing.
#include "bench_options.h"
#include "monotonic.h"
#include "report.h"

#include "operations/scan.h"
#include "serial/serial_control.h"
#include "support/sim_process.h"

#include <QCoreApplication>
#include <QStringList>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

// The line's own limit for the 249 addresses at each rate: a request, 3.5
// characters and the timeout each.
double LineLimitMs(const QList<int>& rates, int timeoutMs)
{
    double ms = 0;
    for (int baud : rates)
        ms += kScanAddresses * ScanStepMs(baud, timeoutMs);
    return ms;
}

// A late answer holds the wait it comes in at most by its own line time past
// that wait's timeout: one register's reply, 7 characters at 9600.
constexpr double kCharacterMs = 10 * 1000.0 / 9600;
constexpr double kLateReplyMs = 7 * kCharacterMs;
constexpr double kBoundFactor = 1.15;
// The late sensor's wait, from the moment the pseudo-terminal hands it the
// request; the tool's timeout counts from the request's end on the line.
constexpr int kLateSensor = 7;
constexpr int kLateMs = 45;

bool Serve(const SimProcess& sim)
{
    if (!sim.isRunning()) {
        std::fprintf(stderr, "co2sim did not start: %s\n", qPrintable(sim.errorText()));
        return false;
    }
    qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
    return true;
}

struct Timing {
    double totalMs = -1;
    double firstFoundMs = -1;
    std::size_t found = 0;
};

// Runs a scan of COM1; with `stopAtFirst` it is cancelled once a device is listed.
Timing RunScan(int timeoutMs, bool stopAtFirst)
{
    SerialControl comm;
    Scan scan(comm, timeoutMs);
    QEventLoop loop;
    Timing t;
    double start = 0;
    QObject::connect(&scan, &Scan::Listed, [&](const ScanFinding&) {
        if (t.firstFoundMs < 0)
            t.firstFoundMs = MonotonicMs() - start;
        if (stopAtFirst)
            scan.Cancel();
    });
    QObject::connect(&scan, &Scan::Finished, &loop, &QEventLoop::quit);
    start = MonotonicMs();
    if (!scan.Start()) {
        std::fprintf(stderr, "the port did not open\n");
        return t;
    }
    loop.exec();
    t.totalMs = MonotonicMs() - start;
    t.found = scan.Found().size();
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options(argc, argv);
    const int timeoutMs = options.Int(QStringLiteral("--timeout"), kScanDefaultTimeoutMs);
    const int turnaround = options.Int(QStringLiteral("--turnaround"), 2);
    const QString turn = QString::number(turnaround);
    const QByteArray scenario = "scan@" + QByteArray::number(timeoutMs) + "ms";

    {
        SimProcess sim({"--address", "3,117", "--baud", "19200", "--line-timing", "--turnaround", turn});
        if (!Serve(sim))
            return 1;
        const Timing t = RunScan(timeoutMs, false);
        if (t.totalMs < 0)
            return 1;
        const double limit = LineLimitMs(ScanRates(), timeoutMs);
        Print(scenario, "bus devices found", double(t.found));
        Print(scenario, "bus scan time", t.totalMs, "ms");
        Print(scenario, "line limit 498 steps", limit, "ms");
        Print(scenario, "bus scan / line limit", t.totalMs / limit);
    }
    {
        const QStringList options{"--address",
                                  "3,7,248",
                                  "--answer-delay",
                                  QStringLiteral("%1:%2").arg(kLateSensor).arg(kLateMs),
                                  "--line-timing",
                                  "--turnaround",
                                  turn};
        SimProcess sim(options);
        if (!Serve(sim))
            return 1;
        const Timing t = RunScan(timeoutMs, false);
        if (t.totalMs < 0)
            return 1;
        // Every reply of 7 at 9600 comes after the timeout, during the next
        // wait, when its wait outlasts the request's line time and the timeout.
        double late = 0;
        if (kLateMs > 8 * kCharacterMs + timeoutMs)
            for (const QByteArray& reply : sim.sent())
                late += !reply.isEmpty() && quint8(reply[0]) == kLateSensor;
        const double limit = LineLimitMs(ScanRates(), timeoutMs);
        const double bound = kBoundFactor * limit + late * kLateReplyMs;
        Print(scenario, "late bus devices found", double(t.found));
        Print(scenario, "late bus late answers", late);
        Print(scenario, "late bus scan time", t.totalMs, "ms");
        Print(scenario, "line limit 498 steps", limit, "ms");
        Print(scenario, "late bus scan / line limit", t.totalMs / limit);
        Print(scenario, "late bus bound 1.15 x limit + late answers", bound, "ms");
        Print(scenario, "late bus scan / bound", t.totalMs / bound);
    }
    {
        SimProcess sim({"--line-timing", "--turnaround", turn});
        if (!Serve(sim))
            return 1;
        const Timing t = RunScan(timeoutMs, true);
        if (t.firstFoundMs < 0) {
            std::fprintf(stderr, "the single sensor was not found\n");
            return 1;
        }
        Print(scenario, "single sensor found after", t.firstFoundMs, "ms");
    }
    return 0;
}
