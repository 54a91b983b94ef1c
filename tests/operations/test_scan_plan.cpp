// The finder's plan through the line and what each reply tells: the order of
// the steps, the counts and times left, and which replies list a device.
#include "framing/crc16.h"
#include "operations/headless_scan.h"
#include "operations/scan_plan.h"
#include "support/hex_bytes.h"

#include <QTest>

using framing::Judgement;
using framing::RequestKind;
using framing::Verdict;

Q_DECLARE_METATYPE(ScanStep)
Q_DECLARE_METATYPE(std::optional<ScanStep>)

namespace {

// The bytes with their CRC appended, low byte first.
QByteArray Sealed(const char* hex)
{
    QByteArray bytes = Hex(hex);
    const framing::Crc crc =
        framing::Crc16({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
    return bytes.append(char(crc.HiByte)).append(char(crc.LoByte));
}

QByteArray FrameBytes(const framing::Frame& f) { return QByteArray(reinterpret_cast<const char*>(f.data()), 8); }

constexpr int kConfig = framing::kConfigAddress;

}  // namespace

class TestScanPlan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("250: the address read")
            << kConfig << int(RequestKind::AddressRead) << Hex("FA 03 00 00 00 01 91 81");
        QTest::newRow("1: register 0") << 1 << int(RequestKind::RegisterRead) << Sealed("01 03 00 00 00 01");
        QTest::newRow("247: register 0") << 247 << int(RequestKind::RegisterRead) << Sealed("F7 03 00 00 00 01");
    }

    void requests()
    {
        QFETCH(int, address);
        QFETCH(int, kind);
        QFETCH(QByteArray, frame);
        for (int rate : {0, 1}) {
            const SentRequest request = ScanRequest({rate, address});
            QCOMPARE(int(request.kind), kind);
            QCOMPARE(FrameBytes(request.frame), frame);
        }
    }

    void nextStep_data()
    {
        QTest::addColumn<ScanStep>("done");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("rates");
        QTest::addColumn<std::optional<ScanStep>>("next");
        const std::optional<ScanStep> none;
        QTest::newRow("250 unanswered: the addresses")
            << ScanStep{0, kConfig} << false << 2 << std::optional(ScanStep{0, 1});
        QTest::newRow("250 sound: the next rate")
            << ScanStep{0, kConfig} << true << 2 << std::optional(ScanStep{1, kConfig});
        QTest::newRow("250 sound at the last rate: done") << ScanStep{1, kConfig} << true << 2 << none;
        QTest::newRow("250 sound, one rate: done") << ScanStep{0, kConfig} << true << 1 << none;
        QTest::newRow("250 unanswered at the last rate")
            << ScanStep{1, kConfig} << false << 2 << std::optional(ScanStep{1, 1});
        QTest::newRow("1 to 2") << ScanStep{0, 1} << false << 2 << std::optional(ScanStep{0, 2});
        QTest::newRow("a sound reply does not end the addresses")
            << ScanStep{0, 5} << true << 2 << std::optional(ScanStep{0, 6});
        QTest::newRow("246 to 247") << ScanStep{0, 246} << false << 2 << std::optional(ScanStep{0, 247});
        QTest::newRow("247: the next rate's 250")
            << ScanStep{0, 247} << false << 2 << std::optional(ScanStep{1, kConfig});
        QTest::newRow("247 sound: the next rate's 250 too")
            << ScanStep{0, 247} << true << 2 << std::optional(ScanStep{1, kConfig});
        QTest::newRow("247 at the last rate: done") << ScanStep{1, 247} << false << 2 << none;
    }

    void nextStep()
    {
        QFETCH(ScanStep, done);
        QFETCH(bool, sound);
        QFETCH(int, rates);
        QFETCH(std::optional<ScanStep>, next);
        QCOMPARE(NextScanStep(done, sound, rates), next);
    }

    // The whole walk: every step once, in order, and the count left falls by
    // one a step down to one at the last.
    void walk_data()
    {
        QTest::addColumn<bool>("soundAtFirst250");
        QTest::addColumn<int>("steps");
        QTest::newRow("no sound reply: 2 x (1 + 247)") << false << 496;
        QTest::newRow("a sound reply to the first 250") << true << 1 + 1 + 247;
    }

    void walk()
    {
        QFETCH(bool, soundAtFirst250);
        QFETCH(int, steps);
        const int rates = int(ScanRates().size());
        QCOMPARE(rates, 2);
        QCOMPARE(ScanStepsLeft(kFirstScanStep, rates), 496);
        std::optional<ScanStep> step = kFirstScanStep;
        QList<int> addresses;
        int walked = 0;
        while (step) {
            ++walked;
            const int left = ScanStepsLeft(*step, rates);
            const bool sound = soundAtFirst250 && *step == kFirstScanStep;
            if (!sound)
                addresses << step->address;
            step = NextScanStep(*step, sound, rates);
            if (step && !(soundAtFirst250 && walked == 1))
                QCOMPARE(ScanStepsLeft(*step, rates), left - 1);
            if (!step)
                QCOMPARE(left, 1);
        }
        QCOMPARE(walked, steps);
        QList<int> sweep{kConfig};
        for (int a = 1; a <= 247; ++a)
            sweep << a;
        QCOMPARE(addresses, soundAtFirst250 ? sweep : sweep + sweep);
    }

