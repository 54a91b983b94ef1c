// Start-up of the tool against an empty Qt Widgets window: time from starting
// the process to its first exposed and painted frame, and peak memory.
// The two programs take turns, so that both see the same machine.
//   --tool P --against Q   other programs of this folder (startup_window and
//                          startup_empty); Q's figures are named after it
//                          without "startup_" ("empty").
#include "bench_options.h"
#include "monotonic.h"
#include "stats.h"
#include "report.h"
#include "tool_setup.h"

#include "support/sim_process.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Run {
    bool ok = false;
    double toMain = 0, toBuilt = 0, toExpose = 0, toPainted = 0, maxRssKiB = 0;
};

Run Start(const QString& program)
{
    Run run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&files, pipeFds[0]);
    QByteArray path = program.toLocal8Bit();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const double startMs = MonotonicMs();
    const int spawned = posix_spawn(&pid, path.constData(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return run;
    }
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    double mainMs = 0, builtMs = 0, exposeMs = 0, paintedMs = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0
        || std::sscanf(out.c_str(), "%lf %lf %lf %lf", &mainMs, &builtMs, &exposeMs, &paintedMs) != 4)
        return run;
    run.ok = true;
    run.toMain = mainMs - startMs;
    run.toBuilt = builtMs - startMs;
    run.toExpose = exposeMs - startMs;
    run.toPainted = paintedMs - startMs;
    run.maxRssKiB = static_cast<double>(usage.ru_maxrss);
    return run;
}

struct Figures {
    std::vector<double> toMain, toBuilt, toExpose, toPainted, maxRss;
    void Add(const Run& r)
    {
        toMain.push_back(r.toMain);
        toBuilt.push_back(r.toBuilt);
        toExpose.push_back(r.toExpose);
        toPainted.push_back(r.toPainted);
        maxRss.push_back(r.maxRssKiB);
    }
};

void PrintFigures(const char* s, const Figures& f)
{
    Print(s, "runs", static_cast<double>(f.toPainted.size()));
    Print(s, "start_to_main_median", Median(f.toMain), "ms");
    Print(s, "start_to_built_median", Median(f.toBuilt), "ms");
    Print(s, "start_to_expose_median", Median(f.toExpose), "ms");
    Print(s, "start_to_painted_median", Median(f.toPainted), "ms");
    Print(s, "start_to_painted_max", Percentile(f.toPainted, 100), "ms");
    Print(s, "peak_memory_median", Median(f.maxRss), "KiB");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options(argc, argv);
    const int runs = options.Int(QStringLiteral("--runs"), 20);
    const QString toolName = options.Text(QStringLiteral("--tool"), QStringLiteral("startup_window"));
    const QString againstName = options.Text(QStringLiteral("--against"), QStringLiteral("startup_empty"));
    const QByteArray against = QString(againstName).remove(QStringLiteral("startup_")).toUtf8();
    // Both programs show their window on the platform given.
    OffscreenUnlessNamed();

    // The tool opens COM1 while it starts: give it a sensor to open.
    SimProcess sim;
    if (!ServeCom1(sim))
        return 1;

    const QDir here(QCoreApplication::applicationDirPath());
    const QString tool = here.filePath(toolName);
    const QString empty = here.filePath(againstName);

    // One unmeasured start of each first: libraries and fonts into the page cache.
    if (!Start(tool).ok || !Start(empty).ok) {
        std::fprintf(stderr, "a start-up program failed\n");
        return 1;
    }
    Figures toolFigures, emptyFigures;
    for (int i = 0; i < runs; ++i) {
        const Run t = Start(tool);
        const Run e = Start(empty);
        if (!t.ok || !e.ok) {
            std::fprintf(stderr, "a start-up program failed in run %d\n", i + 1);
            return 1;
        }
        toolFigures.Add(t);
        emptyFigures.Add(e);
    }
    std::printf("startup platform = %s\n", qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("startup tool = %s, against %s\n", qPrintable(toolName), qPrintable(againstName));
    PrintFigures("startup.tool", toolFigures);
    PrintFigures(("startup." + against).constData(), emptyFigures);
    Print("startup", ("painted_ratio_tool_to_" + against).constData(),
          Median(toolFigures.toPainted) / Median(emptyFigures.toPainted));
    Print("startup", ("memory_ratio_tool_to_" + against).constData(),
          Median(toolFigures.maxRss) / Median(emptyFigures.maxRss));
    return 0;
}
