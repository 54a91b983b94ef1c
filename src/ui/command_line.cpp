/*
 * Turns the program's arguments into one options value or a one-line error, and builds the help
 * text from the same option table. ParseCommandLine lets QCommandLineParser split the arguments,
 * then runs its own checks in a fixed order and returns at the first failure, so a caller sees one
 * problem at a time. OptionRows declares what the parser accepts, while kNumbers and kModes refer
 * to options by name and say what each one sets. A name used in those two tables must therefore
 * have a row in OptionRows as well. ArgumentList supplies the list to parse, program name first.
 */
#include "ui/command_line.h"

#include "operations/headless_poll.h"
#include "operations/scan_plan.h"
#include "serial/port_assignment.h"
#include "ui/whole_number.h"
#include "ui/status_line.h"

#include <QCommandLineParser>

#include <array>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

struct OptionRow {
    QStringList names;
    QString valueName;  // empty: a switch
    QString description;
    // Defaulted so that a row may leave it out; the Windows --port row sets it to stay out of the
    // help.
    QCommandLineOption::Flags flags = {};
};

// Built on the first call and kept until the process ends, so the reference stays valid. The help
// lists the options in row order.
const QList<OptionRow>& OptionRows()
{
    static const QList<OptionRow> rows{
        {{"h", "help"}, {}, "Show this help and exit."},
        {{"v", "version"}, {}, "Show the version and exit."},
#ifdef Q_OS_WIN
        {{"list-ports"},
         {},
         "Print COMn  COMn  driver for each of COM1-COM25 that the system lists as present "
         "(HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM), and exit."},
        // COMn is the system's own COMn: there is nothing to map, and --port is refused (PortMappingProblem).
        {{"port"}, "COMn=DEVICE", {}, QCommandLineOption::HiddenFromHelp},
#else
        {{"list-ports"},
         {},
         "Print COMn  DEVICE  description for each of COM1-COM25 whose device is present and answers as a serial "
         "terminal, and exit; an entry named by --port, CO2TOOL_COM<n> or the ports file that is not gets a note "
         "on stderr (missing, or not a serial terminal)."},
        {{"port"},
         "COMn=DEVICE",
         "Let COMn (1-25) stand for DEVICE, e.g. COM1=/dev/serial/by-id/usb-FTDI_...; repeatable. Comes before "
         "CO2TOOL_COM<n>, the ports file and the adapters found."},
#endif
        {{"log"},
         "FILE",
#ifdef Q_OS_WIN
         "Record the readings in FILE (CSV): a regular file, or a device such as NUL. One co2tool at a time "
#else
         "Record the readings in FILE (CSV): a regular file, or a device such as /dev/null. One co2tool at a time "
#endif
         "a file: another one is refused it."},
        {{"poll"},
         "MS",
         "Read every MS milliseconds (50-60000) without a window. Exit status 0 all sound, 1 not, 2 cannot start, "
         "3 a row of the record or a line of output lost."},
        {{"count"}, "N", "With --poll: stop after N readings; 0 (the default) reads until interrupted."},
        {{"com"}, "N", "The COM entry --poll reads from and --scan scans, 1-25 (default 1)."},
        {{"address"}, "A", "The sensor's device address, 1-250 (default 1)."},
        {{"timeout"},
         "MS",
         "A reply that has not begun MS milliseconds (20-10000, default 500) after its request counts as no "
         "reply, in the window and with --poll."},
        {{"trend"}, {}, "Open the trend window."},
        {{"scan"},
         {},
         "Find the sensors on the port: at 9600 and 19200 baud, the address read at 250 and a read of register 0 "
         "at the address it names, then register 0 of addresses 1-249 unless that read confirmed the one sensor; "
         "a sound reply from another address than the one asked lists that device, a late answer. Prints a line "
         "per device (address baud co2 verdict), the progress on stderr; with --log, a row 'found' or "
         "'found-exception-NN' per device. Exits 0 when something was found, 1 when nothing was, 2 when it cannot "
         "start, 3 when a line or row could not be written, 4 when cut short (a signal, the port lost), what was "
         "found printed all the same. The finder window: Ctrl+F."},
        {{"scan-timeout"}, "MS", "With --scan: the response timeout after each request, 1-5000 ms (default 30)."},
    };
    return rows;
}

