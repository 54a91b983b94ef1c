#pragma once
#include "operations/headless_poll.h"
#include "operations/scan_plan.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What co2tool was asked to do.
struct CommandLineOptions {
    enum class Mode { Window, Help, Version, ListPorts, Scan };
    Mode mode = Mode::Window;

    QMap<int, QString> ports;                   // --port COMn=DEVICE, repeatable: port n -> DEVICE
    QString logFile;                            // --log FILE: CSV record of the readings; empty: none
    std::optional<int> pollIntervalMs;          // --poll MS, 50-60000: read without a window
    int pollCount = 0;                          // --count N with --poll; 0: until interrupted
    int pollPort = 1;                           // --com N, 1-25: the COM entry --poll reads from
    int address = 1;                            // --address A, 1-250: the sensor's device address
    int timeoutMs = kDefaultReplyTimeoutMs;     // --timeout MS, 20-10000: a reply not begun by then is no-reply
    bool trend = false;                         // --trend: open the trend window
    int scanTimeoutMs = kScanDefaultTimeoutMs;  // --scan-timeout MS, 1-5000: the finder's response timeout

    friend bool operator==(const CommandLineOptions&, const CommandLineOptions&) = default;
};

// The options, or the one line that says what is wrong with them.
struct ParsedCommandLine {
    CommandLineOptions options;
    QString error;  // empty when the options are good

    bool ok() const { return error.isEmpty(); }
};

// `arguments` as main() receives them, the program's name first.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// --help's text: usage and every option.
QString CommandLineHelp();

// main()'s arguments as a list, decoded as the system writes file names.
QStringList ArgumentList(int argc, const char* const* argv);
