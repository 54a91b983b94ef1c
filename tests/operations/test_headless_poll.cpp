// Reading without a window against co2sim: the lines printed, the summary
// counted against the record's rows, the exit status, the signals that end a
// run, and a run killed mid-way. Runs without a display (no GUI application).
#include "collected_lines.h"
#include "framing/frames.h"
#include "operations/headless_poll.h"
#include "operations/record_row.h"
#include "record_csv.h"
#include "support/full_disk.h"
#include "support/sim_process.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

using Outcomes = QMap<QString, int>;

const QString kMissingDevice = S("/dev/co2tool-no-such-device");

struct Run {
    int status = -1;
    QStringList lines;  // what went to out
    QString err;
};

Run RunInProcess(const HeadlessPollOptions& options)
{
    QString out;
    Run run;
    CollectedLines outLines(out);
    CollectedLines errLines(run.err);
    run.status = RunHeadlessPoll(options, outLines, errLines);
    run.lines = out.split(u'\n', Qt::SkipEmptyParts);
    return run;
}

Outcomes Counted(const QList<QStringList>& rows)
{
    Outcomes counts;
    for (const QStringList& row : rows)
        ++counts[row.value(kOutcomeColumn)];
    return counts;
}

// The summary's figures as key=value, from "summary sent=... co2_max=...".
QMap<QString, QString> SummaryFigures(const QString& line)
{
    QMap<QString, QString> figures;
    const QStringList fields = line.split(u' ');
    if (fields.value(0) != u"summary")
        return figures;
    for (const QString& field : fields.mid(1))
        figures.insert(field.section(u'=', 0, 0), field.section(u'=', 1));
    return figures;
}

// What the summary must say about these rows: counted here from the record.
QMap<QString, QString> FiguresOf(const QList<QStringList>& rows)
{
    int sound = 0;
    int minimum = 0;
    int maximum = 0;
    long long sum = 0;
    for (const QStringList& row : rows) {
        if (row.value(kOutcomeColumn) != u"ok")
            continue;
        const int co2 = row.value(kFirstValue).toInt();
        minimum = sound == 0 ? co2 : std::min(minimum, co2);
        maximum = sound == 0 ? co2 : std::max(maximum, co2);
        sum += co2;
        ++sound;
    }
    const auto figure = [sound](const QString& text) { return sound > 0 ? text : S("-"); };
    return {{S("sent"), QString::number(rows.size())},
            {S("sound"), QString::number(sound)},
            {S("failed"), QString::number(rows.size() - sound)},
            {S("co2_min"), figure(QString::number(minimum))},
            {S("co2_mean"), figure(sound > 0 ? QString::number(double(sum) / sound, 'f', 1) : QString())},
            {S("co2_max"), figure(QString::number(maximum))},
            {S("lost"), S("0")}};
}

// Each printed request line is its row: "<time> <co2 or -> <outcome>".
void ComparePrintedToRows(const QStringList& printed, const QList<QStringList>& rows)
{
    QCOMPARE(printed.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QString co2 = rows[i].value(kFirstValue);
        QCOMPARE(printed[i],
                 QStringList({rows[i].value(kTimeColumn), co2.isEmpty() ? S("-") : co2, rows[i].value(kOutcomeColumn)})
                     .join(u' '));
    }
}

// The poll in a process of its own on COM1, without a display.
class PollProcess {
public:
    PollProcess(const QString& device, int intervalMs, const QString& record, int timeoutMs = kDefaultReplyTimeoutMs)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(S("CO2TOOL_COM1"), device);
        process.setProcessEnvironment(env);
        process.start(qEnvironmentVariable("CO2TOOL_POLL_PROCESS"),
                      {QString::number(intervalMs), S("0"), record, QString::number(timeoutMs)});
    }
    ~PollProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void Signal(int signal) const { ::kill(pid_t(process.processId()), signal); }

    // The lines printed so far; the last one once the process has ended is the summary.
    QStringList Printed()
    {
        printed_ += process.readAllStandardOutput();
        return QString::fromUtf8(printed_).split(u'\n', Qt::SkipEmptyParts);
    }

    QProcess process;

private:
    QByteArray printed_;
};

int Rows(const QString& path) { return int(ReadRecordCsv(path).rows.size()) - 1; }

}  // namespace

