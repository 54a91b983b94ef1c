// The command line as parsed: every option into its field, every bad form
// into one line.
#include "ui/command_line.h"

#include <QTest>

// Feeds argument lists to ParseCommandLine and checks what comes back: the complete options struct
// for lists it accepts, the exact error text for lists it refuses. Each data function fills a
// table, and Qt Test runs the matching test once per row, adding the program name through Args.
// Expected options are built as the defaults plus a change, so a row states only the fields its
// arguments touch while the comparison still covers the whole struct. The metatype declaration
// lets that struct be a table column, and toString prints it when a comparison fails.
Q_DECLARE_METATYPE(CommandLineOptions)

char* toString(const CommandLineOptions& o)
{
    QStringList ports;
    for (auto it = o.ports.begin(); it != o.ports.end(); ++it)
        ports << QStringLiteral("COM%1=%2").arg(it.key()).arg(it.value());
    return QTest::toString(
        QStringLiteral("mode=%1 ports=[%2] log=%3 poll=%4 count=%5 com=%6 address=%7 trend=%8 timeout=%9 scan-timeout=%10")
            .arg(int(o.mode))
            .arg(ports.join(u' '), o.logFile)
            .arg(o.pollIntervalMs ? QString::number(*o.pollIntervalMs) : QStringLiteral("-"))
            .arg(o.pollCount)
            .arg(o.pollPort)
            .arg(o.address)
            .arg(o.trend)
            .arg(o.timeoutMs)
            .arg(o.scanTimeoutMs));
}

namespace {

using Mode = CommandLineOptions::Mode;

// The defaults with `change` applied.
template <typename Change>
CommandLineOptions With(Change change)
{
    // Starts from the struct's own defaults, so a changed default moves the expected value along
    // with the parsed one. Rows that must pin a default set it explicitly.
    CommandLineOptions options;
    change(options);
    return options;
}

CommandLineOptions InMode(Mode mode)
{
    return With([mode](CommandLineOptions& o) { o.mode = mode; });
}

// Puts a program name first, as in QCoreApplication::arguments(); without it the first real option
// would sit in the program name's place.
QStringList Args(const QStringList& options) { return QStringList{QStringLiteral("co2tool")} + options; }

}  // namespace

