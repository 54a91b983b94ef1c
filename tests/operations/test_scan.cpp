// The finder's scan against co2sim through a pseudo-terminal: the devices of
// a bus found at their rate, a late sensor among them, a single sensor found
// by the address read and the read that confirms it, replies that show no
// device (noise, bad CRCs, clashes, the wrong speed), exception replies
// listed as devices, the record's rows, the silence after a timeout, and a
// cancel.
#include "operations/commissioning_record.h"
#include "operations/headless_scan.h"
#include "operations/scan.h"
#include "record_csv.h"
#include "serial/serial_control.h"
#include "support/sim_process.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

using framing::Judgement;
using framing::Verdict;

Q_DECLARE_METATYPE(std::vector<ScanFinding>)

namespace {

// The devices as --scan prints them: address, baud, CO2, verdict.
QStringList Lines(const std::vector<ScanFinding>& found)
{
    QStringList lines;
    for (const ScanFinding& f : found)
        lines << FindingLine(f);
    return lines;
}

// A scan of COM1, pointed at the sim, run to its end.
struct ScanRun {
    explicit ScanRun(const QStringList& simOptions, QList<int> rates = ScanRates(), int timeoutMs = 30,
                     CommissioningRecord* record = nullptr)
        : sim(simOptions), scan(comm, timeoutMs, std::move(rates), record)
    {
        qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
        QObject::connect(&scan, &Scan::Stepped, [this](const Scan::Progress& p) { progress.push_back(p); });
        QObject::connect(&scan, &Scan::Listed, [this](const ScanFinding&) { listedAtStep.push_back(progress.size()); });
    }

    bool Run(int timeoutMs = 60000)
    {
        QSignalSpy finished(&scan, &Scan::Finished);
        return scan.Start() && finished.wait(timeoutMs);
    }

    SimProcess sim;
    SerialControl comm;
    Scan scan;
    std::vector<Scan::Progress> progress;
    std::vector<std::size_t> listedAtStep;  // the steps sent when each device was listed
};

// The addresses the sim was asked, in order.
QList<int> Asked(const SimProcess& sim)
{
    QList<int> addresses;
    for (const QByteArray& frame : sim.received())
        addresses << quint8(frame[0]);
    return addresses;
}

// The addresses 1 to 249, after `first` (the address read, or it and its confirming read).
QList<int> Sweep(const QList<int>& first = {framing::kConfigAddress})
{
    QList<int> addresses = first;
    for (int a = kScanFirstAddress; a <= kScanLastAddress; ++a)
        addresses << a;
    return addresses;
}

// The rows of a record after the header: "<request's first byte> <outcome> <CO2 column>".
QStringList FoundRows(const QString& path)
{
    const RecordCsv csv = ReadRecordCsv(path);
    QStringList rows;
    if (!csv.whole || csv.rows.isEmpty() || csv.rows[0] != kRecordColumns)
        return {QStringLiteral("not a whole record")};
    for (qsizetype i = 1; i < csv.rows.size(); ++i) {
        const QStringList& row = csv.rows[i];
        rows << QStringList{row.value(kRequestColumn).left(2), row.value(kOutcomeColumn), row.value(kFirstValue)}.join(
            u' ');
    }
    return rows;
}

}  // namespace

