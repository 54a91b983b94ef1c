// The co2tool executable itself, run as a child process: what it prints and
// how it exits for --help, --version, --list-ports and bad options, and the
// line a device refused for permissions writes on stderr; reading without a
// window against the simulated sensor, with its record; the window with the
// trend window opened at start-up.
#include "support/pty.h"
#include "support/sim_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The limit for one wait on a child process, in milliseconds. The longest poll here, 20 reads 100
// ms apart, needs about two seconds of it.
constexpr int kWaitMs = 10000;
// Spread over 500 requests this leaves 60 ms for each, well above the 5 and 10 ms response
// timeouts that the scan rows ask for.
constexpr int kScanWaitMs = 30000;  // a whole scan: 2 x 250 requests

// What a finished run left behind. An exit code of -1 stands for a run that was killed, crashed or
// did not start, and no test expects that value, so such a run fails at the first comparison of
// the exit code.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs co2tool to its end with `environment` (nothing of the test's own
// environment but PATH and the library search path), its stdout into
// `outFile` when one is named; one that has not ended within `waitMs` is killed.
Run RunTool(const QStringList& arguments, const QProcessEnvironment& environment, const QString& outFile = {},
            int waitMs = kWaitMs)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    // With a file named, QProcess no longer captures standard output and `out` stays empty. The
    // tests name /dev/full here, to see what the tool does when its output cannot be written.
    if (!outFile.isEmpty())
        tool.setStandardOutputFile(outFile);
    tool.start(qEnvironmentVariable("CO2TOOL"), arguments);
    Run run;
    // False after a timeout, and also when the program could not be started. The kill is followed
    // by a second wait so that the child has ended before `tool` is destroyed. What the tool had
    // printed is not kept: `err` gets the reason instead.
    if (!tool.waitForFinished(waitMs)) {
        tool.kill();
        tool.waitForFinished(kWaitMs);
        run.err = QStringLiteral("co2tool did not finish: ") + tool.errorString();
        return run;
    }
    // exitCode() means something only after a normal exit, so a crash is turned into -1 and cannot
    // pass for one of the small statuses the tests compare with.
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = QString::fromLocal8Bit(tool.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(tool.readAllStandardError());
    return run;
}

// No display of any kind: a run that made an application object would fail.
QProcessEnvironment NoDisplay(const QString& configFolder)
{
    // Built up from nothing rather than copied from the test's own environment, so that a DISPLAY
    // or a CO2TOOL_COMn variable set in the shell that runs the tests does not reach the tool and
    // change its ports.
    QProcessEnvironment environment;
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    // The sanitizers' options go along with the two search paths, so that a tool built with
    // sanitizers runs under the same settings as the test. A variable that is not set here is left
    // unset rather than passed on empty.
    for (const char* name : {"PATH", "LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (own.contains(QLatin1String(name)))
            environment.insert(QLatin1String(name), own.value(QLatin1String(name)));
    }
    // The xcb platform without a DISPLAY cannot connect to anything. Tests that do want a window
    // replace this value with "offscreen" after the call.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The tool looks for its ports file in co2tool/ports below this folder. Pointing it at a
    // temporary folder keeps the mappings of the user who runs the tests out of the results.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    return environment;
}

// What a running process has open.
QStringList OpenFiles(qint64 pid)
{
    // Each entry of /proc/<pid>/fd is a link to what the descriptor refers to. QDir::System lets
    // device files through, so an open pseudo-terminal shows up under its own path, which is what
    // trendAtStartUp() looks for. For a process that has gone the folder does not exist and the
    // list is empty.
    QStringList files;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        files << fd.symLinkTarget();
    return files;
}

// Writes a whole file, making the folders above it first, since a new configuration folder has no
// co2tool folder yet. False when the file does not open or takes fewer bytes than given. The file
// is closed on return, so its text is there before the tool starts.
bool WriteFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

}  // namespace

