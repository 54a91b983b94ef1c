// The tool left alone with its port open on a co2sim, nothing polled: how
// often it wakes up (voluntary context switches over --seconds).
// 1. co2tool itself (its own main(), offscreen), all its threads, its window
//    active: the caret of the focused box blinks, twice a second.
// 2. The tool's window in this process with another window active, as when
//    the user works elsewhere: the caret rests. Its main thread is counted
//    from a second thread, so that the counting wakes nothing.
#include "bench_options.h"
#include "report.h"

#include "support/recorded_boxes.h"
#include "support/sim_process.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// Reads the kernel's per-thread switch counters under /proc before and after a quiet stretch and
// reports the differences. main() starts the tool as a child on the sim's device, waits until the
// child holds that device open, lets it settle, and takes both readings from outside. Only when
// the child has ended does it point its own process at the same device and measure a window of its
// own, with a helper thread reading the counters while the main thread sits in its event loop. The
// figures are printed together at the end.
struct Switches {
    long voluntary = 0;
    long involuntary = 0;
    long mainThreadVoluntary = 0;
    int threads = 0;
};

// Takes the number after the first occurrence of name, or 0 if the name is absent. From
// "voluntary_ctxt_switches:\t42\nnonvoluntary_ctxt_switches:\t7" the rest is trimmed to
// "42\nnonvoluntary..." and its first line gives 42.
long Field(const QByteArray& status, const QByteArray& name)
{
    const qsizetype at = status.indexOf(name);
    if (at < 0)
        return 0;
    return status.mid(at + name.size()).trimmed().split('\n').first().toLong();
}

// Summed over the threads that exist at the time of reading.
Switches SwitchesOf(qint64 pid)
{
    Switches s;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        // A thread can end between the listing and this open; it is then left out of the sums and
        // of the thread count.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray status = file.readAll();
        // This name is also the tail of "nonvoluntary_ctxt_switches:". The first match is the
        // right one because the kernel writes the voluntary line first.
        const long voluntary = Field(status, "voluntary_ctxt_switches:");
        s.voluntary += voluntary;
        s.involuntary += Field(status, "nonvoluntary_ctxt_switches:");
        // On Linux the main thread's id equals the process id.
        if (tid == QString::number(pid))
            s.mainThreadVoluntary = voluntary;
        ++s.threads;
    }
    return s;
}

// Whether the process has the device open.
bool HasOpen(qint64 pid, const QString& device)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // The entries are links, many to things that are not files, such as sockets and pipes.
    // QDir::System keeps those and device files in the listing.
    for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        // The kernel's link names the resolved path, so device must be that path itself and not a
        // link to it.
        if (QFileInfo(fds + QLatin1Char('/') + fd).symLinkTarget() == device)
            return true;
    }
    return false;
}