class TestScan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two sensors at 19200: at 9600 every reply is garbage, at 19200 the
    // address read clashes, and the sweep finds each at its own address.
    void busAt19200()
    {
        ScanRun run({"--address", "3,117", "--baud", "19200"});
        QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
        QVERIFY(run.Run());
        QCOMPARE(run.scan.Ended(), std::optional(Scan::End::Completed));
        QCOMPARE(Lines(run.scan.Found()), (QStringList{"3 19200 400 ok", "117 19200 400 ok"}));
        QCOMPARE(Asked(run.sim), Sweep() + Sweep());
        // Each shown when its reply came, not at the end.
        QCOMPARE(run.listedAtStep, (std::vector<std::size_t>{250 + 1 + 3, 250 + 1 + 117}));
        QCOMPARE(run.progress.size(), std::size_t(500));
        QCOMPARE(run.progress.front().total, 502);  // at most: each rate's confirming read counted
        QCOMPARE(run.progress.back().done, 500);
        QCOMPARE(run.progress.back().total, 500);
        QCOMPARE(run.progress.back().baud, 19200);
        QCOMPARE(run.progress.back().address, 249);
        QVERIFY(!run.comm.PortOpen());
        QCOMPARE(run.comm.ReplyTimeoutMs(), 500);  // the control's own again
    }

    // One sensor answers the address read and then the read at its address:
    // that rate's addresses are left out.
    void singleSensorByTheAddressRead()
    {
        ScanRun run({"--address", "42"});
        QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
        QVERIFY(run.Run());
        QCOMPARE(Lines(run.scan.Found()), QStringList{"42 9600 400 ok"});
        QCOMPARE(run.listedAtStep, std::vector<std::size_t>{2});  // once confirmed
        QCOMPARE(run.progress.front().total, 502);
        QCOMPARE(run.progress[1].address, 42);
        QCOMPARE(run.progress[1].total, 1 + 250 + 251);
        QCOMPARE(run.progress[2].total, 2 + 251);  // the 9600 addresses left out
        QCOMPARE(Asked(run.sim), QList<int>({framing::kConfigAddress, 42}) + Sweep());
    }

    // The address read names a device whose own read then fails: the rate
    // gets its full sweep, which finds it.
    void unconfirmedDeviceGetsTheSweep()
    {
        ScanRun run({"--address", "9", "--no-reply-every", "2"}, {9600}, 10);  // the confirming read is the 2nd
        QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
        QVERIFY(run.Run());
        QCOMPARE(Lines(run.scan.Found()), QStringList{"9 9600 400 ok"});
        QCOMPARE(Asked(run.sim), Sweep({framing::kConfigAddress, 9}));
    }

    // The bus of 3, 7 answering 45 ms late (after the 30 ms timeout, while
    // the next address is asked) and 248: exactly those three, 7 judged as the
    // late answer it is, every address of both rates asked; the record's rows
    // carry the CO2 of each, 7's the request during which its answer came.
    void lateSensorOnABus()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.csv"));
        QString error;
        std::unique_ptr<CommissioningRecord> record = CommissioningRecord::Open(path, error);
        QVERIFY2(record, qPrintable(error));
        QStringList lines;
        {
            ScanRun run({"--address", "3,7,248", "--answer-delay", "7:45"}, ScanRates(), 30, record.get());
            QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
            QVERIFY(run.Run());
            QCOMPARE(run.scan.Ended(), std::optional(Scan::End::Completed));
            lines = Lines(run.scan.Found());
            lines.sort();
            QCOMPARE(lines, (QStringList{"248 9600 400 ok", "3 9600 400 ok", "7 9600 400 ok"}));
            for (const ScanFinding& f : run.scan.Found())
                QCOMPARE(f.late, f.address == 7);
            QCOMPARE(Asked(run.sim), Sweep() + Sweep());
        }
        record.reset();
        QStringList rows = FoundRows(path);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.filter(QStringLiteral(" found 400")).size(), 3);
        const RecordCsv csv = ReadRecordCsv(path);
        for (const QStringList& row : csv.rows.mid(1)) {
            const bool late = row.value(kReplyColumn).startsWith(QStringLiteral("07"));
            QCOMPARE(row.value(kRequestColumn).left(2) != row.value(kReplyColumn).left(2), late);
        }
    }

    // A sensor whose answer begins just after the timeout, in the 3.5
    // characters of quiet before the next request: the next request waits
    // until the answer has ended, and the answer lists its sensor. (The
    // request's timeout ends 8.3 + 10 ms after its write, the quiet 4 ms
    // later; the sim answers 20 ms after the write.)
    void answerBeginningInTheQuiet()
    {
        ScanRun run({"--address", "7", "--answer-delay", "7:20"}, {9600}, 10);
        QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
        QVERIFY(run.Run());
        QCOMPARE(run.scan.Ended(), std::optional(Scan::End::Completed));
        QCOMPARE(Lines(run.scan.Found()), QStringList{"7 9600 400 ok"});
        QCOMPARE(Asked(run.sim), Sweep());
    }

    // After a timeout as after a reply, the line stays quiet for 3.5
    // characters before the next request: on a silent line each request
    // goes its line time, the timeout and that silence after the last (timers
    // never end early), and not much more (the median: a loaded machine may
    // delay a few).
    void silenceAfterATimeout()
    {
        // Long enough that a wait of the timeout again stands out from a loaded
        // machine's lag, short enough for a sweep of 250 requests.
        constexpr int kTimeoutMs = 30;
        ScanRun run({"--no-reply-every", "1"}, {9600}, kTimeoutMs);
        QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
        QElapsedTimer clock;
        clock.start();
        QList<double> sentAt;
        QObject::connect(&run.scan, &Scan::Stepped, [&] { sentAt << double(clock.nsecsElapsed()) / 1e6; });
        QVERIFY(run.Run());
        QCOMPARE(sentAt.size(), 1 + 249);
        std::vector<double> gaps;
        for (qsizetype i = 1; i < sentAt.size(); ++i)
            gaps.push_back(sentAt[i] - sentAt[i - 1]);
        std::sort(gaps.begin(), gaps.end());
        const double characterMs = 10 * 1000.0 / 9600;
        const double least = 8 * characterMs + kTimeoutMs + 3.5 * characterMs;
        qInfo("between requests: least %.2f ms, tenth %.2f ms, median %.2f ms; %.2f ms at the least", gaps.front(),
              gaps[gaps.size() / 10], gaps[gaps.size() / 2], least);
        // 1 ms for the timers' whole milliseconds. The tenth shortest, not the
        // shortest: a request announced late (the tool descheduled between its
        // write and Stepped) makes the gap after it look short by that lag.
        const double tenth = gaps[gaps.size() / 10];
        QVERIFY2(tenth >= least - 1, qPrintable(QString::number(tenth)));
        // A second wait of the timeout would add 30 ms; the lag of a busy machine (sanitizers, other builds) stays below 20.
        QVERIFY2(gaps[gaps.size() / 2] < least + 20, qPrintable(QString::number(gaps[gaps.size() / 2])));
    }

    // Nothing that is not a sound or exception reply from the device asked
    // is a device: faulty replies list nothing, and bytes left on the line
    // after a reply do not make a device of the next address. Where nothing
    // is to be found, a short timeout: a silence cannot list a device.
    // Each case is a sweep of its own line and sim; they run side by side,
    // as a sweep spends most of its time waiting on the line.
    void faultyReplies()
    {
        struct Case {
            const char* name;
            QStringList simOptions;
            QList<int> found;
            int timeoutMs;
        };
        const QList<int> none;
        const std::vector<Case> cases{
            {"bad CRC on every reply", {"--address", "9", "--bad-crc-every", "1"}, none, 5},
            {"noise before every reply", {"--address", "9", "--noise-before", "A55A"}, none, 5},
            {"every reply cut short", {"--address", "9", "--cut-after", "4"}, none, 5},
            {"another function", {"--address", "9", "--other-function-every", "1"}, none, 5},
            {"wrong byte count", {"--address", "9", "--wrong-count-every", "1"}, none, 5},
            {"at 19200, read at 9600", {"--address", "9", "--baud", "19200"}, none, 5},
            {"stray bytes on an idle line",
             {"--address", "9", "--no-reply-every", "1", "--stray", "0A030201", "--stray-interval", "20"},
             none,
             5},
            // A sound reply with random bytes after it: the device is there; the
            // bytes are judged against the next address, and are nobody.
            {"random bytes after every reply", {"--address", "9", "--trailing", "300"}, {9}, 30},
            // Each reply names 10: the address read's is not confirmed (nobody
            // answers at 10), and the sweep's, asking 9, is 10's late answer.
            {"every reply from another device", {"--address", "9", "--other-device-every", "1"}, {10}, 30},
        };
        std::vector<std::unique_ptr<ScanRun>> runs;
        std::vector<std::unique_ptr<QSignalSpy>> finished;
        for (const Case& c : cases) {
            // Each run's COM1 is its own sim while its port opens.
            runs.push_back(std::make_unique<ScanRun>(c.simOptions, QList<int>{9600}, c.timeoutMs));
            ScanRun& run = *runs.back();
            QVERIFY2(run.sim.isRunning(), c.name);
            finished.push_back(std::make_unique<QSignalSpy>(&run.scan, &Scan::Finished));
            QVERIFY2(run.scan.Start(), c.name);
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            QTRY_VERIFY2_WITH_TIMEOUT(finished[i]->size() == 1, c.name, 60000);
            QVERIFY2(runs[i]->scan.Ended() == std::optional(Scan::End::Completed), c.name);
            QList<int> addresses;
            for (const ScanFinding& f : runs[i]->scan.Found()) {
                QVERIFY2(f.judgement.verdict == Verdict::Sound, c.name);
                addresses << f.address;
            }
            QVERIFY2(addresses == c.found, c.name);
        }
    }

    // A device that refuses the read is there: listed once, with its
    // exception, when its confirming read is refused; and that read being no
    // sound one, the rate gets its sweep.
    void exceptionIsListed()
    {
        ScanRun run({"--address", "9", "--exception-every", "1", "--exception-code", "2"}, {9600}, 15);
        QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
        QVERIFY(run.Run());
        QCOMPARE(Lines(run.scan.Found()), QStringList{"9 9600 - exception-02"});
        QCOMPARE(run.listedAtStep, std::vector<std::size_t>{2});
        QCOMPARE(Asked(run.sim), Sweep({framing::kConfigAddress, 9}));
    }

    // The rows of the record, one per device listed: the request that found
    // it, "found" with the CO2 of a sound read (the confirming read's for a
    // device the address read named), "found-exception-NN" without.
    void recordRows_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("a bus, found by the sweep") << QStringList{"--address", "5,6"}
                                                   << QStringList{"05 found 400", "06 found 400"};
        QTest::newRow("one sensor, confirmed") << QStringList{"--address", "42"} << QStringList{"2A found 400"};
        QTest::newRow("a sensor that refuses")
            << QStringList{"--address", "9", "--exception-every", "1", "--exception-code", "2"}
            << QStringList{"09 found-exception-02 "};
    }

    void recordRows()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QStringList, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.csv"));
        QString error;
        std::unique_ptr<CommissioningRecord> record = CommissioningRecord::Open(path, error);
        QVERIFY2(record, qPrintable(error));
        {
            ScanRun run(simOptions, {9600}, 15, record.get());
            QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
            QVERIFY(run.Run());
        }
        record.reset();
        QCOMPARE(FoundRows(path), rows);
        for (const QStringList& row : ReadRecordCsv(path).rows.mid(1)) {
            QCOMPARE(row.value(kKindColumn), QStringLiteral("read"));
            QCOMPARE(row.value(kReplyColumn).left(2), row.value(kRequestColumn).left(2));
        }
    }

    // A cancel ends the scan at once: no request after it, the port closed.
    void cancel()
    {
        ScanRun run({"--address", "200"});
        QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
        QSignalSpy finished(&run.scan, &Scan::Finished);
        QObject::connect(&run.scan, &Scan::Stepped, &run.scan, [&](const Scan::Progress& p) {
            if (p.done == 20)
                run.scan.Cancel();
        });
        QVERIFY(run.scan.Start());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.first().first().value<Scan::End>(), Scan::End::Cancelled);
        QVERIFY(!run.scan.Running());
        QVERIFY(!run.comm.PortOpen());
        QTest::qWait(200);
        QCOMPARE(run.progress.size(), std::size_t(20));
        QVERIFY(run.sim.received().size() <= 20);
    }

    void portThatDoesNotOpen()
    {
        qputenv("CO2TOOL_COM1", "/dev/co2tool-no-such-device");
        SerialControl comm;
        Scan scan(comm);
        QSignalSpy finished(&scan, &Scan::Finished);
        QVERIFY(!scan.Start());
        QVERIFY(!scan.Running());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(comm.ReplyTimeoutMs(), 500);
    }
};

QTEST_GUILESS_MAIN(TestScan)
#include "test_scan.moc"