// Runs the real program once or more per test and judges it from outside: exit status, both output
// streams, the record file and the simulator's own log. A slot ending in _data supplies the rows
// for the slot of the same name, which runs once for each row. A test that needs a simulator
// starts its own, so the frame counts in its log belong to that run alone.
class TestCo2toolBinary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them all if it fails, so a CO2TOOL that
    // is unset or wrong gives one clear message instead of a failure in every row.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(qEnvironmentVariable("CO2TOOL")).isExecutable(), "CO2TOOL names no program");
        QVERIFY(config_.isValid());
    }

    void badOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("names");  // what the one line must mention
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "frobnicate";
        // Port numbers run from 1 to 25, so 0 and 26 are the nearest values on either side that
        // must be refused. The whole argument is expected back in the message, not just the
        // number.
        QTest::newRow("COM0") << QStringList{"--port", "COM0=/dev/ttyUSB0"} << "COM0=/dev/ttyUSB0";
        QTest::newRow("COM26") << QStringList{"--port", "COM26=/dev/ttyUSB0"} << "COM26=/dev/ttyUSB0";
        QTest::newRow("no =") << QStringList{"--port", "COM1/dev/ttyUSB0"} << "COM1/dev/ttyUSB0";
        QTest::newRow("empty device") << QStringList{"--port", "COM1="} << "COM1=";
        // A bad mapping is an error even next to an option that only prints something: neither
        // --list-ports nor --help may hide it by succeeding first.
        QTest::newRow("bad port with --list-ports") << QStringList{"--list-ports", "--port", "COM0=/dev/x"} << "COM0";
        QTest::newRow("bad port with --help") << QStringList{"--help", "--port", "COM26=/dev/x"} << "COM26";
        QTest::newRow("--poll 10") << QStringList{"--poll", "10"} << "--poll 10";
        // An option that only makes sense together with another is refused on its own: --count
        // here without --poll, and --scan-timeout further down without --scan.
        QTest::newRow("--count alone") << QStringList{"--count", "5"} << "--count";
        QTest::newRow("--com 26") << QStringList{"--com", "26"} << "--com 26";
        QTest::newRow("--address 251") << QStringList{"--address", "251"} << "--address 251";
        QTest::newRow("--log without a name") << QStringList{"--log="} << "--log";
        QTest::newRow("--scan-timeout alone") << QStringList{"--scan-timeout", "30"} << "--scan-timeout";
        QTest::newRow("--scan-timeout 0") << QStringList{"--scan", "--scan-timeout", "0"} << "--scan-timeout 0";
        // The argument holds a real line break, while the expected text holds a backslash and an
        // n. The tool must print the break in its escaped form, or its message would fall into two
        // lines and break the one-line rule that badOptions() checks.
        QTest::newRow("--poll with a line break after the number") << QStringList{"--poll", "100\n"} << "--poll 100\\n";
        QTest::newRow("--timeout 19") << QStringList{"--timeout", "19"} << "--timeout 19";
        QTest::newRow("--timeout 10001") << QStringList{"--timeout", "10001"} << "--timeout 10001";
    }

    // Exit status 2, nothing on stdout, one line on stderr.
    void badOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, names);
        // The environment offers no display, so the refusal has to come before the tool tries to
        // make an application object.
        const Run run = RunTool(arguments, NoDisplay(config_.path()));
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        // Both halves are needed for "one whole line". The count alone would accept "a\nb", with a
        // second line left unfinished, and the ending alone would accept several lines.
        QVERIFY2(run.err.endsWith(u'\n') && run.err.count(u'\n') == 1, qPrintable(run.err));
        QVERIFY2(run.err.startsWith(QStringLiteral("co2tool: ")) && run.err.contains(names), qPrintable(run.err));
    }

    void helpNamesEveryOption_data()
    {
        QTest::addColumn<QString>("option");
        // Each option is written as the help shows it, with the placeholder for its value, and the
        // same text serves as the name of the row.
        for (const char* option :
             {"--help", "--version", "--list-ports", "--port <COMn=DEVICE>", "--log <FILE>", "--poll <MS>",
              "--count <N>", "--com <N>", "--address <A>", "--timeout <MS>", "--trend", "--scan", "--scan-timeout <MS>"})
            QTest::newRow(option) << QString::fromLatin1(option);
    }

    void helpNamesEveryOption()
    {
        QFETCH(QString, option);
        const Run run = RunTool({QStringLiteral("--help")}, NoDisplay(config_.path()));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QVERIFY2(run.out.startsWith(QStringLiteral("Usage: co2tool [options]\n")), qPrintable(run.out));
        // The spaces on both sides make this a match of the whole entry. Without them "--scan"
        // would be found inside "--scan-timeout <MS>", and its row would pass even if the help had
        // lost the option itself.
        QVERIFY2(run.out.contains(u' ' + option + u' '), qPrintable(run.out));
    }

    // --help describes the status line and the standard exception names.
    void helpNamesTheStatusWords()
    {
        const Run run = RunTool({QStringLiteral("--help")}, NoDisplay(config_.path()));
        QCOMPARE(run.exitCode, 0);
        // The environment from NoDisplay() carries no LANG or LC_ALL, so the tool has to write
        // these words correctly without help from a locale. On a failure the message is the word
        // that was not found.
        for (const char* words : {"应答正常",
                                  "CRC校验错误",
                                  "异常应答 NN",
                                  "应答不完整 (收到 n 字节，应为 m 字节)",
                                  "非本机应答",
                                  "功能码不符",
                                  "字节数不符",
                                  "杂散数据",
                                  "无请求时收到数据 (n 字节)",
                                  "无应答",
                                  "无法打开 COMn (device: reason)",
                                  "串口已断开 COMn (device: reason)",
                                  "发送出错 COMn (device: reason)",
                                  "串口出错 COMn (device: reason)",
                                  "01 非法功能",
                                  "02 非法数据地址",
                                  "03 非法数据值",
                                  "04 从站设备故障",
                                  "05 确认",
                                  "06 从站设备忙",
                                  "08 存储奇偶性差错",
                                  "0A 网关路径不可用",
                                  "0B 网关目标设备响应失败",
                                  "未知异常"})
            QVERIFY2(run.out.contains(QString::fromUtf8(words)), words);
        // The exception names above go from 06 straight to 08. The help must not describe a code
        // 07 as if it had a name; the space after the digits stands where that name would follow.
        QVERIFY2(!run.out.contains(QStringLiteral("07 ")), qPrintable(run.out));
    }

    void version()
    {
        const Run run = RunTool({QStringLiteral("--version")}, NoDisplay(config_.path()));
        QCOMPARE(run.exitCode, 0);
        // Only the form is checked, three numbers separated by dots, so that raising the version
        // does not break the test.
        QVERIFY2(QRegularExpression(QStringLiteral("^co2tool \\d+\\.\\d+\\.\\d+\n$")).match(run.out).hasMatch(),
                 qPrintable(run.out));
    }

    // Each row maps some entries to pseudo-terminals (present), or to a
    // device that is missing or no serial terminal (not listed, one note on
    // stderr each), through --port, the variable or the ports file. Lines the
    // machine's own adapters add are only checked for naming a device that
    // is there.
    void listPorts_data()
    {
        QTest::addColumn<QStringList>("arguments");  // %1, %2: the two pseudo-terminals
        QTest::addColumn<QStringList>("variables");  // NAME=VALUE
        QTest::addColumn<QString>("file");           // the ports file; null: none
        QTest::addColumn<QStringList>("lines");      // expected, in order
        QTest::addColumn<QStringList>("notes");      // "COMn DEVICE: why", for entries that must not be listed
        // The listing is ordered by port number, not as text: sorted as text, COM25 would come
        // before COM3.
        QTest::newRow("--port") << QStringList{"--port", "COM3=%1", "--port", "COM25=%2"} << QStringList{} << QString()
                                << QStringList{"COM3  %1", "COM25  %2"} << QStringList{};
        QTest::newRow("variable") << QStringList{} << QStringList{"CO2TOOL_COM7=%2"} << QString()
                                  << QStringList{"COM7  %2"} << QStringList{};
        // The file may hold comment lines, blank lines and spaces around the equals sign. Its
        // entries stand in the order COM2, COM1 and are still listed as COM1, COM2.
        QTest::newRow("file") << QStringList{} << QStringList{} << "# bench\nCOM2=%1\n\nCOM1 = %2\n"
                              << QStringList{"COM1  %2", "COM2  %1"} << QStringList{};
        // COM1 is given in all three places and --port wins with %1. COM2 is given by the variable
        // and the file, and the variable wins with %1. COM3 comes from the file alone. The file's
        // absent device for COM1 is overruled, so it must not cause a note either, hence the empty
        // last column.
        QTest::newRow("--port over variable over file")
            << QStringList{"--port", "COM1=%1"} << QStringList{"CO2TOOL_COM1=%2", "CO2TOOL_COM2=%1"}
            << "COM1=/dev/co2tool-absent\nCOM2=%2\nCOM3=%2\n"
            << QStringList{"COM1  %1", "COM2  %1", "COM3  %2"} << QStringList{};
        // One absent device from each source: --port gives COM4, the variable COM5, the file COM6.
        // Each gets its own note, in the order of the port numbers, and none of them keeps the
        // good COM8 from being listed.
        QTest::newRow("a mapping to a missing device is not listed")
            << QStringList{"--port", "COM4=/dev/co2tool-absent"} << QStringList{"CO2TOOL_COM5=/dev/co2tool-absent"}
            << "COM6=/dev/co2tool-absent\nCOM8=%1\n"
            << QStringList{"COM8  %1"}
            << QStringList{"COM4 /dev/co2tool-absent: missing", "COM5 /dev/co2tool-absent: missing",
                           "COM6 /dev/co2tool-absent: missing"};
        // These paths are expected to exist on the machine, because an absent one would be noted
        // as "missing" instead. Besides character devices they include a folder and a regular
        // file, so that the check cannot get by with asking whether the path is there.
        QTest::newRow("devices that are no serial terminals are not listed")
            << QStringList{"--port", "COM1=/dev/null", "--port", "COM2=/dev/zero", "--port", "COM3=/dev/tty",
                           "--port", "COM4=/dev/console", "--port", "COM5=/dev/ptmx", "--port", "COM6=/dev",
                           "--port", "COM7=/etc/hostname", "--port", "COM9=%1"}
            << QStringList{} << QString() << QStringList{"COM9  %1"}
            << QStringList{"COM1 /dev/null: not a serial terminal",    "COM2 /dev/zero: not a serial terminal",
                           "COM3 /dev/tty: not a serial terminal",     "COM4 /dev/console: not a serial terminal",
                           "COM5 /dev/ptmx: not a serial terminal",    "COM6 /dev: not a serial terminal",
                           "COM7 /etc/hostname: not a serial terminal"};
        // As the serial port opens it: a name without a folder is one in /dev.
        QTest::newRow("a name in /dev without its folder") << QStringList{"--port", "COM2=%r"} << QStringList{}
                                                           << QString() << QStringList{"COM2  %r"} << QStringList{};
    }

    void listPorts()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, variables);
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, notes);
        Pty first;
        Pty second;
        QVERIFY(first.isOpen() && second.isOpen());
        // Puts the pseudo-terminals' names, known only at run time, into the text of a row. For %r
        // the folder is cut off: /dev/pts/7 becomes pts/7. The text is taken by value because
        // replace() changes it in place.
        const auto fill = [&](QString text) {
            return text.replace("%1", first.slavePath())
                .replace("%2", second.slavePath())
                .replace("%r", first.slavePath().mid(int(std::strlen("/dev/"))));
        };

        QTemporaryDir config;
        QVERIFY(config.isValid());
        QProcessEnvironment environment = NoDisplay(config.path());
        // Splits at the first equals sign only: "CO2TOOL_COM7=%2" gives the name CO2TOOL_COM7 and
        // the value %2, and a value with an equals sign of its own would stay whole.
        for (const QString& variable : variables)
            environment.insert(variable.section(u'=', 0, 0), fill(variable.section(u'=', 1)));
        // A null string means no ports file at all. This is isNull() and not isEmpty() so that a
        // row could still ask for a file that exists and is empty.
        if (!file.isNull())
            QVERIFY(WriteFile(config.filePath(QStringLiteral("co2tool/ports")), fill(file).toUtf8()));
        QStringList filled;
        for (const QString& argument : arguments)
            filled << fill(argument);

        const Run run = RunTool(QStringList{QStringLiteral("--list-ports")} + filled, environment);
        QCOMPARE(run.exitCode, 0);
        QStringList noteLines;
        for (const QString& note : notes)
            noteLines << QStringLiteral("co2tool: ") + note + u'\n';
        // Compares all of standard error, so the notes must come in the given order with nothing
        // between them, and a row without notes demands that the tool stays silent there.
        QCOMPARE(run.err, noteLines.join(QString()));
        QStringList missing;
        // The first word of a note is the port's name: "COM4 /dev/co2tool-absent: missing" gives
        // COM4.
        for (const QString& note : notes)
            missing << note.section(u' ', 0, 0);
        QStringList listed = run.out.split(u'\n', Qt::SkipEmptyParts);
        // A line is the port, two spaces, the device, and perhaps two more spaces with further
        // text. The first group accepts 1 to 25 without a leading zero, so COM0, COM07 and COM26
        // do not match.
        static const QRegularExpression kLine(QStringLiteral("^COM([1-9]|1[0-9]|2[0-5])  (\\S+)(  \\S.*)?$"));
        for (const QString& line : listed) {
            const QRegularExpressionMatch match = kLine.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            const QString device = match.captured(2);
            // A device may be listed by its bare name, as in the %r row, where the line reads
            // "COM2  pts/7". Such a name has to be looked up below /dev, not in the test's working
            // folder.
            QVERIFY2(QFileInfo::exists(device.startsWith(u'/') ? device : QStringLiteral("/dev/") + device),
                     qPrintable(line));
            // The two spaces end the port's name. With "COM1" alone as the prefix, a line for
            // COM10 would be taken for the entry that must not be listed.
            for (const QString& entry : missing)
                QVERIFY2(!line.startsWith(entry + QStringLiteral("  ")), qPrintable(line));
        }
        QStringList expected;
        for (const QString& line : lines)
            expected << fill(line);
        // Drops the lines of the machine's own adapters and keeps the rest in the order printed.
        // The comparison after it therefore notices an expected line that is absent, printed twice
        // or out of order, whatever hardware is attached.
        listed.removeIf([&](const QString& line) { return !expected.contains(line); });
        QCOMPARE(listed, expected);
    }

    // A bad line of the ports file: the listing goes on, with one warning naming file and line.
    void listPortsWithABadFileLine()
    {
        Pty pty;
        QVERIFY(pty.isOpen());
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const QString path = config.filePath(QStringLiteral("co2tool/ports"));
        QVERIFY(WriteFile(path, "COM1=" + pty.slavePath().toUtf8() + "\nCOM26=/dev/ttyUSB0\n"));
        const Run run = RunTool({QStringLiteral("--list-ports")}, NoDisplay(config.path()));
        QCOMPARE(run.exitCode, 0);
        // Looks for the one line instead of comparing the whole output, since adapters of the
        // machine may add lines of their own.
        QVERIFY2(run.out.split(u'\n').contains(QStringLiteral("COM1  ") + pty.slavePath()), qPrintable(run.out));
        QCOMPARE(run.err, path + QStringLiteral(":2: not COMn=DEVICE (n 1-25), line ignored\n"));
    }

    // The window starts on a device it may not open: the window shows no
    // more than before, stderr says which device and what to do. The device
    // is a pseudo-terminal with no permissions at all; run as root, the tool
    // runs as "nobody", whom the mode binds.
    // --poll needs no display: 20 reads of the sensor, a line each, the
    // summary, and the record; the exit status says whether all were sound.
    void pollWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("ok");
        QTest::addColumn<int>("badCrc");
        QTest::newRow("every reply sound") << QStringList() << 0 << 20 << 0;
        // Of 20 replies every fourth is spoilt: 20 / 4 = 5 with a bad CRC and 15 sound. A single
        // failed read would already be enough to miss exit status 0.
        QTest::newRow("every fourth spoilt")
            << QStringList{QStringLiteral("--bad-crc-every"), QStringLiteral("4")} << 1 << 15 << 5;
    }
    void pollWithoutADisplay()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(int, exitCode);
        QFETCH(int, ok);
        QFETCH(int, badCrc);
        SimProcess sim(simOptions);
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("r.csv"));
        const Run run = RunTool({QStringLiteral("--poll"), QStringLiteral("100"), QStringLiteral("--count"),
                                 QStringLiteral("20"), QStringLiteral("--port"),
                                 QStringLiteral("COM1=") + sim.devicePath(), QStringLiteral("--log"), record},
                                NoDisplay(config_.path()));
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // One line for each of the 20 reads, and the summary as the last.
        QCOMPARE(lines.size(), 21);
        // The three CO2 figures stay at 400 in the row with spoilt replies too, so the failed
        // reads must not enter into the minimum or the mean.
        QCOMPARE(lines.last(),
                 QStringLiteral("summary sent=20 sound=%1 failed=%2 co2_min=400 co2_mean=400.0 co2_max=400 lost=0")
                     .arg(ok)
                     .arg(badCrc));
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The header and one row per read, sound or not. Rows end in a carriage return and a line
        // feed, so splitting at the bare line feed would leave the return at the end of every row.
        QCOMPARE(rows.size(), 21);
        QVERIFY(rows[0].startsWith(QStringLiteral("time,port,kind,request,reply,outcome,co2_ppm")));
        // The request as it goes over the line: station 1, function 3, start 0, length 8, and two
        // CRC bytes. All 20 rows must hold the same one.
        QCOMPARE(rows.filter(QStringLiteral(",read,01 03 00 00 00 08 44 0C,")).size(), 20);
        QCOMPARE(rows.filter(QStringLiteral(",ok,400,")).size(), ok);
        QCOMPARE(rows.filter(QStringLiteral(",bad-crc,")).size(), badCrc);
        // Checked against the simulator's own log: 20 requests on the line means that a spoilt
        // reply is counted as failed and not asked for again.
        QCOMPARE(sim.received().size(), 20);
    }

    // The sim waits 300 ms before each reply: within the default timeout, past
    // a timeout of 100 ms, whose no-reply stands when the reply comes late.
    void pollTimeout_data()
    {
        QTest::addColumn<QStringList>("timeout");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("late");
        QTest::newRow("default 500 ms") << QStringList() << 0 << QStringLiteral("ok") << false;
        // The reply takes 300 ms. That is less than the default 500 ms, so the first row ends with
        // "ok"; it is more than 100 ms, so here both reads end as "no-reply" and the exit status
        // is 1.
        QTest::newRow("100 ms") << QStringList{QStringLiteral("--timeout"), QStringLiteral("100")} << 1
                                << QStringLiteral("no-reply") << true;
    }
    void pollTimeout()
    {
        QFETCH(QStringList, timeout);
        QFETCH(int, exitCode);
        QFETCH(QString, outcome);
        QFETCH(bool, late);
        SimProcess sim({QStringLiteral("--turnaround"), QStringLiteral("300")});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("r.csv"));
        // The interval of 1000 ms is part of the test: a reply that comes 300 ms after its request
        // is in long before the next request goes out, so it cannot be taken for that one's
        // answer.
        const Run run = RunTool(QStringList{QStringLiteral("--poll"), QStringLiteral("1000"), QStringLiteral("--count"),
                                            QStringLiteral("2"), QStringLiteral("--port"),
                                            QStringLiteral("COM1=") + sim.devicePath(), QStringLiteral("--log"), record}
                                    + timeout,
                                NoDisplay(config_.path()));
        QCOMPARE(run.exitCode, exitCode);
        // A reply after its timeout is a stray burst, told on stderr, never a row.
        const QStringList errLines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The number of lines is left open. The second reply would come 200 ms after its own
        // timeout, when the run may already have ended. The 21 bytes are a full reply to a read of
        // 8 registers: 3 bytes of header, 16 of data and 2 of CRC.
        if (late) {
            QVERIFY2(!errLines.isEmpty(), qPrintable(run.err));
            for (const QString& line : errLines)
                QVERIFY2(line.startsWith(QStringLiteral("co2tool: 无请求时收到数据 (21 字节)")), qPrintable(run.err));
        } else {
            QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        }
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The header and two reads. A late reply must not add a third row or change the one
        // already written for its request.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.filter(QStringLiteral(",read,01 03 00 00 00 08 44 0C,")).size(), 2);
        // The commas on both sides compare the outcome as a whole field, so "ok" cannot match
        // inside some other text of the row.
        QCOMPARE(rows.filter(QLatin1Char(',') + outcome + QLatin1Char(',')).size(), 2);
        QCOMPARE(sim.received().size(), 2);
    }

    // A window asked for where there is no display: one plain line, status 2,
    // rather than Qt's abort.
    void windowWithoutADisplay_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("reason");
        QTest::newRow("X11, no DISPLAY") << QStringLiteral("xcb") << QString()
                                         << QStringLiteral("could not connect to display");
        // Counts on no X server answering at display 87 of the machine that runs the test.
        QTest::newRow("X11, no server at :87")
            << QStringLiteral("xcb") << QStringLiteral(":87") << QStringLiteral("could not connect to display :87");
        // For a platform that Qt does not have, the reason must at least repeat the name that was
        // asked for.
        QTest::newRow("no such platform")
            << QStringLiteral("co2tool-no-such-platform") << QString() << QStringLiteral("co2tool-no-such-platform");
    }
    void windowWithoutADisplay()
    {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, reason);
        QProcessEnvironment environment = NoDisplay(config_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        // The port's device does not exist either, yet the single line allowed on standard error
        // has to be about the display. A complaint about the port before it would break the count
        // below.
        const Run run =
            RunTool({QStringLiteral("--port"), QStringLiteral("COM1=/dev/co2tool-no-such-device")}, environment);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.count(u'\n') == 1 && run.err.endsWith(u'\n'), qPrintable(run.err));
        // Start, end and reason are checked one by one, so the words between them are free to
        // differ from one platform to another.
        QVERIFY2(run.err.startsWith(QStringLiteral("co2tool: no display: ")), qPrintable(run.err));
        QVERIFY2(run.err.endsWith(QStringLiteral("; --poll reads without a window\n")), qPrintable(run.err));
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    }

    // The window's status line goes to stderr too: a port that does not open
    // at start-up names its device and the system's reason there.
    void windowNamesAFailedOpenOnStderr()
    {
        QProcessEnvironment environment = NoDisplay(config_.path());
        // The offscreen platform lets the window come up without a display. The window then stays
        // until it is killed, which is why this test drives the process itself: RunTool() waits
        // for the tool to end. The logging rule below keeps messages of Qt's platform plugins off
        // standard error.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(qEnvironmentVariable("CO2TOOL"),
                   {QStringLiteral("--port"), QStringLiteral("COM1=/dev/co2tool-no-such-device")});
        QVERIFY2(tool.waitForStarted(kWaitMs), qPrintable(tool.errorString()));
        QByteArray err;
        const QByteArray expected =
            QStringLiteral("co2tool: 无法打开 COM1 (/dev/co2tool-no-such-device: No such file or directory)  ")
                .toUtf8();
        // The condition is evaluated again and again, and each time it moves what has arrived into
        // `err`. Reading empties the buffer, so without the appending a message that comes in two
        // pieces would never be found. The second half ends the wait early when the tool has
        // stopped, instead of using up the ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += tool.readAllStandardError()).contains(expected) || tool.state() != QProcess::Running, kWaitMs);
        // Noted before the kill; afterwards the state would say "not running" in any case, and an
        // early exit could no longer be told from the test's own doing.
        const bool running = tool.state() == QProcess::Running;
        tool.kill();
        tool.waitForFinished(kWaitMs);
        err += tool.readAllStandardError();
        QVERIFY2(running, err.constData());
        // Counted over all the output, including what was read after the kill, so a message
        // repeated while the window stayed open would fail here.
        QCOMPARE(err.count(expected), 1);
    }

    void pollRefusesWhatItCannotDo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // 49 and 60001 are refused, while 50 is an interval that other tests here poll with
        // successfully.
        QTest::newRow("interval 49") << QStringList{QStringLiteral("--poll"), QStringLiteral("49")};
        QTest::newRow("interval 60001") << QStringList{QStringLiteral("--poll"), QStringLiteral("60001")};
        QTest::newRow("address 0") << QStringList{QStringLiteral("--poll"), QStringLiteral("100"),
                                                  QStringLiteral("--address"), QStringLiteral("0")};
        QTest::newRow("COM26") << QStringList{QStringLiteral("--poll"), QStringLiteral("100"), QStringLiteral("--com"),
                                              QStringLiteral("26")};
        QTest::newRow("missing device") << QStringList{QStringLiteral("--poll"), QStringLiteral("100"),
                                                       QStringLiteral("--port"),
                                                       QStringLiteral("COM1=/dev/co2tool-no-such-device")};
        QTest::newRow("record in a missing folder")
            << QStringList{QStringLiteral("--poll"), QStringLiteral("100"), QStringLiteral("--log"),
                           QStringLiteral("/nonexistent-folder/r.csv")};
        // /dev/full opens without complaint but fails every write with "no space left". The tool
        // therefore has to write the record's header, and check that it got there, before the
        // first read.
        QTest::newRow("record with no room for its header")
            << QStringList{QStringLiteral("--poll"), QStringLiteral("100"), QStringLiteral("--log"),
                           QStringLiteral("/dev/full")};
    }
    void pollRefusesWhatItCannotDo()
    {
        QFETCH(QStringList, arguments);
        SimProcess sim;  // COM1 is there unless the row names another device
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QStringList all = arguments;
        // Only rows that name no port get the simulator. In the "missing device" row a second
        // mapping for COM1 would cloud which device the tool was told to open.
        if (!all.join(u' ').contains(QStringLiteral("--port")))
            all << QStringLiteral("--port") << QStringLiteral("COM1=") + sim.devicePath();
        const Run run = RunTool(all, NoDisplay(config_.path()));
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err.count(u'\n'), 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("co2tool: ")), qPrintable(run.err));
        // The refusal must come before any traffic: even where the port itself is good, not one
        // request may have reached the sensor.
        QVERIFY(sim.received().isEmpty());
    }

    // --scan needs no display: a line per device on stdout, the progress and
    // a summary naming the response timeout on stderr, a row "found" (or
    // "found-exception-NN") per device in the record; exit 0 when something
    // was found, 1 when nothing.
    void scanWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        // A line starts with the address and ends with the verdict; the third word is the reading,
        // or a dash when the device answered with an exception, as in the next row.
        QTest::newRow("one sensor") << QStringList() << "10" << 0 << QStringList{"1 9600 400 ok"};
        QTest::newRow("a sensor that refuses")
            << QStringList{"--address", "4", "--exception-every", "1"} << "10" << 0 << QStringList{"4 9600 - exception-04"};
        // The simulator leaves out every single reply, so nothing is found, nothing is printed on
        // standard output, and the exit status is 1 although the scan itself ran to its end.
        QTest::newRow("a silent line") << QStringList{"--no-reply-every", "1"} << "5" << 1 << QStringList();
        // One simulator answers for both addresses. The lines come in ascending order, and finding
        // address 3 must not end the sweep early.
        QTest::newRow("249, the highest address swept")
            << QStringList{"--address", "3,249"} << "5" << 0 << QStringList{"3 9600 400 ok", "249 9600 400 ok"};
    }
    void scanWithoutADisplay()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QString, timeout);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        SimProcess sim(simOptions);
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("r.csv"));
        // The empty fourth argument keeps standard output captured; it is there only so that the
        // longer time limit can be given after it. With two passes over hundreds of silent
        // addresses, the usual ten seconds could be too short on a slow machine.
        const Run run = RunTool({QStringLiteral("--scan"), QStringLiteral("--scan-timeout"), timeout,
                                 QStringLiteral("--port"), QStringLiteral("COM1=") + sim.devicePath(),
                                 QStringLiteral("--log"), record},
                                NoDisplay(config_.path()), {}, kScanWaitMs);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts), lines);
        const QStringList err = run.err.split(u'\n', Qt::SkipEmptyParts);
        // Progress comes before it, so only the last line is compared. It has to repeat the
        // timeout that was asked for and count the devices: "(response timeout 5 ms): 2 found" for
        // the row with addresses 3 and 249.
        QVERIFY2(!err.isEmpty()
                     && err.last().contains(QStringLiteral("(response timeout %1 ms): %2 found").arg(timeout).arg(lines.size())),
                 qPrintable(run.err));
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The header and one row per device found. The hundreds of addresses that did not answer
        // leave nothing in the record.
        QCOMPARE(rows.size(), 1 + lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            // Takes everything from the fourth word on and derives the record's outcome from it:
            // "1 9600 400 ok" gives "ok" and so "found", while "4 9600 - exception-04" gives
            // "found-exception-04".
            const QString verdict = lines[i].section(u' ', 3);
            const QString outcome = verdict == QStringLiteral("ok") ? QStringLiteral("found") : "found-" + verdict;
            QVERIFY2(rows[1 + i].contains(u',' + outcome + u','), qPrintable(rows[1 + i]));
        }
    }

    // A scan cut short, by a signal or by the port's loss, exits 4 once a
    // device was found as well: what it found is printed and recorded.
    void scanCutShort_data()
    {
        QTest::addColumn<bool>("portLost");
        QTest::addColumn<QString>("how");
        QTest::newRow("SIGINT") << false << "cancelled";
        QTest::newRow("the port lost") << true << "port lost";
    }
    void scanCutShort()
    {
        QFETCH(bool, portLost);
        QFETCH(QString, how);
        SimProcess sim({QStringLiteral("--address"), QStringLiteral("3,117")});  // 3 found by the sweep, 117 long after
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("r.csv"));
        QProcess tool;
        tool.setProcessEnvironment(NoDisplay(config_.path()));
        tool.start(qEnvironmentVariable("CO2TOOL"), {QStringLiteral("--scan"), QStringLiteral("--port"),
                                                     QStringLiteral("COM1=") + sim.devicePath(),
                                                     QStringLiteral("--log"), record});
        QVERIFY2(tool.waitForStarted(kWaitMs), qPrintable(tool.errorString()));
        QString out;
        const QDeadlineTimer deadline(kWaitMs);
        // Waits for the first device's line while the scan goes on, so the tool has to pass the
        // line on at once and not hold it back until it ends. The loop also stops when the tool
        // exits or the time is up, and the comparison after it then shows what was missing.
        while (!out.contains(u'\n') && tool.state() == QProcess::Running && !deadline.hasExpired()) {
            tool.waitForReadyRead(50);
            out += QString::fromLocal8Bit(tool.readAllStandardOutput());
        }
        QCOMPARE(out, QStringLiteral("3 9600 400 ok\n"));
        // The scan is cut short in one of two ways. Killing the simulator takes its
        // pseudo-terminal away under the tool, and SIGINT goes to the tool itself, as Ctrl+C would
        // send it.
        if (portLost)
            sim.kill();
        else
            ::kill(pid_t(tool.processId()), SIGINT);
        QVERIFY(tool.waitForFinished(kWaitMs));
        // A normal exit shows that the tool handled the signal and ended by itself. Had SIGINT
        // killed it, this would read as a crash and the exit code would mean nothing.
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 4);
        out += QString::fromLocal8Bit(tool.readAllStandardOutput());
        // The same text as before the cut: nothing was added on the way out, and address 117 was
        // not reached.
        QCOMPARE(out, QStringLiteral("3 9600 400 ok\n"));
        const QStringList err = QString::fromLocal8Bit(tool.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!err.isEmpty() && err.last().startsWith(QStringLiteral("scan %1 after ").arg(how)), qPrintable(err.join(u'\n')));
        QVERIFY2(err.last().endsWith(QStringLiteral(": 1 found")), qPrintable(err.last()));
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 2);
        // The request in the row is for station 3, function 3, start 0 and a length of 1, shorter
        // than the length of 8 that --poll reads. The row is in the file although the scan did not
        // finish.
        QVERIFY2(rows[1].contains(QStringLiteral(",03 03 00 00 00 01 ")) && rows[1].contains(QStringLiteral(",found,400,")),
                 qPrintable(rows[1]));
    }

    // A device found and its line not taken: said once among the progress,
    // the scan ends there, status 3.
    void scanIntoAFullStdout()
    {
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        const Run run = RunTool({QStringLiteral("--scan"), QStringLiteral("--port"), QStringLiteral("COM1=") + sim.devicePath()},
                                NoDisplay(config_.path()), QStringLiteral("/dev/full"));
        QCOMPARE(run.exitCode, 3);
        const QStringList err = run.err.split(u'\n', Qt::SkipEmptyParts);
        // Exactly one such line among the progress lines, so the failed write is neither passed
        // over nor reported a second time when the tool ends.
        QCOMPARE(err.filter(QStringLiteral("co2tool: cannot write to standard output: No space left on device")).size(), 1);
        // The summary still comes last, and calls the scan cancelled because the tool ended it
        // before the sweep was through.
        QVERIFY2(err.last().startsWith(QStringLiteral("scan cancelled after ")), qPrintable(run.err));
        QCOMPARE(sim.received().size(), 2);  // the address read and the read that confirms it; nothing after
    }

    void scanRefusesWhatItCannotDo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("missing device") << QStringList{QStringLiteral("--port"),
                                                       QStringLiteral("COM1=/dev/co2tool-no-such-device")};
        QTest::newRow("record in a missing folder")
            << QStringList{QStringLiteral("--log"), QStringLiteral("/nonexistent-folder/r.csv")};
    }
    void scanRefusesWhatItCannotDo()
    {
        QFETCH(QStringList, arguments);
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        // The same two refusals as for --poll, a device that is not there and a record that cannot
        // be created, now on the path that starts a scan. As there, a row without a port of its
        // own gets the simulator's.
        QStringList all = QStringList{QStringLiteral("--scan")} + arguments;
        if (!all.join(u' ').contains(QStringLiteral("--port")))
            all << QStringLiteral("--port") << QStringLiteral("COM1=") + sim.devicePath();
        const Run run = RunTool(all, NoDisplay(config_.path()));
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err.count(u'\n'), 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("co2tool: ")), qPrintable(run.err));
        // Not even the first address may have been asked: the record is opened before the sweep
        // begins, or the scan does not begin.
        QVERIFY(sim.received().isEmpty());
    }

    // Standard output that takes nothing: one line on stderr with the
    // system's reason and a status that is not 0.
    void outputThatGoesNowhere_data()
    {
        QTest::addColumn<QStringList>("arguments");  // %1: the sim's device
        QTest::addColumn<int>("exitCode");
        QTest::newRow("--poll") << QStringList{"--poll", "50", "--count", "3", "--port", "COM1=%1"} << 3;
        // Without --count nothing but the failed write can end this run. If the tool went on
        // polling, RunTool() would kill it after ten seconds and the exit code would be -1 instead
        // of 3.
        QTest::newRow("--poll until interrupted") << QStringList{"--poll", "50", "--port", "COM1=%1"} << 3;
        // The modes that only print end with 1, while the polling rows above end with 3.
        QTest::newRow("--list-ports") << QStringList{"--list-ports", "--port", "COM1=%1"} << 1;
        QTest::newRow("--help") << QStringList{"--help"} << 1;
        QTest::newRow("--version") << QStringList{"--version"} << 1;
    }
    void outputThatGoesNowhere()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        // Works on this row's own list; the rows without a %1, such as --help, pass through
        // unchanged.
        arguments.replaceInStrings(QStringLiteral("%1"), sim.devicePath());
        const Run run = RunTool(arguments, NoDisplay(config_.path()), QStringLiteral("/dev/full"));
        QCOMPARE(run.exitCode, exitCode);
        // The whole of standard error is this one line. In the first row three reads and a summary
        // could each fail to be written, but the first failure has to be the last word.
        QCOMPARE(run.err, QStringLiteral("co2tool: cannot write to standard output: No space left on device\n"));
    }

    // `co2tool --poll ... | head -1`: the pipe closes after the first line;
    // the run says so and ends, status 3, rather than dying of SIGPIPE.
    void pollIntoAClosedPipe()
    {
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QProcessEnvironment environment = NoDisplay(config_.path());
        // The program and the device reach the shell as variables and are quoted in the command,
        // so that a path with spaces in it stays one word.
        environment.insert(QStringLiteral("CO2TOOL"), qEnvironmentVariable("CO2TOOL"));
        environment.insert(QStringLiteral("DEVICE"), sim.devicePath());
        QProcess shell;
        shell.setProcessEnvironment(environment);
        // PIPESTATUS[0] is the exit status of the first command in the pipe, the tool; the plain
        // $? would be that of head. The array belongs to bash, which is why the test does not use
        // sh. The poll has no --count, so the shell can finish only if the tool notices the closed
        // pipe.
        shell.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"), QStringLiteral("\"$CO2TOOL\" --poll 50 --port COM1=\"$DEVICE\" | head -n 1; "
                                                          "echo \"status ${PIPESTATUS[0]}\"")});
        QVERIFY(shell.waitForFinished(kWaitMs));
        const QStringList out = QString::fromLocal8Bit(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Two lines: the one that head let through and the status printed by echo.
        QCOMPARE(out.size(), 2);
        QVERIFY2(out[0].endsWith(QStringLiteral(" 400 ok")), qPrintable(out[0]));
        QCOMPARE(out[1], QStringLiteral("status 3"));
        QCOMPARE(QString::fromLocal8Bit(shell.readAllStandardError()),
                 QStringLiteral("co2tool: cannot write to standard output: Broken pipe\n"));
    }

    // A FIFO as the ports file, with nobody writing to it: every mode goes
    // on at once after one line naming it.
    void fifoPortsFile_data()
    {
        QTest::addColumn<QStringList>("arguments");  // %1: the sim's device
        QTest::addColumn<int>("outLines");
        // The -1 means that the lines are not counted, because adapters of the machine may add
        // some. The test then looks for the simulator's line alone.
        QTest::newRow("--list-ports") << QStringList{"--list-ports", "--port", "COM1=%1"} << -1;
        // Two reads and the summary make three lines.
        QTest::newRow("--poll") << QStringList{"--poll", "50", "--count", "2", "--port", "COM1=%1"} << 3;
    }
    void fifoPortsFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, outLines);
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        arguments.replaceInStrings(QStringLiteral("%1"), sim.devicePath());
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const QString path = config.filePath(QStringLiteral("co2tool/ports"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // Opening a FIFO for reading normally blocks until somebody opens it for writing, and here
        // nobody does. A tool that simply opened its ports file would hang until RunTool() killed
        // it, and the exit code would be -1 instead of 0.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const Run run = RunTool(arguments, NoDisplay(config.path()));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, path + QStringLiteral(": a FIFO, not a regular file, ignored\n"));
        if (outLines >= 0)
            QCOMPARE(run.out.count(u'\n'), outLines);
        else
            QVERIFY2(run.out.contains(QStringLiteral("COM1  ") + sim.devicePath()), qPrintable(run.out));
    }

    void permissionRefusedNamesTheRemedy()
    {
        Pty pty;
        QVERIFY(pty.isOpen());
        // Takes away all permissions, the owner's included, so that opening the device is refused
        // for an ordinary user. Root is not bound by the mode, hence the change of user further
        // down.
        QCOMPARE(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0), 0);
        QTemporaryDir config;
        QVERIFY(config.isValid());
        QProcessEnvironment environment = NoDisplay(config.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));

        QProcess tool;
        tool.setProcessEnvironment(environment);
        // "nobody" may not be let through the folders above the build tree:
        // it runs a copy of the program from a folder of its own.
        QString program = qEnvironmentVariable("CO2TOOL");
        // Declared outside the block below because its destructor deletes the folder: the copy has
        // to exist until the tool has been started and has ended.
        QTemporaryDir copyDir;
        if (::geteuid() == 0) {
            QVERIFY(copyDir.isValid());
            // QTemporaryDir makes a folder that its owner alone may enter. The other users need
            // the right to read and search it, or "nobody" could not get at the copy.
            QVERIFY(QFile::setPermissions(copyDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                              | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                                              | QFile::ExeGroup));
            const QString copy = copyDir.filePath(QStringLiteral("co2tool"));
            QVERIFY(QFile::copy(program, copy));
            program = copy;
        }
        if (::geteuid() == 0) {
            // Runs in the child between fork and exec. The order matters: once setuid() has given
            // up root, the process may no longer change its groups. If a step fails the child ends
            // with 126 and never runs the tool as root, which would open the device and spoil the
            // test. _exit() leaves the exit handlers inherited from the test process alone.
            tool.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(126);
            });
        }
        // waitForReadyRead() watches the current read channel, which is standard output unless
        // told otherwise. The message comes on standard error, so the loop below would otherwise
        // wait out its 50 ms each time.
        tool.setReadChannel(QProcess::StandardError);
        tool.start(program, {QStringLiteral("--port"), QStringLiteral("COM1=") + pty.slavePath()});
        QVERIFY2(tool.waitForStarted(kWaitMs), qPrintable(tool.errorString()));
        const QString expected = QStringLiteral("co2tool: no permission to open %1: add yourself to the group dialout "
                                                "(sudo adduser $USER dialout), then log in again")
                                     .arg(pty.slavePath());
        QString err;
        const QDeadlineTimer deadline(kWaitMs);
        // The text is collected over the rounds, since the message may arrive in pieces. The loop
        // ends when it is complete, when the tool has exited, or after ten seconds.
        while (!err.contains(expected) && tool.state() == QProcess::Running && !deadline.hasExpired()) {
            tool.waitForReadyRead(50);
            err += QString::fromLocal8Bit(tool.readAllStandardError());
        }
        // Noted before the kill, so that a tool that ended by itself is told apart from one that
        // was stopped here. A refused port must leave the window open.
        const bool running = tool.state() == QProcess::Running;
        tool.kill();
        tool.waitForFinished(kWaitMs);
        err += QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2(running, qPrintable(QStringLiteral("co2tool ended (%1): %2").arg(tool.exitCode()).arg(err)));
        // The message has to be a whole line with nothing before or after it; the count below
        // makes sure that it is said once.
        QVERIFY2(err.split(u'\n').contains(expected), qPrintable(err));
        QCOMPARE(err.count(expected), 1);
    }

    // --trend: the window and the trend window come up and stay, with COM1
    // open and no complaint of the program's own on standard error.
    void trendAtStartUp()
    {
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QProcessEnvironment environment = NoDisplay(config_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(qEnvironmentVariable("CO2TOOL"),
                   {QStringLiteral("--port"), QStringLiteral("COM1=") + sim.devicePath(), QStringLiteral("--trend")});
        QVERIFY2(tool.waitForStarted(kWaitMs), qPrintable(tool.errorString()));
        // COM1 opens after the window is made and before it and the trend window are shown.
        QTRY_VERIFY_WITH_TIMEOUT(
            OpenFiles(tool.processId()).contains(sim.devicePath()) || tool.state() != QProcess::Running, kWaitMs);
        // An open port only shows that start-up got that far, as the windows are shown after it.
        // The extra half second gives a crash or a complaint while they come up the time to happen
        // before the state is read.
        QTest::qWait(500);
        const bool running = tool.state() == QProcess::Running;
        tool.kill();
        tool.waitForFinished(kWaitMs);
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2(running, qPrintable(err));
        // The colon matters: the program's own messages start with "co2tool:", while other output,
        // from Qt for example, is tolerated.
        QVERIFY2(!err.contains(QStringLiteral("co2tool:")), qPrintable(err));
    }

private:
    // One configuration folder for the whole class, deleted at the end. The tests put no ports
    // file in it; those that need one make a folder of their own, so a mapping cannot leak from
    // one test into the next.
    QTemporaryDir config_;
};

// Makes a QCoreApplication and no GUI, so the test program itself runs without a display. Only the
// tool it starts may need one.
QTEST_GUILESS_MAIN(TestCo2toolBinary)
#include "test_co2tool_binary.moc"
