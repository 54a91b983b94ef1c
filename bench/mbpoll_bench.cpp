// mbpoll, a plain command-line Modbus master, polling the same kind of
// simulated sensor for the same eight registers: a yardstick for the tool's
// figures. It runs until it has sent one request more than asked for, then
// gets Ctrl-C (it prints its own poll statistics on the way out).
#include "bench_options.h"
#include "monotonic.h"
#include "sim_log.h"
#include "stats.h"
#include "report.h"

#include "support/sim_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs mbpoll as a child against a co2sim with line timing and takes its figures from three
// sources: the sim's log for requests, replies and periods, mbpoll's own closing statistics for
// decoded replies and errors, and the kernel's resource usage for processor time, memory and
// waits. main() watches the log until enough requests have gone out, interrupts the child and
// reaps it, and only then reads the log and the captured output for the last time. Rates are per
// request the sim logged, not per frame mbpoll claims.
extern char** environ;

namespace {

// Starts args[0], looked up in PATH, with both output streams going to outputPath. Returns the
// process id or -1. The child is left for the caller to reap, which is how its resource usage is
// obtained.
pid_t Spawn(const QStringList& args, const QString& outputPath)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const QByteArray out = outputPath.toLocal8Bit();
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added: standard output is the file by now, so
    // standard error joins it there.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    // Owns the bytes that argv points into. It is filled completely before pointers are taken and
    // must live until the spawn call returns.
    std::vector<QByteArray> storage;
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    // The argument list ends at a null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The error comes back as the return value, not through errno.
    if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options(argc, argv);
    const int baud = options.Int(QStringLiteral("--baud"), 9600);
    const int polls = options.Int(QStringLiteral("--polls"), 1200);
    const int interval = options.Int(QStringLiteral("--interval"), 50);
    const int turnaround = options.Int(QStringLiteral("--turnaround"), 2);
    const QByteArray scenario = "mbpoll@" + QByteArray::number(baud);

    SimProcess sim({QStringLiteral("--line-timing"), QStringLiteral("--baud"), QString::number(baud),
                    QStringLiteral("--turnaround"), QString::number(turnaround), QStringLiteral("--drift")});
    if (!sim.isRunning()) {
        std::fprintf(stderr, "co2sim did not start: %s\n", qPrintable(sim.errorText()));
        return 1;
    }
    // The directory and mbpoll's output in it are removed when main() returns, so the output has
    // to be read before that.
    QTemporaryDir dir;
    const QString outputPath = dir.filePath(QStringLiteral("mbpoll.out"));
    // Address 1, holding registers 0-7 (mbpoll counts references from 1), 16-bit values.
    const pid_t pid = Spawn({QStringLiteral("mbpoll"), QStringLiteral("-m"), QStringLiteral("rtu"),
                             QStringLiteral("-b"), QString::number(baud), QStringLiteral("-P"), QStringLiteral("none"),
                             QStringLiteral("-a"), QStringLiteral("1"), QStringLiteral("-r"), QStringLiteral("1"),
                             QStringLiteral("-c"), QStringLiteral("8"), QStringLiteral("-t"), QStringLiteral("4"),
                             QStringLiteral("-l"), QString::number(interval), sim.devicePath()},
                            outputPath);
    if (pid < 0) {
        std::fprintf(stderr, "cannot start mbpoll\n");
        return 1;
    }