// The whole-number options: range and where the value goes.
struct NumberRow {
    const char* name;
    int min;
    int max;
    // Captureless lambdas convert to this plain pointer, which lets the table be constexpr; a
    // lambda with a capture would not compile here.
    void (*store)(CommandLineOptions&, int);
};

// Row order decides which of several bad numbers is reported: --timeout 5 --poll 10 complains
// about --poll, whichever was typed first.
constexpr std::array kNumbers{
    NumberRow{"poll", kPollMinIntervalMs, kPollMaxIntervalMs,
              [](CommandLineOptions& o, int v) { o.pollIntervalMs = v; }},
    NumberRow{"count", 0, 999999999, [](CommandLineOptions& o, int v) { o.pollCount = v; }},
    NumberRow{"com", kFirstPortEntry, kLastPortEntry, [](CommandLineOptions& o, int v) { o.pollPort = v; }},
    NumberRow{"address", kPollMinAddress, kPollMaxAddress, [](CommandLineOptions& o, int v) { o.address = v; }},
    NumberRow{"scan-timeout", kScanMinTimeoutMs, kScanMaxTimeoutMs,
              [](CommandLineOptions& o, int v) { o.scanTimeoutMs = v; }},
    NumberRow{"timeout", kMinReplyTimeoutMs, kMaxReplyTimeoutMs, [](CommandLineOptions& o, int v) { o.timeoutMs = v; }},
};

// The switches that choose what the run does, strongest first.
struct ModeRow {
    const char* name;
    CommandLineOptions::Mode mode;
};

// The search stops at the first row that is set, so --scan --help yields Help. --poll and --trend
// have no row: they leave the mode at Window and show in their own fields.
constexpr std::array kModes{
    ModeRow{"help", CommandLineOptions::Mode::Help},
    ModeRow{"version", CommandLineOptions::Mode::Version},
    ModeRow{"list-ports", CommandLineOptions::Mode::ListPorts},
    ModeRow{"scan", CommandLineOptions::Mode::Scan},
};

void AddOptions(QCommandLineParser& parser)
{
    // A single dash introduces one-letter options: -hv is -h and -v, and -log is read as letters,
    // not as --log.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setApplicationDescription(
        QStringLiteral("Reads and configures RT3310C and RV3310C CO2 sensors over Modbus RTU."));
    for (const OptionRow& row : OptionRows()) {
        // The constructor takes the description before the value name, the reverse of the row's
        // order. Both are QString, so a swap would still compile.
        QCommandLineOption option(row.names, row.description, row.valueName);
        option.setFlags(row.flags);
        parser.addOption(option);
    }
}

// Carries default options, not what was read so far; callers check ok() before using them.
ParsedCommandLine Failure(const QString& line) { return {{}, line}; }

// What is wrong with the port options on this system, empty when nothing is.
QString PortMappingProblem([[maybe_unused]] const QCommandLineParser& parser)
{
#ifdef Q_OS_WIN
    // The option is declared on Windows too, hidden, so that parsing gets this far and the user
    // reads this reason instead of Qt's unknown-option error.
    if (parser.isSet(QStringLiteral("port")))
        return QStringLiteral("--port is for Linux: on Windows COMn is the system's own port COMn");
#endif
    return {};
}

