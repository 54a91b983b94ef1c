// Reading without a window in a process of its own, for the tests that
// signal or kill it: headless_poll_process INTERVAL COUNT [RECORD [TIMEOUT]]; COM1.
#include "operations/headless_poll.h"
#include "operations/line_writer.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 64;
    HeadlessPollOptions options;
    options.intervalMs = args[1].toInt();
    options.count = args[2].toInt();
    if (args.size() > 3)
        options.recordPath = args[3];
    if (args.size() > 4)
        options.timeoutMs = args[4].toInt();
    StreamLines out(StreamLines::Stream::Output, StreamLines::Wait::UntilStopped);
    StreamLines err(StreamLines::Stream::Error, StreamLines::Wait::UntilStopped);
    return RunHeadlessPoll(options, out, err);
}
