// The finder's scan through a pseudo-terminal to co2sim emulating the line's
// byte timing: the whole scan of a bus (two sensors at 19200, as found in
// the field) against the line's own limit for its response timeout, and the
// time until a single sensor at 9600 is found by the address read alone.
// Prints figures; asserts nothing.
#include "bench_options.h"
#include "monotonic.h"
#include "report.h"

#include "operations/scan.h"
#include "serial/serial_control.h"
#include "support/sim_process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

// The line's own limit for the 247 addresses at each rate: a request, 3.5
// characters and the timeout each.
double LineLimitMs(const QList<int>& rates, int timeoutMs)
{
    double ms = 0;
    for (int baud : rates)
        ms += kScanAddresses * ScanStepMs(baud, timeoutMs);
    return ms;
}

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
        Print(scenario, "line limit 494 steps", limit, "ms");
        Print(scenario, "bus scan / line limit", t.totalMs / limit);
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