// One status file per reading, so the counting costs little. Gives -1 when the file cannot be
// opened.
long VoluntaryOfThread(qint64 pid, qint64 tid)
{
    QFile file(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return Field(file.readAll(), "voluntary_ctxt_switches:");
}

// Phase 2: the window in this process, inactive. Returns the main thread's wake-ups.
long InactiveWindowWakeups(int seconds, int settleMs, bool* portOpen)
{
    // The window holds on to the boxes by reference, so they are declared first and destroyed
    // last.
    RecordedBoxes boxes;
    MainWindow w(boxes);
    w.show();
    QWidget other;
    other.resize(200, 100);
    other.show();
    // Activated after w is shown, so that the focus leaves w and its caret stops.
    other.activateWindow();
    // Both waits run the event loop. On failure the caller gets -1 and its portOpen flag is left
    // as it was.
    if (!QTest::qWaitForWindowExposed(&w) || !QTest::qWaitForWindowActive(&other))
        return -1;
    *portOpen = w.MSComm1().PortOpen();
    long wakeups = -1;
    const qint64 pid = QCoreApplication::applicationPid();
    const qint64 mainTid = gettid();
    // The lambda uses this function's locals by reference, which holds only because the thread is
    // joined before they go out of scope.
    std::thread counter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        const long before = VoluntaryOfThread(pid, mainTid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        wakeups = VoluntaryOfThread(pid, mainTid) - before;
        // Posted to the main thread after the second reading, so the wake-up it causes is not
        // counted. Being queued, it is handled inside exec() below.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    // Also makes the thread's write to wakeups visible here before it is returned.
    counter.join();
    return wakeups;
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform name while the application is constructed, so this has to come first.
    OffscreenUnlessNamed();
    QApplication app(argc, argv);
    const BenchOptions options(argc, argv);
    const int seconds = options.Int(QStringLiteral("--seconds"), 5);
    const int settleMs = options.Int(QStringLiteral("--settle"), 1000);
    // The tool's own program, built beside the benchmarks; CO2TOOL_PROGRAM overrides.
    QString program = qEnvironmentVariable("CO2TOOL_PROGRAM");
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/co2tool");

    SimProcess sim;
    if (!sim.isRunning()) {
        std::fprintf(stderr, "co2sim did not start: %s\n", qPrintable(sim.errorText()));
        return 1;
    }
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CO2TOOL_COM1"), sim.devicePath());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The tool's standard output is dropped so that it cannot mix with the figures printed here;
    // its errors still come through.
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(program, {});
    if (!tool.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return 1;
    }
    const qint64 pid = tool.processId();
    bool open = false;
    // Up to 100 looks 100 ms apart, about 10 seconds, given up sooner if the tool exits.
    for (int i = 0; i < 100 && !open && tool.state() == QProcess::Running; ++i) {
        QThread::msleep(100);
        open = HasOpen(pid, sim.devicePath());
    }
    if (!open) {
        std::fprintf(stderr, "the tool did not open COM1 (%s)\n", qPrintable(sim.devicePath()));
        return 1;
    }
    // Start-up work should be over before the first reading, or it would count as idle wake-ups.
    QThread::msleep(static_cast<unsigned long>(settleMs));

    const qsizetype requestsBefore = sim.received().size();
    const Switches before = SwitchesOf(pid);
    QThread::sleep(static_cast<unsigned long>(seconds));
    const Switches after = SwitchesOf(pid);
    const qsizetype requests = sim.received().size() - requestsBefore;
    // Looked at after the stretch: a tool that had dropped its port would make the figures
    // meaningless.
    const bool stillOpen = HasOpen(pid, sim.devicePath());

    // A polite request first, a kill after 5 seconds. The tool has to let go of the device before
    // the window below opens it.
    tool.terminate();
    if (!tool.waitForFinished(5000)) {
        tool.kill();
        tool.waitForFinished(5000);
    }

    // The variable the child was given, now set in this process before the second phase makes its
    // window.
    qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
    bool inactiveOpen = false;
    const qsizetype requestsBeforeInactive = sim.received().size();
    const long inactive = InactiveWindowWakeups(seconds, settleMs, &inactiveOpen);
    const qsizetype inactiveRequests = sim.received().size() - requestsBeforeInactive;

    // Counters run from each thread's start, so only differences count: 120 before and 131 after
    // make 11 wake-ups.
    const long wakeups = after.voluntary - before.voluntary;
    Print("idle", "seconds", seconds, "s");
    Print("idle", "tool_threads", after.threads);
    Print("idle", "tool_port_open", stillOpen ? 1 : 0);
    Print("idle", "tool_requests_sent", static_cast<double>(requests));
    Print("idle", "tool_wakeups", static_cast<double>(wakeups));
    Print("idle", "tool_wakeups_main_thread",
          static_cast<double>(after.mainThreadVoluntary - before.mainThreadVoluntary));
    Print("idle", "tool_involuntary_switches", static_cast<double>(after.involuntary - before.involuntary));
    Print("idle", "inactive_port_open", inactiveOpen ? 1 : 0);
    Print("idle", "inactive_requests_sent", static_cast<double>(inactiveRequests));
    // Prints -1 when the second phase could not get its windows exposed and active.
    Print("idle", "inactive_wakeups_main_thread", static_cast<double>(inactive));
    // port_open is 1 only if the port was open in both phases, and requests_sent adds the two
    // phases up.
    std::printf("idle summary seconds=%d port_open=%d requests_sent=%lld wakeups_window_active=%ld "
                "wakeups_window_inactive=%ld\n",
                seconds, stillOpen && inactiveOpen ? 1 : 0, static_cast<long long>(requests + inactiveRequests),
                wakeups, inactive);
    return 0;
}
