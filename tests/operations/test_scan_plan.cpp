// The finder's plan through the line and what each reply tells: the order of
// the steps (the address read, the read that confirms the device it named,
// the addresses), the counts and times left, which replies list a device
// (late answers among them) and the record's outcome for it.
#include "framing/crc16.h"
#include "operations/headless_scan.h"
#include "operations/scan_plan.h"
#include "support/hex_bytes.h"

#include <QTest>

using framing::Judgement;
using framing::RequestKind;
using framing::Verdict;

// Checks the planning half of the scan without a serial port: made-up steps, judgements and reply
// bytes go into the plan's functions and come back compared with results written out by hand. A
// ScanStep is the thread through it all: ScanRequest turns it into a frame, JudgeReply judges what
// came back, NextScanStep picks the following step from that judgement, and FindingOf and
// ListFinding turn the reply into a listed device. The slots share no state, so they can run alone
// or in any order. The metatype declarations let steps and judgements travel through QTest's data
// columns.
Q_DECLARE_METATYPE(ScanStep)
Q_DECLARE_METATYPE(std::optional<ScanStep>)
Q_DECLARE_METATYPE(framing::Judgement)

namespace {

// The bytes with their CRC appended, low byte first.
QByteArray Sealed(const char* hex)
{
    // The CRC is taken before anything is appended, so it covers just the bytes given and never
    // itself.
    QByteArray bytes = Hex(hex);
    const framing::Crc crc =
        framing::Crc16({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
    // HiByte is the field that goes on the wire first. With the two appends swapped, the sealed
    // rows of requests_data would no longer match the frames ScanRequest builds.
    return bytes.append(char(crc.HiByte)).append(char(crc.LoByte));
}

// The length is given outright because a request holds zero bytes, at which a plain C string would
// end. The eight are address, function, two of register, two of count and two of CRC.
QByteArray FrameBytes(const framing::Frame& f) { return QByteArray(reinterpret_cast<const char*>(f.data()), 8); }

// 250, the FA that opens the frames below. Without the confirming flag a step to it is the address
// read; with the flag it is an ordinary register read of a device set to 250.
constexpr int kConfig = framing::kConfigAddress;

// What a reply was judged, reduced to what the plan looks at.
Judgement From(Verdict verdict, int address)
{
    // Fields other than the verdict and the address keep their defaults, so a row that passes
    // shows the plan needs no more than these two. The addresses used run from 0 to 251 and fit
    // the byte they are cast to.
    Judgement judgement{verdict};
    judgement.answeringAddress = std::uint8_t(address);
    return judgement;
}


}  // namespace

// QTest runs a slot once for each row of the _data slot that shares its name; timeLeft and listing
// have no table and run once.
class TestScanPlan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first and last rows expect the same eight bytes and differ in kind alone. The kind must
    // therefore travel with the frame, since JudgeReply is given both and could not tell from the
    // bytes which question was asked.
    void requests_data()
    {
        QTest::addColumn<ScanStep>("step");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("250: the address read")
            << ScanStep{0, kConfig} << int(RequestKind::AddressRead) << Hex("FA 03 00 00 00 01 91 81");
        QTest::newRow("1: register 0")
            << ScanStep{0, 1} << int(RequestKind::RegisterRead) << Sealed("01 03 00 00 00 01");
        QTest::newRow("249: register 0")
            << ScanStep{0, 249} << int(RequestKind::RegisterRead) << Sealed("F9 03 00 00 00 01");
        QTest::newRow("confirming 7: register 0")
            << ScanStep{0, 7, true} << int(RequestKind::RegisterRead) << Sealed("07 03 00 00 00 01");
        // A sensor set to 250 is read where every sensor is.
        QTest::newRow("confirming 250: register 0 of 250")
            << ScanStep{0, kConfig, true} << int(RequestKind::RegisterRead) << Hex("FA 03 00 00 00 01 91 81");
    }

    void requests()
    {
        QFETCH(ScanStep, step);
        QFETCH(int, kind);
        QFETCH(QByteArray, frame);
        // The rate in the row is overwritten, so one row covers both. It is an index into
        // ScanRates, not a baud, and must leave no trace in the frame: address 1 gets the same
        // bytes at index 0 and at index 1.
        for (int rate : {0, 1}) {
            step.rate = rate;
            const SentRequest request = ScanRequest(step);
            QCOMPARE(int(request.kind), kind);
            QCOMPARE(FrameBytes(request.frame), frame);
        }
    }

    // The rates column is how many rates the scan has, so the last rate is index rates - 1: index
    // 1 of two, or index 0 when there is one.
    void nextStep_data()
    {
        QTest::addColumn<ScanStep>("done");
        QTest::addColumn<Judgement>("judgement");
        QTest::addColumn<int>("rates");
        QTest::addColumn<std::optional<ScanStep>>("next");
        // An empty optional is how the plan says the scan is over.
        const std::optional<ScanStep> none;
        // The addresses always start from 1 at the rate just used, whatever device was named
        // before.
        const auto sweep = [](int rate) { return std::optional(ScanStep{rate, 1}); };
        // A new rate opens with the address read, not with address 1. The index is fixed at 1, so
        // this fits only rows that are at rate 0 of two.
        const auto nextRate = std::optional(ScanStep{1, kConfig});
        const Judgement nothing = From(Verdict::NoReply, 0);
        QTest::newRow("250 unanswered: the addresses") << ScanStep{0, kConfig} << nothing << 2 << sweep(0);
        // Address 1 is a valid one, so the verdict alone keeps it from being confirmed. The
        // expected step is {0, 1} without the confirming flag, not {0, 1, true}.
        QTest::newRow("250 spoilt: the addresses") << ScanStep{0, kConfig} << From(Verdict::BadCrc, 1) << 2 << sweep(0);
        QTest::newRow("250 at the last rate unanswered") << ScanStep{1, kConfig} << nothing << 2 << sweep(1);
        QTest::newRow("250 sound from 7: 7 is read")
            << ScanStep{0, kConfig} << From(Verdict::Sound, 7) << 2 << std::optional(ScanStep{0, 7, true});
        // A refusal carries its sender's address as well as a sound reply does, so here it names a
        // device too. On the confirming read below, a refusal is not enough.
        QTest::newRow("250 refused by 7: 7 is read")
            << ScanStep{1, kConfig} << From(Verdict::Exception, 7) << 2 << std::optional(ScanStep{1, 7, true});
        QTest::newRow("250 sound from 249") << ScanStep{0, kConfig} << From(Verdict::Sound, 249) << 2
                                            << std::optional(ScanStep{0, 249, true});
        QTest::newRow("250 sound from 250") << ScanStep{0, kConfig} << From(Verdict::Sound, 250) << 2
                                            << std::optional(ScanStep{0, kConfig, true});
        QTest::newRow("250 sound from 1") << ScanStep{0, kConfig} << From(Verdict::Sound, 1) << 2
                                          << std::optional(ScanStep{0, 1, true});
        // 0 and 251 lie just outside the addresses a device can be confirmed at, 1 to 250, so even
        // a sound reply from them leads to the addresses.
        QTest::newRow("250 names 0: the addresses") << ScanStep{0, kConfig} << From(Verdict::Sound, 0) << 2 << sweep(0);
        QTest::newRow("250 names 251: the addresses")
            << ScanStep{0, kConfig} << From(Verdict::Sound, 251) << 2 << sweep(0);
        // A confirmed device spares the rate its 249 addresses: from {0, 7, true} straight to {1,
        // 250}.
        QTest::newRow("7 confirmed: the next rate") << ScanStep{0, 7, true} << From(Verdict::Sound, 7) << 2 << nextRate;
        QTest::newRow("7 confirmed at the last rate: done")
            << ScanStep{1, 7, true} << From(Verdict::Sound, 7) << 2 << none;
        QTest::newRow("7 confirmed, one rate: done") << ScanStep{0, 7, true} << From(Verdict::Sound, 7) << 1 << none;
        QTest::newRow("250 confirmed") << ScanStep{0, kConfig, true} << From(Verdict::Sound, 250) << 2 << nextRate;
        // The fallback walks from 1 through 249, so 7 is asked once more on the way.
        QTest::newRow("confirming read unanswered: the addresses") << ScanStep{0, 7, true} << nothing << 2 << sweep(0);
        QTest::newRow("confirming read refused: the addresses")
            << ScanStep{1, 7, true} << From(Verdict::Exception, 7) << 2 << sweep(1);
        QTest::newRow("confirming read spoilt: the addresses")
            << ScanStep{0, 7, true} << From(Verdict::BadCrc, 7) << 2 << sweep(0);
        QTest::newRow("confirming read answered by another: the addresses")
            << ScanStep{0, 7, true} << From(Verdict::OtherDevice, 3) << 2 << sweep(0);
        // A sound verdict alone does not confirm: the answering address must also equal the
        // step's. Here 7 answers a read meant for 250.
        QTest::newRow("250 answered by 7 when 250 is read: the addresses")
            << ScanStep{0, kConfig, true} << From(Verdict::Sound, 7) << 2 << sweep(0);
        QTest::newRow("1 to 2") << ScanStep{0, 1} << nothing << 2 << std::optional(ScanStep{0, 2});
        // More than one device may be on the line, so a find must not stop the walk at 5.
        QTest::newRow("a sound reply does not end the addresses")
            << ScanStep{0, 5} << From(Verdict::Sound, 5) << 2 << std::optional(ScanStep{0, 6});
        QTest::newRow("247 to 248") << ScanStep{0, 247} << nothing << 2 << std::optional(ScanStep{0, 248});
        QTest::newRow("248 to 249") << ScanStep{0, 248} << nothing << 2 << std::optional(ScanStep{0, 249});
        // 250 is left out of the addresses because the rate's first step has already read there.
        // After 249 comes {1, 250}, never {0, 250} again.
        QTest::newRow("249: the next rate's 250") << ScanStep{0, 249} << nothing << 2 << nextRate;
        QTest::newRow("249 sound: the next rate's 250 too") << ScanStep{0, 249} << From(Verdict::Sound, 249) << 2
                                                             << nextRate;
        QTest::newRow("249 at the last rate: done") << ScanStep{1, 249} << nothing << 2 << none;
    }

    void nextStep()
    {
        QFETCH(ScanStep, done);
        QFETCH(Judgement, judgement);
        QFETCH(int, rates);
        QFETCH(std::optional<ScanStep>, next);
        QCOMPARE(NextScanStep(done, judgement, rates), next);
    }

    // The whole walk with the address read at each rate naming `named` (0:
    // nobody) and its confirming read sound or not: every step once, in
    // order, and the count left never below what is still walked, exactly
    // that when nothing is left out.
    void walk_data()
    {
        // A row with named 0 must have confirmed false, because walk expects the addresses to be
        // left out wherever confirmed is true.
        QTest::addColumn<int>("named");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("steps");
        QTest::newRow("nobody named: 2 x (1 + 249)") << 0 << false << 500;
        QTest::newRow("7 named and confirmed: 2 x 2") << 7 << true << 4;
        QTest::newRow("7 named, not confirmed: 2 x (2 + 249), the most") << 7 << false << 502;
    }

    void walk()
    {
        QFETCH(int, named);
        QFETCH(bool, confirmed);
        QFETCH(int, steps);
        const int rates = int(ScanRates().size());
        // The step counts in the rows and the loops over {0, 1} hold for two rates only; a rate
        // added to ScanRates stops the test here rather than in a confusing mismatch further down.
        QCOMPARE(rates, 2);
        // Before any reply the count must assume the worst, 2 x (1 + 1 + 249) = 502, even if the
        // walk turns out to take 4.
        QCOMPARE(ScanStepsLeft(kFirstScanStep, rates), 502);
        std::vector<ScanStep> walked;
        // The loop has no step expression: its body replaces step with the plan's answer, and an
        // empty one ends it.
        for (std::optional<ScanStep> step = kFirstScanStep; step;) {
            walked.push_back(*step);
            Judgement judgement = From(Verdict::NoReply, 0);
            if (step->address == kConfig && named)
                judgement = From(Verdict::Sound, named);
            // This comes second so that it overrides the branch above: a confirming read of 250
            // would match both, and the confirmed column must decide it.
            if (step->confirming)
                judgement = From(confirmed ? Verdict::Sound : Verdict::NoReply, step->address);
            step = NextScanStep(*step, judgement, rates);
        }
        QCOMPARE(int(walked.size()), steps);
        for (std::size_t i = 0; i < walked.size(); ++i) {
            const int left = ScanStepsLeft(walked[i], rates);
            // walked.size() - i counts step i itself, as ScanStepsLeft does. With nobody named,
            // step 0 has 500 still to walk and the count says 502, which is allowed; a count that
            // is too small is not.
            QVERIFY(left >= int(walked.size() - i));
            if (steps == 502)
                QCOMPARE(left, int(walked.size() - i));
        }
        // The expected walk is built from plain loops, without NextScanStep, so an error in the
        // plan cannot hide in both. For 7 confirmed it is {0, 250}, {0, 7, true}, {1, 250}, {1, 7,
        // true}.
        std::vector<ScanStep> rate;
        for (int r : {0, 1}) {
            rate.push_back({r, kConfig});
            if (named)
                rate.push_back({r, named, true});
            if (!confirmed)
                for (int a = 1; a <= 249; ++a)
                    rate.push_back({r, a});
        }
        QCOMPARE(walked, rate);
    }

    // Request, 3.5 characters, timeout: 11.5 characters of 10 bits and the
    // timeout a step; 251 steps a rate at most.
    void timeLeft()
    {
        // The request is 8 characters and the pause 3.5. 10000.0 is 10 bits times 1000 ms, so at
        // 9600 baud the line takes about 11.98 ms and the step 41.98 ms with a timeout of 30.
        QCOMPARE(ScanStepMs(9600, 30), 11.5 * 10000.0 / 9600 + 30);
        QCOMPARE(ScanStepMs(19200, 30), 11.5 * 10000.0 / 19200 + 30);
        QCOMPARE(ScanStepMs(9600, 100), 11.5 * 10000.0 / 9600 + 100);
        const QList<int> rates = ScanRates();
        const double at9600 = ScanStepMs(9600, 30);
        const double at19200 = ScanStepMs(19200, 30);
        // Steps cost less at the faster rate, so the time is summed rate by rate rather than as a
        // count times one duration. 251 is the address read, its confirming read and 249
        // addresses.
        QCOMPARE(ScanMsLeft(kFirstScanStep, rates, 30), 251 * at9600 + 251 * at19200);
        // The step passed in counts as still to be done: the confirming read plus 249 addresses
        // makes 250.
        QCOMPARE(ScanMsLeft({0, 7, true}, rates, 30), 250 * at9600 + 251 * at19200);
        QCOMPARE(ScanMsLeft({0, 1}, rates, 30), 249 * at9600 + 251 * at19200);
        QCOMPARE(ScanMsLeft({1, kConfig}, rates, 30), 251 * at19200);
        QCOMPARE(ScanMsLeft({1, 249}, rates, 30), at19200);
    }

    // Each finding as --scan prints it (address, baud, CO2, verdict) and its
    // outcome in the record; empty for none.
    void findings_data()
    {
        // The replies read as address, function, byte count, value and CRC: 01 90 is 400 ppm and
        // 04 D2 is 1234. An exception sets the top bit of the function, 03 to 83, and a code
        // follows.
        QTest::addColumn<ScanStep>("step");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("finding");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("late");
        const QString none;
        const ScanStep at3{0, 3};
        // The address read names a device; it is listed once its own read confirms it.
        QTest::newRow("250: device 7 answers") << ScanStep{0, kConfig} << Sealed("07 03 02 01 90") << none << none
                                               << false;
        QTest::newRow("250: device 5 refuses") << ScanStep{0, kConfig} << Sealed("05 83 04") << none << none << false;
        // The first byte is what 3 and 117 share bit for bit, 0x03 & 0x75 = 0x01, an address
        // neither device has. Listing straight from the address read could report such a device.
        QTest::newRow("250: the clash of 3 and 117") << ScanStep{0, kConfig} << Hex("01 03 02 01 90 00 30") << none
                                                     << none << false;
        QTest::newRow("7 confirmed with 400 ppm")
            << ScanStep{0, 7, true} << Sealed("07 03 02 01 90") << "7 9600 400 ok" << "found" << false;
        QTest::newRow("250 confirmed: a sensor set to 250")
            << ScanStep{0, kConfig, true} << Sealed("FA 03 02 01 90") << "250 9600 400 ok" << "found" << false;
        QTest::newRow("3 answers 1234 ppm") << at3 << Sealed("03 03 02 04 D2") << "3 9600 1234 ok" << "found" << false;
        QTest::newRow("249 answers") << ScanStep{0, 249} << Sealed("F9 03 02 01 90") << "249 9600 400 ok" << "found"
                                     << false;
        // A device that refuses is still there, so it is listed with a dash for the reading and
        // its code in two hex digits.
        QTest::newRow("3 refuses the read")
            << at3 << Sealed("03 83 02") << "3 9600 - exception-02" << "found-exception-02" << false;
        // A whole frame of another device: its answer to its own read, come late.
        QTest::newRow("7's late answer while 8 is asked")
            << ScanStep{0, 8} << Sealed("07 03 02 01 90") << "7 9600 400 ok" << "found" << true;
        QTest::newRow("7's late exception while 8 is asked")
            << ScanStep{0, 8} << Sealed("07 83 04") << "7 9600 - exception-04" << "found-exception-04" << true;
        // The read of 7 has failed here, yet 3 is listed: who is found depends on the frame's
        // address, not on the step's.
        QTest::newRow("3's late answer while 7 is confirmed")
            << ScanStep{0, 7, true} << Sealed("03 03 02 01 90") << "3 9600 400 ok" << "found" << true;
        QTest::newRow("250's late answer while 1 is asked")
            << ScanStep{0, 1} << Sealed("FA 03 02 01 90") << "250 9600 400 ok" << "found" << true;
        // The late rows from here on each spoil one thing: the address, the function, the count,
        // the start or the CRC. One such fault is enough for a frame to be ignored.
        QTest::newRow("a late frame from 0, the broadcast") << at3 << Sealed("00 03 02 01 90") << none << none << false;
        QTest::newRow("a late frame from 251") << at3 << Sealed("FB 03 02 01 90") << none << none << false;
        QTest::newRow("a late frame of another function") << at3 << Sealed("04 04 02 01 90") << none << none << false;
        QTest::newRow("a late frame with the wrong count") << at3 << Sealed("04 03 03 01 90") << none << none << false;
        QTest::newRow("a late frame with noise before it")
            << at3 << Hex("A5") + Sealed("04 03 02 01 90") << none << none << false;
        // Written with Hex because Sealed would give it a matching CRC.
        QTest::newRow("a late frame with a bad CRC") << at3 << Hex("04 03 02 01 90 00 00") << none << none << false;
        QTest::newRow("nothing") << at3 << QByteArray() << none << none << false;
        QTest::newRow("bad CRC") << at3 << Hex("03 03 02 01 90 00 00") << none << none << false;
        QTest::newRow("cut short") << at3 << Hex("03 03 02 01") << none << none << false;
        QTest::newRow("other function") << at3 << Sealed("03 04 02 01 90") << none << none << false;
        QTest::newRow("wrong count") << at3 << Sealed("03 03 03 01 90") << none << none << false;
        QTest::newRow("noise before a reply") << at3 << Hex("A5") + Sealed("03 03 02 01 90") << none << none << false;
        QTest::newRow("garbage") << at3 << Hex("F8 80 F8 00 78 F8 80 80 00 FE") << none << none << false;
    }

    // Follows a reply the way the finder does: request, judgement, finding. The baud is passed to
    // FindingOf separately and is 9600 throughout, since all rows use rate index 0.
    void findings()
    {
        QFETCH(ScanStep, step);
        QFETCH(QByteArray, reply);
        QFETCH(QString, finding);
        QFETCH(QString, outcome);
        QFETCH(bool, late);
        const SentRequest request = ScanRequest(step);
        const Judgement judgement = framing::JudgeReply(request.kind, request.frame, reply);
        const std::optional<ScanFinding> found = FindingOf(step, 9600, reply, judgement);
        QCOMPARE(found ? FindingLine(*found) : QString(), finding);
        QCOMPARE(found ? FoundOutcome(*found) : QString(), outcome);
        // The short circuit makes a missing finding count as not late, so rows without one must
        // say false.
        QCOMPARE(found && found->late, late);
        if (!found)
            return;
        // Judged as the reply to the device's own read: the same as its judgement when it was asked.
        const SentRequest own = ScanRequest({0, found->address, true});
        // For 7's late answer while 8 is asked, the finding must hold the judgement against 7's
        // request, not 8's. The confirming flag in own matters for 250, which would otherwise get
        // the address read.
        QCOMPARE(found->judgement, framing::JudgeReply(own.kind, own.frame, reply));
        if (!late)
            QCOMPARE(found->judgement, judgement);
    }

    // A device is known by its address and baud together, and ListFinding returns whether the list
    // changed. The calls build on one another, so their order matters.
    void listing()
    {
        // The reading is left empty, as an exception brings none.
        const ScanFinding exception{5, 9600, {}, {Verdict::Exception, 4}};
        const ScanFinding sound{5, 9600, 400, {Verdict::Sound}};
        const ScanFinding otherRate{5, 19200, 400, {Verdict::Sound}};
        const ScanFinding otherAddress{6, 9600, 410, {Verdict::Sound}};
        std::vector<ScanFinding> found;
        QVERIFY(ListFinding(found, exception));
        QVERIFY(!ListFinding(found, exception));
        QVERIFY(ListFinding(found, sound));  // the sound reply replaces the exception
        QVERIFY(!ListFinding(found, exception));
        // A different reading, 401 after 400, does not count as news; the list tells who is there
        // and does not follow the value.
        QVERIFY(!ListFinding(found, ScanFinding{5, 9600, 401, {Verdict::Sound}}));  // the first sound one stays
        QVERIFY(!ListFinding(found, ScanFinding{5, 9600, 400, {Verdict::Sound}, true}));  // and a late one too
        QVERIFY(ListFinding(found, otherRate));
        QVERIFY(ListFinding(found, otherAddress));
        // Eight calls leave three entries. The exception is gone, replaced rather than kept beside
        // the sound reply.
        QCOMPARE(found, (std::vector<ScanFinding>{sound, otherRate, otherAddress}));
    }
};

// Runs with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(TestScanPlan)
#include "test_scan_plan.moc"