// The slots are private because Qt Test calls them through the meta-object. It pairs a test with
// its table by name: good with good_data, bad with bad_data.
class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Values must be streamed in the order the columns are added, and with the same types, as
    // QFETCH looks them up by column name and type.
    void good_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLineOptions>("options");

        QTest::newRow("none: the window, COM1, address 1") << QStringList{} << CommandLineOptions{};
        QTest::newRow("--help") << QStringList{"--help"} << InMode(Mode::Help);
        QTest::newRow("-h") << QStringList{"-h"} << InMode(Mode::Help);
        QTest::newRow("--version") << QStringList{"--version"} << InMode(Mode::Version);
        QTest::newRow("--list-ports") << QStringList{"--list-ports"} << InMode(Mode::ListPorts);
        // Help wins although it comes last, so the mode does not depend on the order of the
        // options.
        QTest::newRow("--help before --list-ports") << QStringList{"--list-ports", "--help"} << InMode(Mode::Help);
        // A repeated --port adds an entry to the map and does not replace the earlier one.
        QTest::newRow("--port, twice") << QStringList{"--port", "COM1=/dev/pts/3", "--port", "COM25=/dev/ttyUSB0"}
                                       << With([](CommandLineOptions& o) {
                                              o.ports = {{1, "/dev/pts/3"}, {25, "/dev/ttyUSB0"}};
                                          });
        QTest::newRow("--port=COMn=DEVICE, by-id name")
            << QStringList{"--port=COM2=/dev/serial/by-id/usb-FTDI-if00-port0"} << With([](CommandLineOptions& o) {
                   o.ports = {{2, "/dev/serial/by-id/usb-FTDI-if00-port0"}};
               });
        QTest::newRow("--port with --list-ports")
            << QStringList{"--list-ports", "--port", "COM9=/dev/pts/1"} << With([](CommandLineOptions& o) {
                   o.mode = Mode::ListPorts;
                   o.ports = {{9, "/dev/pts/1"}};
               });
        // Only the interval differs from the defaults here, so this row also pins them: count 0,
        // port 1, address 1.
        QTest::newRow("polling, lower ends")
            << QStringList{"--poll", "50", "--count", "0", "--com", "1", "--address", "1"}
            << With([](CommandLineOptions& o) { o.pollIntervalMs = 50; });
        // 60000, 25 and 250 are still accepted; bad_data goes one further with 60001, 26 and 251.
        QTest::newRow("polling, upper ends")
            << QStringList{"--poll", "60000", "--count", "100000", "--com", "25", "--address", "250"}
            << With([](CommandLineOptions& o) {
                   o.pollIntervalMs = 60000;
                   o.pollCount = 100000;
                   o.pollPort = 25;
                   o.address = 250;
               });
        QTest::newRow("--scan") << QStringList{"--scan"} << InMode(Mode::Scan);
        // With --scan, --com still lands in pollPort, and 5000 is the largest scan timeout
        // accepted.
        QTest::newRow("--scan, every option it takes")
            << QStringList{"--scan", "--com", "3", "--port", "COM3=/dev/pts/9", "--log", "found.csv", "--scan-timeout",
                           "5000"}
            << With([](CommandLineOptions& o) {
                   o.mode = Mode::Scan;
                   o.pollPort = 3;
                   o.ports = {{3, "/dev/pts/9"}};
                   o.logFile = "found.csv";
                   o.scanTimeoutMs = 5000;
               });
        QTest::newRow("--scan-timeout 1") << QStringList{"--scan", "--scan-timeout", "1"}
                                          << With([](CommandLineOptions& o) {
                                                 o.mode = Mode::Scan;
                                                 o.scanTimeoutMs = 1;
                                             });
        QTest::newRow("--help before --scan") << QStringList{"--scan", "--help"} << InMode(Mode::Help);
        // Writes 500 out. The first row compares defaults with defaults and would not notice if
        // this value changed.
        QTest::newRow("default timeout") << QStringList{} << With([](CommandLineOptions& o) { o.timeoutMs = 500; });
        QTest::newRow("--timeout, lower end")
            << QStringList{"--timeout", "20"} << With([](CommandLineOptions& o) { o.timeoutMs = 20; });
        QTest::newRow("--timeout, upper end, with --poll")
            << QStringList{"--poll", "100", "--timeout", "10000"} << With([](CommandLineOptions& o) {
                   o.pollIntervalMs = 100;
                   o.timeoutMs = 10000;
               });
        // --log and --trend are accepted without --poll, unlike --count.
        QTest::newRow("--log, --trend") << QStringList{"--log", "readings.csv", "--trend", "--address", "7"}
                                        << With([](CommandLineOptions& o) {
                                               o.logFile = "readings.csv";
                                               o.trend = true;
                                               o.address = 7;
                                           });
    }

    void good()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLineOptions, options);
        const ParsedCommandLine parsed = ParseCommandLine(Args(arguments));
        // Checked first, so that a refused row reports the parser's message and not a long struct
        // difference.
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        QCOMPARE(parsed.options, options);
    }

    void bad_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QString port = QStringLiteral("--port %1: expected COMn=DEVICE, n from 1 to 25");
        // Filled by one four-argument call: "poll", "49", "50", "60000" gives "--poll 49: expected
        // a whole number from 50 to 60000".
        const QString number = QStringLiteral("--%1 %2: expected a whole number from %3 to %4");

        // This text and the one for a missing value match QCommandLineParser's own wording, hence
        // the capital letter and full stop.
        QTest::newRow("unknown option") << QStringList{"--baud", "9600"} << "Unknown option 'baud'.";
        QTest::newRow("an argument that is no option") << QStringList{"COM1"} << "unexpected argument 'COM1'";
        QTest::newRow("COM0") << QStringList{"--port", "COM0=/dev/ttyUSB0"} << port.arg("COM0=/dev/ttyUSB0");
        QTest::newRow("COM26") << QStringList{"--port", "COM26=/dev/ttyUSB0"} << port.arg("COM26=/dev/ttyUSB0");
        QTest::newRow("no =") << QStringList{"--port", "COM1"} << port.arg("COM1");
        QTest::newRow("empty device") << QStringList{"--port", "COM1="} << port.arg("COM1=");
        QTest::newRow("no COM") << QStringList{"--port", "1=/dev/ttyUSB0"} << port.arg("1=/dev/ttyUSB0");
        // One bad mapping fails the whole line, and the message quotes that mapping, not the good
        // one before it.
        QTest::newRow("one good, one bad")
            << QStringList{"--port", "COM1=/dev/a", "--port", "COM30=/dev/b"} << port.arg("COM30=/dev/b");
        QTest::newRow("--port without value") << QStringList{"--port"} << "Missing value after '--port'.";
        QTest::newRow("--poll 49") << QStringList{"--poll", "49"} << number.arg("poll", "49", "50", "60000");
        QTest::newRow("--poll 60001") << QStringList{"--poll", "60001"} << number.arg("poll", "60001", "50", "60000");
        QTest::newRow("--poll not a number")
            << QStringList{"--poll", "1e3"} << number.arg("poll", "1e3", "50", "60000");
        QTest::newRow("--count without --poll") << QStringList{"--count", "3"} << "--count goes with --poll";
        // --poll is given so that the range is what fails, not the missing partner. It also shows
        // that "-1" is read as the value of --count and not as another option.
        QTest::newRow("--count -1") << QStringList{"--poll", "100", "--count", "-1"}
                                    << number.arg("count", "-1", "0", "999999999");
        QTest::newRow("--com 0") << QStringList{"--com", "0"} << number.arg("com", "0", "1", "25");
        QTest::newRow("--com 26") << QStringList{"--com", "26"} << number.arg("com", "26", "1", "25");
        QTest::newRow("--address 0") << QStringList{"--address", "0"} << number.arg("address", "0", "1", "250");
        QTest::newRow("--address 251") << QStringList{"--address", "251"} << number.arg("address", "251", "1", "250");
        // QString::toInt accepts a leading plus and surrounding white space, so a successful
        // conversion alone is not enough to pass this row and the blank and line break rows below.
        QTest::newRow("--address +5") << QStringList{"--address", "+5"} << number.arg("address", "+5", "1", "250");
        // Whole decimal numbers with nothing around them, the same for every numeric option.
        QTest::newRow("--poll, a line break after") << QStringList{"--poll", "100\n"}
                                                    << number.arg("poll", "100\\n", "50", "60000");
        // The argument holds a real line break, while the expected text holds a backslash and an
        // n: control characters are escaped so the error stays on one line.
        QTest::newRow("--count, a line break after")
            << QStringList{"--poll", "100", "--count", "5\n"} << number.arg("count", "5\\n", "0", "999999999");
        QTest::newRow("--com, a line break before") << QStringList{"--com", "\n1"} << number.arg("com", "\\n1", "1", "25");
        QTest::newRow("--address, a blank after") << QStringList{"--address", "5 "} << number.arg("address", "5 ", "1", "250");
        QTest::newRow("--address, a blank before") << QStringList{"--address", " 5"} << number.arg("address", " 5", "1", "250");
        QTest::newRow("--poll, a tab after") << QStringList{"--poll", "100\t"} << number.arg("poll", "100\\t", "50", "60000");
        QTest::newRow("--poll, CR LF after") << QStringList{"--poll", "100\r\n"}
                                             << number.arg("poll", "100\\r\\n", "50", "60000");
        // A control character with no short escape appears as \x and two hex digits.
        QTest::newRow("--poll, a NUL-free control after") << QStringList{"--poll", "100\x01"}
                                                          << number.arg("poll", "100\\x01", "50", "60000");
        // "--poll=" supplies an empty value, so it gets the range message and not the missing
        // value one.
        QTest::newRow("--poll empty") << QStringList{"--poll="} << number.arg("poll", "", "50", "60000");
        // The number is 100 and within range, yet ten digits are refused, leading zeros included.
        QTest::newRow("--poll ten digits") << QStringList{"--poll", "0000000100"}
                                           << number.arg("poll", "0000000100", "50", "60000");
        // QChar::isDigit is true for these characters, so a check built on it would let them
        // through.
        QTest::newRow("--poll in fullwidth digits") << QStringList{"--poll", "１００"}
                                                    << number.arg("poll", "１００", "50", "60000");
        // 0x64 is 100, in range if the prefix were honoured; only decimal digits count.
        QTest::newRow("--poll hexadecimal") << QStringList{"--poll", "0x64"} << number.arg("poll", "0x64", "50", "60000");
        QTest::newRow("--port, a line break in the value")
            << QStringList{"--port", "COM1\n=/dev/x"} << port.arg("COM1\\n=/dev/x");
        QTest::newRow("--log without a name") << QStringList{"--log="} << "--log needs a file name";
        QTest::newRow("--scan-timeout 0") << QStringList{"--scan", "--scan-timeout", "0"}
                                          << number.arg("scan-timeout", "0", "1", "5000");
        QTest::newRow("--scan-timeout 5001") << QStringList{"--scan", "--scan-timeout", "5001"}
                                             << number.arg("scan-timeout", "5001", "1", "5000");
        // 30 lies within 1 to 5000, so the missing --scan is the only reason to refuse.
        QTest::newRow("--scan-timeout without --scan") << QStringList{"--scan-timeout", "30"}
                                                       << "--scan-timeout goes with --scan";
        QTest::newRow("--scan with --poll") << QStringList{"--scan", "--poll", "100"}
                                            << "--scan goes without --poll and --trend";
        QTest::newRow("--scan with --trend") << QStringList{"--scan", "--trend"}
                                             << "--scan goes without --poll and --trend";
        // 100 is a valid --timeout, so it is the combination that fails.
        QTest::newRow("--scan with --timeout") << QStringList{"--scan", "--timeout", "100"}
                                               << "--scan has a timeout of its own: --scan-timeout";
        QTest::newRow("--timeout 19") << QStringList{"--timeout", "19"} << number.arg("timeout", "19", "20", "10000");
        QTest::newRow("--timeout 10001") << QStringList{"--timeout", "10001"}
                                         << number.arg("timeout", "10001", "20", "10000");
        // The timeout is a whole number of milliseconds; a fraction is refused, not rounded.
        QTest::newRow("--timeout 0.5") << QStringList{"--timeout", "0.5"}
                                       << number.arg("timeout", "0.5", "20", "10000");
    }

    void bad()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const ParsedCommandLine parsed = ParseCommandLine(Args(arguments));
        QVERIFY(!parsed.ok());
        // Compares the full text, so any change to a message's wording must be made in the table
        // too.
        QCOMPARE(parsed.error, error);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