    // Request, 3.5 characters, timeout: 11.5 characters of 10 bits and the timeout.
    void timeLeft()
    {
        QCOMPARE(ScanStepMs(9600, 30), 11.5 * 10000.0 / 9600 + 30);
        QCOMPARE(ScanStepMs(19200, 30), 11.5 * 10000.0 / 19200 + 30);
        QCOMPARE(ScanStepMs(9600, 100), 11.5 * 10000.0 / 9600 + 100);
        const QList<int> rates = ScanRates();
        const double all = 248 * ScanStepMs(9600, 30) + 248 * ScanStepMs(19200, 30);
        QCOMPARE(ScanMsLeft(kFirstScanStep, rates, 30), all);
        QCOMPARE(ScanMsLeft({0, 1}, rates, 30), all - ScanStepMs(9600, 30));
        QCOMPARE(ScanMsLeft({1, kConfig}, rates, 30), 248 * ScanStepMs(19200, 30));
        QCOMPARE(ScanMsLeft({1, 247}, rates, 30), ScanStepMs(19200, 30));
    }

    // Each finding as --scan prints it (address, baud, CO2, verdict); empty for none.
    void findings_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("finding");
        const QString none;
        QTest::newRow("250: device 7 answers") << kConfig << Sealed("07 03 02 01 90") << "7 9600 400 ok";
        QTest::newRow("250: the clash of 3 and 117") << kConfig << Hex("01 03 02 01 90 00 30") << none;
        QTest::newRow("250: an exception names its device") << kConfig << Sealed("05 83 04") << "5 9600 - exception-04";
        QTest::newRow("3 answers 1234 ppm") << 3 << Sealed("03 03 02 04 D2") << "3 9600 1234 ok";
        QTest::newRow("3 refuses the read") << 3 << Sealed("03 83 02") << "3 9600 - exception-02";
        QTest::newRow("nothing") << 3 << QByteArray() << none;
        QTest::newRow("bad CRC") << 3 << Hex("03 03 02 01 90 00 00") << none;
        QTest::newRow("cut short") << 3 << Hex("03 03 02 01") << none;
        QTest::newRow("another device's frame") << 3 << Sealed("04 03 02 01 90") << none;
        QTest::newRow("another device's exception") << 3 << Sealed("04 83 02") << none;
        QTest::newRow("other function") << 3 << Sealed("03 04 02 01 90") << none;
        QTest::newRow("wrong count") << 3 << Sealed("03 03 03 01 90") << none;
        QTest::newRow("noise before a reply") << 3 << Hex("A5") + Sealed("03 03 02 01 90") << none;
        QTest::newRow("garbage") << 3 << Hex("F8 80 F8 00 78 F8 80 80 00 FE") << none;
    }

    void findings()
    {
        QFETCH(int, address);
        QFETCH(QByteArray, reply);
        QFETCH(QString, finding);
        const ScanStep step{0, address};
        const SentRequest request = ScanRequest(step);
        const Judgement judgement = framing::JudgeReply(request.kind, request.frame, reply);
        const std::optional<ScanFinding> found = FindingOf(step, 9600, reply, judgement);
        QCOMPARE(found ? FindingLine(*found) : QString(), finding);
        if (found)
            QCOMPARE(found->judgement, judgement);
    }

    void listing()
    {
        const ScanFinding exception{5, 9600, {}, {Verdict::Exception, 4}};
        const ScanFinding sound{5, 9600, 400, {Verdict::Sound}};
        const ScanFinding otherRate{5, 19200, 400, {Verdict::Sound}};
        const ScanFinding otherAddress{6, 9600, 410, {Verdict::Sound}};
        std::vector<ScanFinding> found;
        QVERIFY(ListFinding(found, exception));
        QVERIFY(!ListFinding(found, exception));
        QVERIFY(ListFinding(found, sound));  // the sound reply replaces the exception
        QVERIFY(!ListFinding(found, exception));
        QVERIFY(!ListFinding(found, ScanFinding{5, 9600, 401, {Verdict::Sound}}));  // the first sound one stays
        QVERIFY(ListFinding(found, otherRate));
        QVERIFY(ListFinding(found, otherAddress));
        QCOMPARE(found, (std::vector<ScanFinding>{sound, otherRate, otherAddress}));
    }
};

QTEST_GUILESS_MAIN(TestScanPlan)
#include "test_scan_plan.moc"