    // The sim's log tells how many requests have gone out. A generous limit
    // ends a run whose mbpoll stalls.
    const double deadline = MonotonicMs() + polls * (interval + 200.0) + 10000;
    qsizetype sent = 0;
    // With 1200 polls the loop ends at the 1201st logged request, so the 1200th has had its full
    // interval to be answered. At an interval of 50 ms the limit is 1200 * 250 + 10000 = 310000
    // ms.
    while (sent <= polls && MonotonicMs() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sent = TimesOf(ReadSimLog(sim.logPath()), "rx").size();
        int status = 0;
        // Gives 0 while mbpoll runs. Once it gives the pid the child is reaped and the pid no
        // longer ours, so the signal and wait below must not be reached.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "mbpoll ended early\n");
            return 1;
        }
    }
    // An interrupt rather than a kill, since mbpoll prints its statistics on the way out.
    kill(pid, SIGINT);
    int status = 0;
    rusage usage{};
    // Blocks until mbpoll has ended, so its output is complete and the usage covers its whole run.
    wait4(pid, &status, 0, &usage);

    // Read afresh, as more requests may have gone out between the last look and the signal.
    const QList<SimLogLine> log = ReadSimLog(sim.logPath());
    const std::vector<double> rx = TimesOf(log, "rx");
    const std::vector<double> tx = TimesOf(log, "tx");
    // Gaps between neighbouring requests: times 0, 70 and 141 give 70 and 71. Fewer than two
    // requests leave it empty.
    std::vector<double> periods;
    for (std::size_t i = 1; i < rx.size(); ++i)
        periods.push_back(rx[i] - rx[i - 1]);

    // "--- <device> poll statistics ---\n<n> frames transmitted, <m> received, <e> errors, ..."
    QFile output(outputPath);
    output.open(QIODevice::ReadOnly);
    const QString text = QString::fromLocal8Bit(output.readAll());
    // "1201 frames transmitted, 1200 received, 1 errors" gives the captures 1201, 1200 and 1.
    const QRegularExpressionMatch stats =
        QRegularExpression(QStringLiteral("(\\d+) frames transmitted, (\\d+) received, (\\d+) errors")).match(text);

    const char* s = scenario.constData();
    Print(s, "requests_sent", static_cast<double>(rx.size()));
    Print(s, "replies_sent", static_cast<double>(tx.size()));
    // Without a match these four figures are left out and the tail of the output goes to standard
    // error; the figures from the log and the kernel are still printed.
    if (stats.hasMatch()) {
        Print(s, "frames_transmitted", stats.captured(1).toDouble());
        Print(s, "replies_decoded", stats.captured(2).toDouble());
        Print(s, "errors", stats.captured(3).toDouble());
        // 1200 decoded of 1201 logged requests make 0.999.
        Print(s, "decoded_per_request", rx.empty() ? 0 : stats.captured(2).toDouble() / static_cast<double>(rx.size()));
    } else {
        std::fprintf(stderr, "mbpoll printed no poll statistics:\n%s\n", qPrintable(text.right(500)));
    }
    Print(s, "request_period_median", Median(periods), "ms");
    Print(s, "request_period_p99", Percentile(periods, 99), "ms");
    // Start-up is included and spread over the run: 240 ms over 1200 requests make 200 ms per
    // 1000.
    Print(s, "cpu_per_1000_polls", rx.empty() ? 0 : CpuMs(usage) * 1000.0 / static_cast<double>(rx.size()), "ms");
    // Linux gives ru_maxrss in KiB, so no conversion is needed.
    Print(s, "peak_memory", static_cast<double>(usage.ru_maxrss), "KiB");
    // Times mbpoll gave up the processor to wait, start included.
    const double perPoll = rx.empty() ? 0 : static_cast<double>(usage.ru_nvcsw) / static_cast<double>(rx.size());
    Print(s, "wakeups_per_poll", perPoll);
    // The replies go in as text so that "nan" can stand for missing statistics. The plain 0
    // becomes a double through the other branch, as %.0f needs.
    std::printf("%s summary requests_sent=%lld replies_decoded=%s cpu_per_1000_polls=%.0f wakeups_per_poll=%.1f\n", s,
                static_cast<long long>(rx.size()), stats.hasMatch() ? qPrintable(stats.captured(2)) : "nan",
                rx.empty() ? 0 : CpuMs(usage) * 1000.0 / static_cast<double>(rx.size()), perPoll);
    return 0;
}