// --scan reads no values and opens no window: what goes only with those is refused.
QString ScanProblem(const QCommandLineParser& parser, const CommandLineOptions& options)
{
    // Needs the numbers stored already, since it reads pollIntervalMs. The other tests ask whether
    // an option was given, not its value: --scan --timeout 500 is refused although 500 is the
    // default.
    const bool scan = parser.isSet(QStringLiteral("scan"));
    if (parser.isSet(QStringLiteral("scan-timeout")) && !scan)
        return QStringLiteral("--scan-timeout goes with --scan");
    if (scan && (options.pollIntervalMs || parser.isSet(QStringLiteral("trend"))))
        return QStringLiteral("--scan goes without --poll and --trend");
    if (scan && parser.isSet(QStringLiteral("timeout")))
        return QStringLiteral("--scan has a timeout of its own: --scan-timeout");
    return {};
}

}  // namespace

ParsedCommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    AddOptions(parser);
    // parse() only reports failure, whereas process() would print the message and exit by itself.
    if (!parser.parse(arguments))
        return Failure(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    CommandLineOptions options;
    // Finding a mode does not end the parsing: the checks below still apply, so --help --poll 10
    // is refused for its number.
    for (const ModeRow& row : kModes) {
        if (parser.isSet(QLatin1String(row.name))) {
            options.mode = row.mode;
            break;
        }
    }
    if (const QString problem = PortMappingProblem(parser); !problem.isEmpty())
        return Failure(problem);
    for (const QString& value : parser.values(QStringLiteral("port"))) {
        const auto assignment = ParsePortAssignment(value);
        if (!assignment)
            return Failure(QStringLiteral("--port %1: expected COMn=DEVICE, n from 1 to 25").arg(OneLine(value)));
        // Inserting replaces an earlier entry, so when --port names the same COMn twice the later
        // device wins.
        options.ports.insert(assignment->port, assignment->device);
    }
    for (const NumberRow& row : kNumbers) {
        const QString name = QLatin1String(row.name);
        // Skipping an absent option keeps the default from CommandLineOptions.
        if (!parser.isSet(name))
            continue;
        // For a repeated option this is the last value: --com 2 --com 3 gives 3, and the 2 is not
        // checked.
        const QString value = parser.value(name);
        const auto number = WholeNumber(value, row.min, row.max);
        // Tests whether there is a number, not whether it is nonzero, so --count 0 passes.
        if (!number)
            return Failure(QStringLiteral("--%1 %2: expected a whole number from %3 to %4")
                               .arg(name, OneLine(value))
                               .arg(row.min)
                               .arg(row.max));
        row.store(options, *number);
    }
    // Has to follow the loop above, which fills pollIntervalMs.
    if (parser.isSet(QStringLiteral("count")) && !options.pollIntervalMs)
        return Failure(QStringLiteral("--count goes with --poll"));
    if (const QString problem = ScanProblem(parser, options); !problem.isEmpty())
        return Failure(problem);
    if (parser.isSet(QStringLiteral("log"))) {
        options.logFile = parser.value(QStringLiteral("log"));
        // An empty logFile means no record, so an empty name is refused here rather than silently
        // recording nothing.
        if (options.logFile.isEmpty())
            return Failure(QStringLiteral("--log needs a file name"));
    }
    options.trend = parser.isSet(QStringLiteral("trend"));
    return {options, {}};
}

QString CommandLineHelp()
{
    QCommandLineParser parser;
    AddOptions(parser);
    // Qt names the program after the application object, which a run that
    // only prints has none of.
    const QString text = parser.helpText();
    // Sections count from 0, so section 1 onward drops Qt's own usage line, the first, and keeps
    // the rest.
    return QStringLiteral("Usage: co2tool [options]\n") + text.section(u'\n', 1) + StatusLineHelp();
}

QStringList ArgumentList(int argc, const char* const* argv)
{
    QStringList arguments;
#ifdef Q_OS_WIN
    // The wide command line, as the user typed it: argv has only what the
    // ANSI code page can spell.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    // On failure the pointer is null and the list stays empty, without even the program name.
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments << QString::fromWCharArray(wide[i]);
        // The array and its strings share one allocation, so a single LocalFree releases both,
        // after the loop has copied the strings.
        LocalFree(wide);
    }
#else
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
#endif
    return arguments;
}
