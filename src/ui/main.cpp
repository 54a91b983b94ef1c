#include "operations/headless_poll.h"
#include "operations/headless_scan.h"
#include "operations/line_writer.h"
#include "operations/std_streams.h"
#include "operations/stop_signals.h"
#include "operations/traffic_record.h"
#include "serial/port_listing.h"
#include "serial/port_names.h"
#include "serial/port_status.h"
#include "ui/command_line.h"
#include "ui/dialog_boxes.h"
#include "ui/finder_link.h"
#include "ui/layout.h"
#include "ui/main_window.h"
#include "ui/record_losses.h"
#include "ui/no_display.h"
#include "ui/translations.h"
#include "ui/trend_link.h"
#ifdef Q_OS_WIN
#include "serial/win32_error_text.h"
#include "ui/console_program_box.h"

#include <windows.h>
#endif

#include <QApplication>
#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// Why the last write failed, in the system's words.
QString LastWriteError()
{
#ifdef Q_OS_WIN
    return ErrorText(GetLastError());
#else
    return QString::fromLocal8Bit(std::strerror(errno));
#endif
}

// Status 1 and one line on stderr when stdout does not take the text (a
// closed pipe, a full disk).
int Print(const QString& text)
{
    if (WriteStd(StdStream::Output, text))
        return 0;
    WriteStd(StdStream::Error, QStringLiteral("co2tool: cannot write to standard output: %1\n").arg(LastWriteError()));
    return 1;
}

int Fail(const QString& line)
{
    WriteStd(StdStream::Error, QStringLiteral("co2tool: %1\n").arg(line));
    return 2;
}

int RunWindow(int argc, char* argv[], const CommandLineOptions& options)
{
    // A stalled reader of stderr loses the window's lines rather than
    // freezing it, from the application's own first warnings on.
    static StreamLines errLines(StreamLines::Stream::Error, StreamLines::Wait::Never);
    SendQtMessagesTo(errLines);
    std::optional<NoDisplayGuard> noDisplay(std::in_place);
    QApplication app(argc, argv);
    noDisplay.reset();
    InstallQtChinese(app);
    DialogBoxes boxes;
    MainWindow frmMain(boxes);
    boxes.setParent(&frmMain);
    frmMain.MSComm1().setReplyTimeoutMs(options.timeoutMs);
    // After the window: the request still unanswered at the end is written as no-reply.
    std::unique_ptr<TrafficRecord> record;
    if (!options.logFile.isEmpty()) {
        QString error;
        record = TrafficRecord::Open(options.logFile, frmMain.traffic(), frmMain.MSComm1(), error);
        if (!record) {
            WindowErrorLine(error);
            return 2;
        }
        TellRecordLosses(*record, boxes, frmMain);
    }
    TrendLink trend(frmMain.traffic(), frmMain);
    FinderLink finder(frmMain);
    CentreOnScreen(frmMain);
    frmMain.show();
    if (options.trend)
        trend.Show();
    return app.exec();
}

// Without a window: no display is needed, so no GUI application either.
int RunPoll(int argc, char* argv[], const CommandLineOptions& options)
{
    StreamLines out(StreamLines::Stream::Output, StreamLines::Wait::UntilStopped);
    StreamLines err(StreamLines::Stream::Error, StreamLines::Wait::UntilStopped);
    SendQtMessagesTo(err);
    QCoreApplication app(argc, argv);
    const HeadlessPollOptions poll{*options.pollIntervalMs, options.pollCount, options.pollPort,
                                   options.address,         options.logFile,   options.timeoutMs};
    return RunHeadlessPoll(poll, out, err);
}

int RunScan(int argc, char* argv[], const CommandLineOptions& options)
{
    StreamLines out(StreamLines::Stream::Output, StreamLines::Wait::UntilStopped);
    StreamLines err(StreamLines::Stream::Error, StreamLines::Wait::UntilStopped);
    SendQtMessagesTo(err);
    QCoreApplication app(argc, argv);
    return RunHeadlessScan({options.pollPort, options.scanTimeoutMs, options.logFile}, out, err);
}

}  // namespace

int main(int argc, char* argv[])
{
    IgnoreBrokenPipes();
    // Decided before any application object exists: what only prints needs no display.
    const ParsedCommandLine parsed = ParseCommandLine(ArgumentList(argc, argv));
#if defined(Q_OS_WIN) && !defined(CO2_CONSOLE_PROGRAM)
    // The window program has no console: what would print, and a run
    // without a window that nobody could see or stop, are the console
    // program's. A box says where it is.
    if (!parsed.ok() || parsed.options.mode != CommandLineOptions::Mode::Window || parsed.options.pollIntervalMs)
        return TellConsoleProgram(argc, argv, parsed.error);
#endif
    if (!parsed.ok())
        return Fail(parsed.error);
    const CommandLineOptions& options = parsed.options;
    SetCommandLinePorts(options.ports);
    switch (options.mode) {
    case CommandLineOptions::Mode::Help: return Print(CommandLineHelp());
    case CommandLineOptions::Mode::Version: return Print(QStringLiteral("co2tool " CO2TOOL_VERSION "\n"));
    case CommandLineOptions::Mode::ListPorts: {
        const QList<PortStatus> statuses = PortStatuses();
        WriteStd(StdStream::Error, PortListingNotes(statuses));
        return Print(PortListing(statuses));
    }
    case CommandLineOptions::Mode::Scan: return RunScan(argc, argv, options);
    case CommandLineOptions::Mode::Window: break;
    }
    if (options.pollIntervalMs)
        return RunPoll(argc, argv, options);
    return RunWindow(argc, argv, options);
}
