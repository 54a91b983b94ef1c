// The finder's scan against co2sim through a pseudo-terminal: the devices of
// a bus found at their rate, a single sensor found by the address read
// alone, replies that show no device (noise, bad CRCs, clashes, the wrong
// speed), exception replies listed as devices, the record's "found" rows, and
// a cancel.
#include "operations/commissioning_record.h"
#include "operations/headless_scan.h"
#include "operations/scan.h"
#include "record_csv.h"
#include "serial/serial_control.h"
#include "support/sim_process.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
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

QList<int> Sweep()
{
    QList<int> addresses{framing::kConfigAddress};
    for (int a = kScanFirstAddress; a <= kScanLastAddress; ++a)
        addresses << a;
    return addresses;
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
        QCOMPARE(run.listedAtStep, (std::vector<std::size_t>{248 + 1 + 3, 248 + 1 + 117}));
        QCOMPARE(run.progress.size(), std::size_t(496));
        QCOMPARE(run.progress.back().done, 496);
        QCOMPARE(run.progress.back().total, 496);
        QCOMPARE(run.progress.back().baud, 19200);
        QCOMPARE(run.progress.back().address, 247);
        QVERIFY(!run.comm.PortOpen());
        QCOMPARE(run.comm.ReplyTimeoutMs(), 500);  // the control's own again
    }

    // One sensor answers the address read: that rate's addresses are left out.
    void singleSensorByTheAddressRead()
    {
        ScanRun run({"--address", "42"});
        QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
        QVERIFY(run.Run());
        QCOMPARE(Lines(run.scan.Found()), QStringList{"42 9600 400 ok"});
        QCOMPARE(run.listedAtStep, std::vector<std::size_t>{1});
        QCOMPARE(run.progress.front().total, 496);
        QCOMPARE(run.progress[1].total, 1 + 248);  // the 9600 addresses left out
        QCOMPARE(Asked(run.sim), QList<int>{framing::kConfigAddress} + Sweep());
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
            // The address read takes byte 0 for the device's address, whatever it says.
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

    // A device that refuses the read is there: listed once, with its exception.
    void exceptionIsListed()
    {
        ScanRun run({"--address", "9", "--exception-every", "1", "--exception-code", "2"}, {9600}, 15);
        QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
        QVERIFY(run.Run());
        QCOMPARE(Lines(run.scan.Found()), QStringList{"9 9600 - exception-02"});
        QCOMPARE(Asked(run.sim), Sweep());  // an exception is not a sound answer to 250
    }

    // The rows of the record: one "found" per device listed.
    void recordRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.csv"));
        QString error;
        std::unique_ptr<CommissioningRecord> record = CommissioningRecord::Open(path, error);
        QVERIFY2(record, qPrintable(error));
        {
            ScanRun run({"--address", "5,6"}, {9600}, 15, record.get());
            QVERIFY2(run.sim.isRunning(), qPrintable(run.sim.errorText()));
            QVERIFY(run.Run());
            QCOMPARE(run.scan.Found().size(), std::size_t(2));
        }
        record.reset();
        const RecordCsv csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        QCOMPARE(csv.rows.size(), 1 + 2);
        QCOMPARE(csv.rows[0], kRecordColumns);
        for (int i = 1; i <= 2; ++i) {
            const QStringList& row = csv.rows[i];
            QCOMPARE(row.value(kOutcomeColumn), QStringLiteral("found"));
            QCOMPARE(row.value(kKindColumn), QStringLiteral("read"));
            QCOMPARE(row.value(kRequestColumn).left(2), i == 1 ? QStringLiteral("05") : QStringLiteral("06"));
            QCOMPARE(row.value(kReplyColumn).left(2), row.value(kRequestColumn).left(2));
            QCOMPARE(row.value(kFirstValue), QStringLiteral("400"));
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