Q_DECLARE_METATYPE(HeadlessPollOptions)

class TestHeadlessPoll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void polls_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<int>("com");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("status");
        QTest::addColumn<Outcomes>("outcomes");
        const QStringList drift = {S("--drift")};
        QTest::newRow("sound") << drift << 1 << 1 << 20 << kPollAllSound << Outcomes{{S("ok"), 20}};
        QTest::newRow("bad crc every 4") << drift + QStringList{S("--bad-crc-every"), S("4")} << 1 << 1 << 20
                                         << kPollSomeNotSound << Outcomes{{S("ok"), 15}, {S("bad-crc"), 5}};
        QTest::newRow("no reply every 5") << QStringList{S("--no-reply-every"), S("5")} << 1 << 1 << 10
                                          << kPollSomeNotSound << Outcomes{{S("ok"), 8}, {S("no-reply"), 2}};
        QTest::newRow("exception every 3, code 2")
            << QStringList{S("--exception-every"), S("3"), S("--exception-code"), S("2")} << 1 << 1 << 6
            << kPollSomeNotSound << Outcomes{{S("ok"), 4}, {S("exception-02"), 2}};
        QTest::newRow("last one unanswered") << QStringList{S("--no-reply-every"), S("3")} << 1 << 1 << 3
                                             << kPollSomeNotSound << Outcomes{{S("ok"), 2}, {S("no-reply"), 1}};
        QTest::newRow("COM3, address 7") << QStringList{S("--address"), S("7")} << 3 << 7 << 4 << kPollAllSound
                                         << Outcomes{{S("ok"), 4}};
    }
    void polls()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(int, com);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(int, status);
        QFETCH(Outcomes, outcomes);
        SimProcess sim(simOptions);
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        const QByteArray variable = QStringLiteral("CO2TOOL_COM%1").arg(com).toLatin1();
        qputenv(variable.constData(), sim.devicePath().toLocal8Bit());
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));

        const Run run = RunInProcess({100, count, com, address, path});
        qunsetenv(variable.constData());

        QCOMPARE(run.status, status);
        QCOMPARE(run.err, QString());
        const RecordCsv csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        QCOMPARE(csv.rows.value(0), kRecordColumns);
        const QList<QStringList> rows = csv.rows.mid(1);
        QCOMPARE(Counted(rows), outcomes);
        // Exactly count requests went out, each the default read of the address.
        const framing::Frame read = framing::RegisterReadFrame(std::uint8_t(address), 3, 0, 8);
        const QByteArray readBytes(reinterpret_cast<const char*>(read.data()), 8);
        QCOMPARE(sim.received(), QList<QByteArray>(count, readBytes));
        for (const QStringList& row : rows) {
            QCOMPARE(row.value(kPortColumn), sim.devicePath());
            QCOMPARE(row.value(kKindColumn), S("read"));
            QCOMPARE(row.value(kRequestColumn), HexBytes(readBytes));
        }
        QCOMPARE(run.lines.size(), count + 1);
        ComparePrintedToRows(run.lines.mid(0, count), rows);
        QCOMPARE(SummaryFigures(run.lines.last()), FiguresOf(rows));
    }

    // Bytes no request awaits, as the window takes them: a reply after its
    // timeout, noise on the idle line after a sound reply. Never a row or a
    // line on out; one line on err for a burst.
    void strayBurstsAreNoRows_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("stray");
        QTest::newRow("late reply after the timeout")
            << QStringList{S("--turnaround"), S("150")} << 300 << 100 << S("no-reply") << S("无请求时收到数据 (21 字节)");
        // The noise a second after the sim starts, between the requests at
        // 800 and 1200 ms (noise still arriving when a request goes out is
        // discarded with the rest of the waiting input).
        QTest::newRow("noise after a sound reply")
            << QStringList{S("--stray"), S("A55A"), S("--stray-interval"), S("1000")} << 400 << 500 << S("ok")
            << S("无请求时收到数据 (2 字节)");
    }
    void strayBurstsAreNoRows()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(int, intervalMs);
        QFETCH(int, timeoutMs);
        QFETCH(QString, outcome);
        QFETCH(QString, stray);
        SimProcess sim(simOptions);
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        const int count = 4;
        const Run run = RunInProcess({intervalMs, count, 1, 1, path, timeoutMs});
        qunsetenv("CO2TOOL_COM1");
        const QList<QStringList> rows = ReadRecordCsv(path).rows.mid(1);
        QCOMPARE(Counted(rows), (Outcomes{{outcome, count}}));
        ComparePrintedToRows(run.lines.mid(0, count), rows);
        const QStringList errLines = run.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!errLines.isEmpty(), "no stray burst told");
        for (const QString& line : errLines)
            QVERIFY2(line.startsWith(S("co2tool: ") + stray), qPrintable(run.err));
    }

    // At 50 ms, every third reply cut after 10 bytes and late enough that the
    // next tick comes before its silence has ended: the tick judges what has
    // come, so the record holds it as cut-short with its bytes.
    void cutRepliesJudgedAtTheTick()
    {
        SimProcess sim({S("--cut-after"), S("10"), S("--cut-every"), S("3"), S("--turnaround"), S("30")});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        const Run run = RunInProcess({50, 30, 1, 1, path});
        qunsetenv("CO2TOOL_COM1");
        QCOMPARE(run.status, kPollSomeNotSound);
        const QList<QStringList> rows = ReadRecordCsv(path).rows.mid(1);
        QCOMPARE(rows.size(), 30);
        const Outcomes outcomes = Counted(rows);
        qInfo("%d ok, %d cut-short, %d no-reply", outcomes.value(S("ok")), outcomes.value(S("cut-short")),
              outcomes.value(S("no-reply")));
        QVERIFY(outcomes.value(S("no-reply")) <= 3);  // a loaded machine may make a reply miss its tick
        QVERIFY(outcomes.value(S("cut-short")) >= 7);
        for (const QStringList& row : rows) {
            if (row.value(kOutcomeColumn) == u"cut-short")
                QCOMPARE(row.value(kReplyColumn), S("01 03 10 01 90 00 00 27 10 FF"));
        }
        ComparePrintedToRows(run.lines.mid(0, 30), rows);
    }

    // A flood caught as replies: every row keeps its cells within what a
    // spreadsheet takes, and Python's csv module (which refuses a field over
    // 131,072 characters) reads the record whole.
    void floodedRecordOpensInASpreadsheet()
    {
        // No answers, so the flood comes while a reply is awaited.
        SimProcess sim({S("--no-reply-every"), S("1")});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        QTimer::singleShot(100, [&sim] { sim.flood(); });
        const Run run = RunInProcess({400, 3, 1, 1, path, 300});
        qunsetenv("CO2TOOL_COM1");
        QCOMPARE(run.status, kPollSomeNotSound);
        const RecordCsv csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        QCOMPARE(csv.rows.size(), 4);
        int cut = 0;
        qsizetype longest = 0;
        static const QRegularExpression kCutTail(S(" … \\(([0-9]+) bytes\\)$"));
        for (const QStringList& row : csv.rows) {
            QCOMPARE(row.size(), kRecordColumns.size());
            for (const QString& cell : row)
                longest = std::max(longest, cell.size());
            const QRegularExpressionMatch tail = kCutTail.match(row.value(kReplyColumn));
            if (!tail.hasMatch())
                continue;
            ++cut;
            QVERIFY(tail.captured(1).toInt() > (kReplyCellHexChars + 1) / 3);
            QCOMPARE(tail.capturedStart(), kReplyCellHexChars);
        }
        qInfo("%d reply cells cut, the longest cell %lld characters", cut, qint64(longest));
        QVERIFY(cut >= 1);
        QVERIFY(longest <= kReplyCellHexChars + 20);
        const QString python = QStandardPaths::findExecutable(S("python3"));
        if (python.isEmpty())
            return;
        QProcess reader;
        reader.start(python, {S("-c"), S("import csv, sys\n"
                                          "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                          "    print(len(list(csv.reader(f))))"),
                              path});
        QVERIFY(reader.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardError()), QString());
        QCOMPARE(reader.readAllStandardOutput().trimmed(), QByteArray("4"));
    }

    // The sensor's line goes away mid-run: one line on err, the summary, status 1.
    void lostPortEndsRun()
    {
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        QTimer::singleShot(350, [&sim] { sim.kill(); });
        const Run run = RunInProcess({100, 40, 1, 1, path});
        qunsetenv("CO2TOOL_COM1");
        QCOMPARE(run.status, kPollSomeNotSound);
        QVERIFY2(run.err.count(u'\n') == 1 && run.err.contains(sim.devicePath()), qPrintable(run.err));
        const QList<QStringList> rows = ReadRecordCsv(path).rows.mid(1);
        QVERIFY(!rows.isEmpty() && rows.size() < 40);
        QVERIFY(!run.lines.isEmpty());
        ComparePrintedToRows(run.lines.mid(0, run.lines.size() - 1), rows);
        QCOMPARE(SummaryFigures(run.lines.last()), FiguresOf(rows));
    }

    // The ports file, or here the variable, names another device mid-run:
    // the rows still name the device the port was opened on, where the bytes
    // went.
    void rowsNameTheOpenedDevice()
    {
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        QTimer::singleShot(120, [] { qputenv("CO2TOOL_COM1", "/dev/co2tool-edited-meanwhile"); });
        const Run run = RunInProcess({100, 4, 1, 1, path});
        qunsetenv("CO2TOOL_COM1");
        QCOMPARE(run.status, kPollAllSound);
        const QList<QStringList> rows = ReadRecordCsv(path).rows.mid(1);
        QCOMPARE(rows.size(), 4);
        for (const QStringList& row : rows)
            QCOMPARE(row.value(kPortColumn), sim.devicePath());
    }

    // One line on err, nothing on out, no record written.
    void cannotStart_data()
    {
        QTest::addColumn<HeadlessPollOptions>("options");
        QTest::addColumn<bool>("sim");
        QTest::addColumn<QString>("mentions");
        const QString record = S("record.csv");
        QTest::newRow("missing device") << HeadlessPollOptions{100, 3, 1, 1, record} << false << kMissingDevice;
        QTest::newRow("record in a missing folder")
            << HeadlessPollOptions{100, 3, 1, 1, S("no-such-folder/record.csv")} << true << S("no-such-folder");
        QTest::newRow("interval 49") << HeadlessPollOptions{49, 3, 1, 1, record} << true << S("49");
        QTest::newRow("interval 60001") << HeadlessPollOptions{60001, 3, 1, 1, record} << true << S("60001");
        QTest::newRow("address 0") << HeadlessPollOptions{100, 3, 1, 0, record} << true << S("address 0");
        QTest::newRow("address 251") << HeadlessPollOptions{100, 3, 1, 251, record} << true << S("address 251");
        QTest::newRow("count -1") << HeadlessPollOptions{100, -1, 1, 1, record} << true << S("-1");
    }
    void cannotStart()
    {
        QFETCH(HeadlessPollOptions, options);
        QFETCH(bool, sim);
        QFETCH(QString, mentions);
        std::unique_ptr<SimProcess> sensor;
        if (sim) {
            sensor = std::make_unique<SimProcess>();
            QVERIFY2(sensor->isRunning(), qPrintable(sensor->errorText()));
        }
        qputenv("CO2TOOL_COM1", sim ? sensor->devicePath().toLocal8Bit() : kMissingDevice.toLocal8Bit());
        QTemporaryDir dir;
        options.recordPath = dir.filePath(options.recordPath);
        const Run run = RunInProcess(options);
        qunsetenv("CO2TOOL_COM1");
        QCOMPARE(run.status, kPollCannotStart);
        QCOMPARE(run.lines, QStringList());
        QVERIFY2(run.err.endsWith(u'\n') && run.err.count(u'\n') == 1 && run.err.contains(mentions),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(options.recordPath));
        if (sensor)
            QCOMPARE(sensor->received().size(), 0);
    }

    // The run's own handlers are gone afterwards: what was there before is back.
    void handlersRestored_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void handlersRestored()
    {
        QFETCH(int, signal);
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
        struct sigaction before {};
        before.sa_handler = SIG_IGN;
        sigemptyset(&before.sa_mask);
        struct sigaction saved {};
        QCOMPARE(::sigaction(signal, &before, &saved), 0);
        const Run run = RunInProcess({50, 2, 1, 1, {}});
        struct sigaction after {};
        ::sigaction(signal, &saved, &after);
        qunsetenv("CO2TOOL_COM1");
        QCOMPARE(run.status, kPollAllSound);
        QVERIFY(after.sa_handler == SIG_IGN);
    }

    // A signal sends no more requests; the run ends with its summary once the
    // request on its way is answered, every request sound: status 0.
    void signalEndsWithSummary_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP, the terminal closed") << SIGHUP;
    }
    void signalEndsWithSummary()
    {
        QFETCH(int, signal);
        SimProcess sim({S("--drift"), S("--line-timing")});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        PollProcess poll(sim.devicePath(), 100, path);
        QTRY_VERIFY_WITH_TIMEOUT(Rows(path) >= 5, 10000);
        poll.Signal(signal);
        QVERIFY(poll.process.waitForFinished(5000));
        QCOMPARE(poll.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(poll.process.exitCode(), kPollAllSound);
        const QStringList printed = poll.Printed();
        const RecordCsv csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        const QList<QStringList> rows = csv.rows.mid(1);
        QCOMPARE(Counted(rows), (Outcomes{{S("ok"), int(rows.size())}}));
        QCOMPARE(sim.received().size(), rows.size());
        QVERIFY(!printed.isEmpty());
        ComparePrintedToRows(printed.mid(0, printed.size() - 1), rows);
        QCOMPARE(SummaryFigures(printed.last()), FiguresOf(rows));
    }

    // A request nobody answers holds the end for its timeout; a second signal does not wait.
    void secondSignalEndsAtOnce()
    {
        SimProcess sim({S("--no-reply-every"), S("1")});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        PollProcess poll(sim.devicePath(), 60000, path, kMaxReplyTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(sim.received().size(), 1, 10000);
        poll.Signal(SIGTERM);
        QVERIFY(!poll.process.waitForFinished(500));
        poll.Signal(SIGTERM);
        QVERIFY(poll.process.waitForFinished(5000));
        QCOMPARE(poll.process.exitCode(), kPollSomeNotSound);
        const QStringList printed = poll.Printed();
        const QList<QStringList> rows = ReadRecordCsv(path).rows.mid(1);
        QCOMPARE(Counted(rows), (Outcomes{{S("no-reply"), 1}}));
        ComparePrintedToRows(printed.mid(0, printed.size() - 1), rows);
        QCOMPARE(SummaryFigures(printed.value(printed.size() - 1)), FiguresOf(rows));
    }

    // SIGHUP while a request waits for its reply: that request gets its row
    // (no-reply, at the second signal) and the run its summary.
    void hangUpWithARequestOnItsWay()
    {
        SimProcess sim({S("--no-reply-every"), S("1")});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        PollProcess poll(sim.devicePath(), 60000, path);
        QTRY_COMPARE_WITH_TIMEOUT(sim.received().size(), 1, 10000);
        poll.Signal(SIGHUP);
        QVERIFY(!poll.process.waitForFinished(300));
        poll.Signal(SIGHUP);
        QVERIFY(poll.process.waitForFinished(5000));
        QCOMPARE(poll.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(poll.process.exitCode(), kPollSomeNotSound);
        const QStringList printed = poll.Printed();
        const QList<QStringList> rows = ReadRecordCsv(path).rows.mid(1);
        QCOMPARE(Counted(rows), (Outcomes{{S("no-reply"), 1}}));
        QCOMPARE(SummaryFigures(printed.value(printed.size() - 1)), FiguresOf(rows));
    }

    // Two runs started together on one new record: one has it, the other is
    // refused at once with one line and status 2; the header is there once.
    void twoWritersOnOneRecord()
    {
        SimProcess first({S("--drift")});
        SimProcess second({S("--drift")});
        QVERIFY2(first.isRunning() && second.isRunning(), qPrintable(first.errorText() + second.errorText()));
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        for (int attempt = 0; attempt < 5; ++attempt) {
            QFile::remove(path);
            PollProcess a(first.devicePath(), 50, path);
            PollProcess b(second.devicePath(), 50, path);
            QVERIFY(a.process.waitForStarted(5000) && b.process.waitForStarted(5000));
            // The one refused ends at once; the other reads on until stopped.
            QProcess* refused = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((refused = a.process.state() == QProcess::NotRunning   ? &a.process
                                                : b.process.state() == QProcess::NotRunning ? &b.process
                                                                                              : nullptr),
                                     10000);
            PollProcess& running = refused == &a.process ? b : a;
            QCOMPARE(refused->exitCode(), kPollCannotStart);
            QCOMPARE(QString::fromUtf8(refused->readAllStandardError()),
                     S("co2tool: the record %1 is in use by another program\n").arg(path));
            QCOMPARE(refused->readAllStandardOutput(), QByteArray());
            QTRY_VERIFY_WITH_TIMEOUT(Rows(path) >= 3, 10000);
            running.Signal(SIGTERM);
            QVERIFY(running.process.waitForFinished(5000));
            QCOMPARE(running.process.exitCode(), kPollAllSound);
            const RecordCsv csv = ReadRecordCsv(path);
            QVERIFY(csv.whole);
            QCOMPARE(csv.rows.value(0), kRecordColumns);
            QVERIFY(!csv.rows.mid(1).contains(kRecordColumns));  // no second header
            for (const QStringList& row : csv.rows.mid(1))
                QCOMPARE(row.size(), kRecordColumns.size());
        }
    }

    // A file system that fills mid-run: one line on err, the run goes on to
    // its count, the summary counts the lost rows, status 3; with room again,
    // the next run's rows are whole.
    void fullFileSystem()
    {
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.errorText()));
        SimProcess sim({S("--drift")});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        const QString path = disk.filePath(S("record.csv"));
        QVERIFY(disk.Fill(4096));  // a page for the record: its header and some twenty rows
        qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
        const Run full = RunInProcess({50, 40, 1, 1, path});
        QCOMPARE(full.status, kPollOutputLost);
        QCOMPARE(full.err, S("co2tool: cannot write to the record %1: No space left on device\n").arg(path));
        RecordCsv csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        const int kept = int(csv.rows.size()) - 1;
        QVERIFY2(kept > 0 && kept < 40, qPrintable(QString::number(kept)));
        QMap<QString, QString> figures = SummaryFigures(full.lines.value(full.lines.size() - 1));
        QCOMPARE(figures.value(S("sent")), S("40"));
        QCOMPARE(figures.value(S("lost")), QString::number(40 - kept));
        QCOMPARE(full.lines.size(), 41);  // every request printed all the same

        disk.Free();
        const Run again = RunInProcess({50, 3, 1, 1, path});
        qunsetenv("CO2TOOL_COM1");
        QCOMPARE(again.status, kPollAllSound);
        QCOMPARE(again.err, QString());
        csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        QCOMPARE(csv.rows.size(), 1 + kept + 3);
        for (const QStringList& row : csv.rows)
            QCOMPARE(row.size(), kRecordColumns.size());
    }

    // SIGKILL mid-way: every request printed had its row written before it,
    // whole; nothing is half-written.
    void killedRunLeavesWholeRows()
    {
        SimProcess sim({S("--line-timing")});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        PollProcess poll(sim.devicePath(), 50, path);
        QTRY_VERIFY_WITH_TIMEOUT(poll.Printed().size() >= 10, 10000);
        poll.Signal(SIGKILL);
        QVERIFY(poll.process.waitForFinished(5000));
        QCOMPARE(poll.process.exitStatus(), QProcess::CrashExit);
        const QStringList printed = poll.Printed();
        const RecordCsv csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        QCOMPARE(csv.rows.value(0), kRecordColumns);
        const QList<QStringList> rows = csv.rows.mid(1);
        // The row of a request is written before its line is printed: at most one row more.
        QVERIFY2(rows.size() == printed.size() || rows.size() == printed.size() + 1,
                 qPrintable(QStringLiteral("%1 rows, %2 printed").arg(rows.size()).arg(printed.size())));
        ComparePrintedToRows(printed, rows.mid(0, printed.size()));
        const QRegularExpression time(S("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
        for (const QStringList& row : rows) {
            QCOMPARE(row.size(), kRecordColumns.size());
            QVERIFY2(time.match(row[kTimeColumn]).hasMatch(), qPrintable(row[kTimeColumn]));
            QCOMPARE(row[kOutcomeColumn], S("ok"));
            QCOMPARE(row[kFirstValue], S("400"));
        }
    }
};

QTEST_GUILESS_MAIN(TestHeadlessPoll)
#include "test_headless_poll.moc"
