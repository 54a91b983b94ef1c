// co2sim over its pseudo-terminal: the replies a sensor gives, and each fault
// the sim can inject.
#include "pty_line.h"
#include "support/sim_process.h"

#include "framing/crc16.h"
#include "framing/reply_judgement.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "01 03 00 02 00 01 crc": hex bytes, "crc" appends the CRC of what precedes
// it, "??" is any byte (a wildcard in expected replies, 00 in requests).
struct Pattern {
    // Same length as wildcard: Parse() appends to both together and Matches() reads both at one
    // index.
    QByteArray bytes;
    QByteArray wildcard;  // 1 where any byte matches
};

// Works through the tokens from left to right, so "crc" covers the pattern from its very first
// byte. In a reply with noise in front it would cover the noise too, which is why the
// --noise-before rows spell their CRC bytes out.
Pattern Parse(const QString& text)
{
    Pattern p;
    for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token == QLatin1String("crc")) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(p.bytes.constData());
            const framing::Crc crc = framing::Crc16({data, size_t(p.bytes.size())});
            // HiByte goes on the line first: 01 03 00 00 00 08 is followed by 44 0C.
            p.bytes.append(char(crc.HiByte)).append(char(crc.LoByte));
            p.wildcard.append(2, 0);
        } else {
            p.bytes.append(token == QLatin1String("??") ? char(0) : char(token.toUInt(nullptr, 16)));
            p.wildcard.append(token == QLatin1String("??") ? 1 : 0);
        }
    }
    return p;
}

// The length is compared first, so a wildcard still needs a byte to be there, and a reply that
// read() gave up on halfway does not match.
bool Matches(const Pattern& expected, const QByteArray& got)
{
    if (got.size() != expected.bytes.size())
        return false;
    for (qsizetype i = 0; i < got.size(); ++i)
        if (!expected.wildcard[i] && got[i] != expected.bytes[i])
            return false;
    return true;
}

// Reads eight registers from 0 at address 1. The reply has 21 bytes: address, function and count
// (10 hex is 16), 16 data bytes and two CRC bytes. The tests that read 21 bytes rely on this.
const char* kDefaultRead = "01 03 00 00 00 08 44 0C";
const char* kDefaultReply = "01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB";
const char* kDefaultData = "01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00";  // registers 0-7 in kDefaultReply

}  // namespace

// Each test, and each data row, starts a sim of its own, so register writes, address changes and
// fault counters do not carry over from one to the next.
class TestCo2Sim : public QObject {
    Q_OBJECT

private slots:
    void exchange_data();
    void exchange();
    void pacing_data();
    void pacing();
    void frameWithAGapIsDiscarded();
    void busCollision();
    void lateSensorOnABus();
    void baudEnforced_data();
    void baudEnforced();
    void strayBytes();
    void flood_data();
    void flood();
    void drift();
    void linkFollowsTheSim();
    void survivesThePortClosing();
    void killedSimHangsUpTheLine();
};

// Each step is "request > reply"; a reply of "-" means the sim must stay silent.
void TestCo2Sim::exchange_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("steps");
    const QString rd = QString::fromLatin1(kDefaultRead);
    const QString data = QString::fromLatin1(kDefaultData);
    const QString read = rd + " > " + kDefaultReply;

    QTest::newRow("default read") << QStringList{} << QStringList{read};
    // FA is 250, the address a sensor answers whatever its own is. The reply to a read names the
    // own address, here 01, and so tells the caller what it is.
    QTest::newRow("address read at 250 names the own address")
        << QStringList{} << QStringList{"FA 03 00 00 00 01 91 81 > 01 03 02 01 90 crc"};
    QTest::newRow("address read with another own address")
        << QStringList{"--address", "7"} << QStringList{"FA 03 00 00 00 01 91 81 > 07 03 02 01 90 crc"};
    // Three registers from register 2 give a count of 06 and the data bytes 27 10, FF 9C and 07 D0
    // of the default block.
    QTest::newRow("part of the block") << QStringList{}
                                       << QStringList{"01 03 00 02 00 03 crc > 01 03 06 27 10 FF 9C 07 D0 15 F7"};
    // A write to 0A00 shows up in read register 2. The second write puts the default 27 10 back,
    // so a changed value is seen to be replaced in its turn.
    QTest::newRow("parameter write echoes and reads back")
        << QStringList{}
        << QStringList{"FA 06 0A 00 30 39 crc > FA 06 0A 00 30 39 crc", "01 03 00 02 00 01 crc > 01 03 02 30 39 crc",
                       "FA 06 0A 00 27 10 85 A5 > FA 06 0A 00 27 10 85 A5",
                       "01 03 00 02 00 01 crc > 01 03 02 27 10 crc"};
    // The parameter registers go in steps of two from 0A00 to read registers 2 to 7: 0A06 lands in
    // 2 + 6 / 2 = 5. 0A00 is not written here, so register 2 keeps 27 10 in the closing read. One
    // write goes to address 01 to show that the own address works as well as 250.
    QTest::newRow("every parameter register lands in its read register")
        << QStringList{}
        << QStringList{"FA 06 0A 02 FF 38 crc > FA 06 0A 02 FF 38 crc",
                       "01 06 0A 04 0F A0 crc > 01 06 0A 04 0F A0 crc",
                       "FA 06 0A 06 01 F4 crc > FA 06 0A 06 01 F4 crc",
                       "FA 06 0A 08 00 0A crc > FA 06 0A 08 00 0A crc",
                       "FA 06 0A 0A 00 0B crc > FA 06 0A 0A 00 0B crc",
                       "01 03 00 00 00 08 crc > 01 03 10 01 90 00 00 27 10 FF 38 0F A0 01 F4 00 0A 00 0B crc"};
    // The echo still carries the old address 01; the change counts from the next request on. After
    // it 01 is silent, 02 answers, and a read at 250 names 02.
    QTest::newRow("address change: old address silent, new one answers")
        << QStringList{}
        << QStringList{"01 06 0B 00 00 02 0A 2F > 01 06 0B 00 00 02 0A 2F", QString::fromLatin1(kDefaultRead) + " > -",
                       "02 03 00 00 00 01 crc > 02 03 02 01 90 crc", "FA 03 00 00 00 01 91 81 > 02 03 02 01 90 crc"};
    // 250 itself is accepted as an own address, so a read at 250 is then answered under FA.
    QTest::newRow("address change through 250")
        << QStringList{}
        << QStringList{"FA 06 0B 00 00 FA crc > FA 06 0B 00 00 FA crc", "FA 03 00 00 00 01 91 81 > FA 03 02 01 90 crc"};
    // Address 00 gets no echo, so the only proof that the write was carried out is the read-back:
    // 0A06 lands in register 5.
    QTest::newRow("broadcast write is carried out unanswered")
        << QStringList{} << QStringList{"00 06 0A 06 00 64 crc > -", "01 03 00 05 00 01 crc > 01 03 02 00 64 crc"};
    // The last register of the request decides: one register from 8 and nine from 0 both end at
    // register 8, and both get exception 02.
    QTest::newRow("read beyond register 7")
        << QStringList{}
        << QStringList{"01 03 00 08 00 01 crc > 01 83 02 C0 F1", "01 03 00 00 00 09 crc > 01 83 02 C0 F1"};
    // 126 registers from 0 would also run past register 7, yet the answer is 03 and not 02, so the
    // count is judged before the register range.
    QTest::newRow("read count 0 and 126")
        << QStringList{}
        << QStringList{"01 03 00 00 00 00 crc > 01 83 03 01 31", "01 03 00 00 00 7E crc > 01 83 03 01 31"};
    // A read exception names the own address like a read reply. A refused write names the address
    // it was sent to, as the FA 86 02 of the next row shows.
    QTest::newRow("read exception at 250 names the own address")
        << QStringList{} << QStringList{"FA 03 00 08 00 01 crc > 01 83 02 C0 F1"};
    // The four misses are an odd register between two parameters, the one after the last
    // parameter, a register that can be read but not written, and the one two past the address
    // register.
    QTest::newRow("write to unknown registers")
        << QStringList{}
        << QStringList{"01 06 0A 01 00 01 crc > 01 86 02 crc", "FA 06 0A 0C 00 01 crc > FA 86 02 crc",
                       "01 06 00 00 00 01 crc > 01 86 02 crc", "01 06 0B 02 00 01 crc > 01 86 02 crc"};
    // 0 and 251 lie just outside the range. 0101 is 257, whose low byte alone would pass as
    // address 1, so the check has to take in both bytes. The closing read shows that the address
    // is still 1.
    QTest::newRow("address out of range")
        << QStringList{}
        << QStringList{"01 06 0B 00 00 00 crc > 01 86 03 crc", "01 06 0B 00 00 FB crc > 01 86 03 crc",
                       "01 06 0B 00 01 01 crc > 01 86 03 crc",
                       QString::fromLatin1(kDefaultRead) + " > " + kDefaultReply};
    // The exception reply repeats the function with 80 hex added: 04 gives 84, 10 gives 90, 2B
    // gives AB. The requests are 8, 11 and 7 bytes long, so the sim cannot count on eight bytes to
    // a frame.
    QTest::newRow("unknown functions") << QStringList{}
                                       << QStringList{"01 04 00 00 00 01 crc > 01 84 01 crc",
                                                      "01 10 0A 00 00 01 02 00 01 crc > 01 90 01 crc",
                                                      "01 2B 0E 01 00 crc > 01 AB 01 crc"};
    // The sim judges a burst as a whole: a stray 55 in front spoils a good request, which is not
    // searched for inside the burst. The closing read shows that none of the bad frames leaves
    // anything behind that upsets the next one.
    QTest::newRow("bad CRC, other address, garbage: no reply")
        << QStringList{}
        << QStringList{"01 03 00 00 00 08 44 0D > -",
                       "02 03 00 00 00 08 crc > -",
                       "55 > -",
                       QString::fromLatin1("55 ") + kDefaultRead + " > -",
                       "01 03 00 00 00 08 44 > -",
                       read};
    // The second reply has its last byte inverted, EB to 14, and the third is right again.
    QTest::newRow("--bad-crc-every 2") << QStringList{"--bad-crc-every", "2"}
                                       << QStringList{
                                              read,
                                              QString::fromLatin1(kDefaultRead)
                                                  + " > 01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 14",
                                              read};
    QTest::newRow("--no-reply-every 2") << QStringList{"--no-reply-every", "2"}
                                        << QStringList{read, QString::fromLatin1(kDefaultRead) + " > -", read};
    // Odd requests are answered, even ones fail; the read-backs show that no failed write was carried out.
    QTest::newRow("--exception-every 2 on each kind of request")
        << QStringList{"--exception-every", "2"}
        << QStringList{read,
                       "FA 06 0A 00 00 01 crc > FA 86 04 crc",
                       "01 03 00 02 00 01 crc > 01 03 02 27 10 crc",
                       "01 06 0B 00 00 05 crc > 01 86 04 crc",
                       "05 03 00 00 00 01 crc > -",
                       "FA 03 00 00 00 01 91 81 > 01 03 02 01 90 crc",
                       "FA 03 00 00 00 01 91 81 > 01 83 04 crc",
                       "00 06 0A 02 30 39 crc > -",
                       "00 06 0A 04 30 39 crc > -",
                       "01 03 00 02 00 03 crc > 01 03 06 27 10 30 39 07 D0 crc"};
    // Address 05 stays silent and 01 still answers, so the refused change left the address alone;
    // the attempt through 250 is checked the same way with 06. The refused write at 250 comes back
    // under FA, the refused read under 01.
    QTest::newRow("--exception-every 1: an address change is not carried out")
        << QStringList{"--exception-every", "1"} << QStringList{"01 06 0B 00 00 05 crc > 01 86 04 crc",
                                                                "05 03 00 00 00 01 crc > -",
                                                                "01 03 00 00 00 01 crc > 01 83 04 crc",
                                                                "FA 06 0B 00 00 06 crc > FA 86 04 crc",
                                                                "06 03 00 00 00 01 crc > -",
                                                                "FA 03 00 00 00 01 91 81 > 01 83 04 crc"};
    QTest::newRow("--exception-every 1 --exception-code 6")
        << QStringList{"--exception-every", "1", "--exception-code", "6"}
        << QStringList{QString::fromLatin1(kDefaultRead) + " > 01 83 06 crc"};
    // The extra bytes follow the CRC and their values are not fixed, hence the wildcards; their
    // number is.
    QTest::newRow("--trailing 3") << QStringList{"--trailing", "3"} << QStringList{read + " ?? ?? ??"};

    // The reply faults against each kind of request: register read, parameter write at 250 (read back),
    // address change at the own address, address read at 250, and an exception reply.
    QTest::newRow("--other-device-every 1 on each kind of request")
        << QStringList{"--other-device-every", "1"}
        << QStringList{rd + " > 02 03 10 " + data + " ED AF",          "FA 06 0A 00 30 39 crc > 02 06 0A 00 30 39 crc",
                       "01 03 00 02 00 01 crc > 02 03 02 30 39 crc",   "01 06 0B 00 00 05 crc > 02 06 0B 00 00 05 crc",
                       "FA 03 00 00 00 01 91 81 > 06 03 02 01 90 crc", "05 03 00 08 00 01 crc > 06 83 02 crc"};
    QTest::newRow("--other-device-every 2")
        << QStringList{"--other-device-every", "2"} << QStringList{read, rd + " > 02 03 10 " + data + " ED AF", read};
    // The foreign address is the own one plus one: F6 gives F7, which is 247. The next two rows
    // show that from 247 and from 250 it starts again at 1.
    QTest::newRow("--other-device-every 1 --address 246")
        << QStringList{"--other-device-every", "1", "--address", "246"}
        << QStringList{"F6 03 00 00 00 01 crc > F7 03 02 01 90 crc"};
    QTest::newRow("--other-device-every 1 --address 247 wraps to 1")
        << QStringList{"--other-device-every", "1", "--address", "247"}
        << QStringList{"F7 03 00 00 00 01 crc > 01 03 02 01 90 crc"};
    QTest::newRow("--other-device-every 1 --address 250 wraps to 1")
        << QStringList{"--other-device-every", "1", "--address", "250"}
        << QStringList{"FA 03 00 00 00 01 91 81 > 01 03 02 01 90 crc"};
    // The function differs in its lowest bit: 03 becomes 02, 06 becomes 07, and the exceptions 83
    // and 86 become 82 and 87. The requests themselves are carried out as usual, so the parameter
    // reads back as 30 39 and the sensor moves to address 05.
    QTest::newRow("--other-function-every 1 on each kind of request")
        << QStringList{"--other-function-every", "1"}
        << QStringList{rd + " > 01 02 10 " + data + " crc",
                       "FA 06 0A 00 30 39 crc > FA 07 0A 00 30 39 crc",
                       "01 03 00 02 00 01 crc > 01 02 02 30 39 crc",
                       "01 06 0B 00 00 05 crc > 01 07 0B 00 00 05 crc",
                       "FA 03 00 00 00 01 91 81 > 05 02 02 01 90 crc",
                       "05 03 00 08 00 01 crc > 05 82 02 crc",
                       "05 06 0A 01 00 01 crc > 05 87 02 crc"};
    QTest::newRow("--other-function-every 2")
        << QStringList{"--other-function-every", "2"} << QStringList{read, rd + " > 01 02 10 " + data + " crc", read};
    // The count goes up by one, 10 to 11 and 02 to 03, while the data stay as long as they were
    // and the CRC fits the altered bytes. Write echoes and exception replies carry no count and
    // come back unchanged.
    QTest::newRow("--wrong-count-every 1: read replies only")
        << QStringList{"--wrong-count-every", "1"}
        << QStringList{rd + " > 01 03 11 " + data + " crc",
                       "FA 06 0A 00 30 39 crc > FA 06 0A 00 30 39 crc",
                       "01 03 00 02 00 01 crc > 01 03 03 30 39 crc",
                       "01 06 0B 00 00 05 crc > 01 06 0B 00 00 05 crc",
                       "FA 03 00 00 00 01 91 81 > 05 03 03 01 90 crc",
                       "05 03 00 08 00 01 crc > 05 83 02 crc"};
    QTest::newRow("--wrong-count-every 2")
        << QStringList{"--wrong-count-every", "2"} << QStringList{read, rd + " > 01 03 11 " + data + " crc", read};
    // The limit counts from the first reply byte. An exception reply is five bytes long, so the
    // last step arrives whole, CRC included.
    QTest::newRow("--cut-after 5 on each kind of request") << QStringList{"--cut-after", "5"}
                                                           << QStringList{rd + " > 01 03 10 01 90",
                                                                          "FA 06 0A 00 30 39 crc > FA 06 0A 00 30",
                                                                          "01 03 00 02 00 01 crc > 01 03 02 30 39",
                                                                          "01 06 0B 00 00 05 crc > 01 06 0B 00 00",
                                                                          "FA 03 00 00 00 01 91 81 > 05 03 02 01 90",
                                                                          "05 03 00 08 00 01 crc > 05 83 02 81 30"};
    // Replies two and four are cut. The fifth step reads 30 39 back, so the write was carried out
    // although its echo broke off.
    QTest::newRow("--cut-after 3 --cut-every 2")
        << QStringList{"--cut-after", "3", "--cut-every", "2"}
        << QStringList{read, rd + " > 01 03 10", read, "FA 06 0A 00 30 39 crc > FA 06 0A",
                       "01 03 00 02 00 01 crc > 01 03 02 30 39 crc"};
    // The echo of a write is exactly eight bytes long, so the cut takes nothing from it, and still
    // the three trailing bytes must not follow.
    QTest::newRow("--cut-after 8 --trailing 3: nothing after the cut")
        << QStringList{"--cut-after", "8", "--trailing", "3"}
        << QStringList{rd + " > 01 03 10 01 90 00 00 27", "FA 06 0A 00 30 39 crc > FA 06 0A 00 30 39 4B 8B"};
    QTest::newRow("--cut-after 4 --exception-every 1")
        << QStringList{"--cut-after", "4", "--exception-every", "1"} << QStringList{rd + " > 01 83 04 40"};
    // Noise goes out before each kind of reply, and the reply's own CRC does not take it in: 4B 8B
    // is the CRC of the echo from FA on.
    QTest::newRow("--noise-before A55A on each kind of request")
        << QStringList{"--noise-before", "A55A"}
        << QStringList{rd + " > A5 5A " + kDefaultReply,
                       "FA 06 0A 00 30 39 crc > A5 5A FA 06 0A 00 30 39 4B 8B",
                       "01 03 00 02 00 01 crc > A5 5A 01 03 02 30 39 6C 56",
                       "01 06 0B 00 00 05 crc > A5 5A 01 06 0B 00 00 05 4B ED",
                       "FA 03 00 00 00 01 91 81 > A5 5A 05 03 02 01 90 48 78",
                       "05 03 00 08 00 01 crc > A5 5A 05 83 02 81 30"};
    QTest::newRow("--noise-before 00 --noise-every 2") << QStringList{"--noise-before", "00", "--noise-every", "2"}
                                                       << QStringList{read, rd + " > 00 " + kDefaultReply, read};
    // Two noise bytes and four reply bytes make six on the line.
    QTest::newRow("--noise-before A55A --cut-after 4: the cut counts reply bytes")
        << QStringList{"--noise-before", "A55A", "--cut-after", "4"} << QStringList{rd + " > A5 5A 01 03 10 01"};
    QTest::newRow("--noise-before FF --exception-every 1")
        << QStringList{"--noise-before", "FF", "--exception-every", "1"} << QStringList{rd + " > FF 01 83 04 40 F3"};
    // Content faults first, each keeping the CRC right; a bad CRC then spoils the result.
    QTest::newRow("several faults on one reply")
        << QStringList{"--wrong-count-every", "1", "--other-function-every", "1", "--other-device-every", "1",
                       "--bad-crc-every",     "1", "--noise-before",         "55"}
        << QStringList{rd + " > 55 02 02 11 " + data + " ED 3C"};
}

// Plays the steps of a row in order against one sim, so a later step sees what an earlier one
// wrote.
void TestCo2Sim::exchange()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, steps);
    SimProcess sim(options);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
    PtyLine line(sim.devicePath());
    QVERIFY(line.isOpen());

    QList<QByteArray> replies;
    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char('>'));
        const Pattern request = Parse(parts[0]);
        const bool silent = parts[1].trimmed() == QLatin1String("-");
        // Taken before the write, as the sim may log the frame at once. A frame can end up in
        // either list, so the sum of the two is what has to grow by one.
        const qsizetype heard = sim.received().size() + sim.dropped().size();
        QVERIFY(line.write(request.bytes));
        if (silent) {
            // Wait until the sim has taken the frame in; a reply it should not have
            // sent would then show up in the next step.
            QTRY_COMPARE_WITH_TIMEOUT(sim.received().size() + sim.dropped().size(), heard + 1, 5000);
            continue;
        }
        const Pattern expected = Parse(parts[1]);
        // Reads just the expected number of bytes. A surplus byte stays on the line and upsets the
        // next step, or after the last step the check for silence at the end.
        const QByteArray got = line.read(int(expected.bytes.size()));
        QVERIFY2(Matches(expected, got),
                 qPrintable(QStringLiteral("%1: got %2").arg(step, QString::fromLatin1(got.toHex(' ')))));
        // Keeps the bytes that arrived and not the pattern, since bytes matched by a wildcard are
        // known only from the line.
        replies.append(got);
    }
    // The log shows each reply exactly as it went out, faults included.
    QTRY_COMPARE_WITH_TIMEOUT(sim.sent(), replies, 5000);
    // Nothing may follow the last reply; the 200 ms give a late byte time to arrive.
    QCOMPARE(line.read(1, 200), QByteArray());
}

// Lower bounds only: a slow machine can only make a reply later.
void TestCo2Sim::pacing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("atLeastMs");
    const QString reply = QString::fromLatin1(kDefaultReply);
    // 21 reply bytes: 20 byte times between the first and the last.
    QTest::newRow("--line-timing at 9600") << QStringList{"--line-timing"} << reply << 20;
    // With ten bits to a byte, 20 byte times last 20.8 ms at 9600 and 10.4 ms at 19200; the bounds
    // are rounded down.
    QTest::newRow("--line-timing at 19200") << QStringList{"--line-timing", "--baud", "19200"} << reply << 10;
    QTest::newRow("--turnaround 300") << QStringList{"--turnaround", "300"} << reply << 300;
    QTest::newRow("--split 4:100") << QStringList{"--split", "4:100"} << reply << 500;  // six pieces, five gaps
    // The faults keep the pace: noise is part of the reply's burst, a cut reply is paced up to the cut.
    QTest::newRow("--line-timing --noise-before A55A")
        << QStringList{"--line-timing", "--noise-before", "A55A"} << "A5 5A " + reply << 22;
    // Eleven bytes leave ten byte times between the first and the last, about 10.4 ms.
    QTest::newRow("--line-timing --cut-after 11") << QStringList{"--line-timing", "--cut-after", "11"}
                                                  << QStringLiteral("01 03 10 01 90 00 00 27 10 FF 9C") << 10;
    QTest::newRow("--line-timing --other-device-every 1")
        << QStringList{"--line-timing", "--other-device-every", "1"}
        << "02 03 10 " + QString::fromLatin1(kDefaultData) + " ED AF" << 20;
}

void TestCo2Sim::pacing()
{
    QFETCH(QStringList, options);
    QFETCH(QString, reply);
    QFETCH(int, atLeastMs);
    SimProcess sim(options);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
    // The port has to run at the sim's own speed, or the reply would arrive garbled, as
    // baudEnforced() shows.
    PtyLine line(sim.devicePath(), options.contains(QStringLiteral("19200")) ? 19200 : 9600);
    QVERIFY(line.isOpen());

    const Pattern expected = Parse(reply);
    QElapsedTimer clock;
    // Started before the request is written, so the measured time includes the turnaround as well
    // as the reply itself.
    clock.start();
    QVERIFY(line.write(Parse(QString::fromLatin1(kDefaultRead)).bytes));
    const QByteArray got = line.read(int(expected.bytes.size()));
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(Matches(expected, got), qPrintable(QString::fromLatin1(got.toHex(' '))));
    qInfo("%s: reply complete after %lld ms", QTest::currentDataTag(), elapsed);
    QVERIFY2(elapsed >= atLeastMs, qPrintable(QString::number(elapsed)));
    QCOMPARE(line.read(1, 200), QByteArray());  // and then the line stays silent
}

// Several sensors on one line: a read at 250 is answered by all of them at
// once, and what arrives is no one's frame; a write at 250 is echoed alike by
// all and carried out by each.
void TestCo2Sim::busCollision()
{
    // 117 is 75 in hex, the station used further down.
    SimProcess sim({"--address", "3,117"});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
    PtyLine line(sim.devicePath());
    const framing::Frame addressRead = framing::AddressReadFrame();
    QVERIFY(line.write(QByteArray(reinterpret_cast<const char*>(addressRead.data()), 8)));
    // Both replies are seven bytes long and overlap from the first byte on, so seven bytes arrive
    // and not fourteen.
    const QByteArray clash = line.read(7);
    QCOMPARE(clash.size(), 7);
    // 03 & 75 = 01, and the data bytes agree; the CRC is spoilt.
    QCOMPARE(clash.left(5), Parse(QStringLiteral("01 03 02 01 90")).bytes);
    // The overlaid bytes look like a reply from address 01, which has no sensor here. The CRC is
    // what gives the clash away, so the verdict must be BadCrc.
    QCOMPARE(framing::JudgeReply(framing::RequestKind::AddressRead, addressRead, clash).verdict,
             framing::Verdict::BadCrc);

    const Pattern write = Parse(QStringLiteral("FA 06 0A 00 30 39 crc"));
    QVERIFY(line.write(write.bytes));
    // Two equal echoes overlaid leave the same bytes, so the clash does not show.
    QCOMPARE(line.read(8), write.bytes);
    // The echo cannot tell how many sensors took the write, so each is read back at its own
    // address.
    for (const char* station : {"03", "75"}) {
        QVERIFY(line.write(Parse(QString::fromLatin1(station) + " 03 00 02 00 01 crc").bytes));
        QVERIFY(Matches(Parse(QString::fromLatin1(station) + " 03 02 30 39 crc"), line.read(7)));
    }
    // An address between them is nobody's.
    QVERIFY(line.write(Parse(QStringLiteral("04 03 00 00 00 01 crc")).bytes));
    QCOMPARE(line.read(1, 300), QByteArray());
}

// A sensor of a bus that answers late: at 250 the others' reply comes at
// once, whole, and its own after its delay, so the two do not clash; asked at
// its address it answers after its delay, the others at once.
void TestCo2Sim::lateSensorOnABus()
{
    SimProcess sim({"--address", "3,7", "--answer-delay", "7:300"});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
    PtyLine line(sim.devicePath());
    QVERIFY(line.write(Parse(QStringLiteral("FA 03 00 00 00 01 crc")).bytes));
    QVERIFY(Matches(Parse(QStringLiteral("03 03 02 01 90 crc")), line.read(7)));
    // 100 ms of silence lie well inside the delay of 300 ms, so this catches a second reply that
    // follows on the heels of the first.
    QCOMPARE(line.read(1, 100), QByteArray());  // not before its delay
    QVERIFY(Matches(Parse(QStringLiteral("07 03 02 01 90 crc")), line.read(7)));
    for (const auto& [station, atLeastMs] : {std::pair{"07", 300}, std::pair{"03", 0}}) {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(line.write(Parse(QString::fromLatin1(station) + " 03 00 00 00 01 crc").bytes));
        QVERIFY(Matches(Parse(QString::fromLatin1(station) + " 03 02 01 90 crc"), line.read(7)));
        QVERIFY2(clock.elapsed() >= atLeastMs, station);
        // The upper bound shows that the delay belongs to sensor 7 alone: sensor 3 has to be done
        // before 300 ms are over.
        if (atLeastMs == 0)
            QVERIFY2(clock.elapsed() < 300, station);
    }
    // A delay for an address that has no sensor is refused.
    SimProcess nobody({"--address", "3", "--answer-delay", "7:45"});
    // The sim must not keep running with such options, and its error text has to name the reason.
    QVERIFY(!nobody.isRunning());
    QVERIFY2(nobody.errorText().contains(QStringLiteral("--answer-delay names no sensor")),
             qPrintable(nobody.errorText()));
}

// The sim reads the speed the port was set to: at its own it answers, at
// another one the port reads its reply as a UART at that speed would.
void TestCo2Sim::baudEnforced_data()
{
    QTest::addColumn<int>("simBaud");
    QTest::addColumn<int>("portBaud");
    QTest::newRow("9600 at 9600") << 9600 << 9600;
    QTest::newRow("19200 at 19200") << 19200 << 19200;
    QTest::newRow("9600 read at 19200") << 9600 << 19200;
    QTest::newRow("19200 read at 9600") << 19200 << 9600;
}

void TestCo2Sim::baudEnforced()
{
    QFETCH(int, simBaud);
    QFETCH(int, portBaud);
    SimProcess sim({"--baud", QString::number(simBaud)});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
    PtyLine line(sim.devicePath(), portBaud);
    // The same request as kDefaultRead, since the matching rows expect kDefaultReply for it.
    const framing::Frame read = framing::RegisterReadFrame(1, 3, 0, 8);
    QVERIFY(line.write(QByteArray(reinterpret_cast<const char*>(read.data()), 8)));
    // The length of a garbled burst is not known beforehand, so the log has to hold it before the
    // line is read. The sim answers in the mismatched rows too; what the wrong speed changes is
    // the reply.
    QTRY_COMPARE_WITH_TIMEOUT(sim.sent().size(), 1, 5000);
    const QByteArray got = line.read(int(sim.sent().first().size()));
    QCOMPARE(got, sim.sent().first());  // the log shows the burst as it went out
    const bool sound = framing::JudgeReply(framing::RequestKind::RegisterRead, read, got).verdict
                       == framing::Verdict::Sound;
    // JudgeReply() has to find the reply sound in the matching rows and must not in the others.
    QCOMPARE(sound, simBaud == portBaud);
    if (simBaud == portBaud) {
        QVERIFY(Matches(Parse(QString::fromLatin1(kDefaultReply)), got));
    } else {
        // Read at twice the speed, every start bit and more falling edges
        // begin a byte; at half the speed, a byte read spans about two sent.
        QVERIFY2(simBaud < portBaud ? got.size() > 21 : got.size() < 21, qPrintable(QString::number(got.size())));
    }
}

// A device takes a silence as the end of a frame: two halves are two bad frames.
void TestCo2Sim::frameWithAGapIsDiscarded()
{
    SimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
    PtyLine line(sim.devicePath());
    const QByteArray frame = Parse(QString::fromLatin1(kDefaultRead)).bytes;
    QVERIFY(line.write(frame.left(4)));
    // The first half must be logged as dropped before the second is sent, or the two could still
    // be joined into one good frame.
    QTRY_COMPARE_WITH_TIMEOUT(sim.dropped().size(), 1, 5000);
    QTest::qWait(500);
    QVERIFY(line.write(frame.mid(4)));
    QTRY_COMPARE_WITH_TIMEOUT(sim.dropped().size(), 2, 5000);
    QCOMPARE(sim.dropped(), (QList<QByteArray>{frame.left(4), frame.mid(4)}));
    // The same eight bytes sent in one go are answered, so it was the gap that spoilt them.
    QVERIFY(line.write(frame));
    QVERIFY(Matches(Parse(QString::fromLatin1(kDefaultReply)), line.read(21)));
}

void TestCo2Sim::strayBytes()
{
    SimProcess sim({"--stray", "A55A", "--stray-interval", "50"});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
    PtyLine line(sim.devicePath());
    // No request is written: the two stray bytes come by themselves, and six bytes make three
    // rounds of them.
    QCOMPARE(line.read(6).toHex(), QByteArray("a55aa55aa55a"));
}

void TestCo2Sim::flood_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("bySignal");
    QTest::addColumn<int>("bytes");
    // 1048576 bytes are far more than one read() call takes, so the burst has to come through in
    // many pieces without loss.
    QTest::newRow("on SIGUSR1") << QStringList{"--flood", "1048576"} << true << 1048576;
    QTest::newRow("at start") << QStringList{"--flood", "5000", "--flood-at-start"} << false << 5000;
}

void TestCo2Sim::flood()
{
    QFETCH(QStringList, options);
    QFETCH(bool, bySignal);
    QFETCH(int, bytes);
    SimProcess sim(options);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
    PtyLine line(sim.devicePath());
    // The other row floods by itself at the start; a signal there would ask for a second burst and
    // break the exact count.
    if (bySignal)
        sim.flood();
    // The large flood gets a minute instead of the usual five seconds. Just the announced number
    // is read, so that the next line can show that no byte follows.
    QCOMPARE(line.read(bytes, 60000).size(), bytes);
    QCOMPARE(line.read(1, 200), QByteArray());
    // The sim still answers after the flood.
    QVERIFY(line.write(Parse(QString::fromLatin1(kDefaultRead)).bytes));
    QVERIFY(Matches(Parse(QString::fromLatin1(kDefaultReply)), line.read(21)));
}

void TestCo2Sim::drift()
{
    SimProcess sim({"--drift"});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
    PtyLine line(sim.devicePath());
    const QByteArray request = Parse(QStringLiteral("01 03 00 00 00 01 crc")).bytes;
    QSet<int> values;
    // Stops at the second distinct value. A sim that never drifts ends the loop after 100 reads,
    // and the closing comparison then fails.
    for (int i = 0; i < 100 && values.size() < 2; ++i) {
        QVERIFY(line.write(request));
        const QByteArray reply = line.read(7);
        QCOMPARE(reply.size(), 7);
        // High byte first: 01 90 gives 1 * 256 + 144 = 400. The casts to quint8 matter, as 90 hex
        // in a signed char would be negative and spoil the result.
        const int ppm = quint8(reply[3]) << 8 | quint8(reply[4]);
        // The value has to stay within 100 of the default 400, bounds excluded.
        QVERIFY2(ppm > 300 && ppm < 500, qPrintable(QString::number(ppm)));
        values.insert(ppm);
        if (values.size() < 2)
            QTest::qWait(200);
    }
    QCOMPARE(values.size(), 2);
}

void TestCo2Sim::linkFollowsTheSim()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyCO2"));
    {
        // The inner block ends the sim's life before the link is looked at again.
        SimProcess sim({"--link", link});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QCOMPARE(QFileInfo(link).symLinkTarget(), sim.devicePath());
        // Opened through the link and not through devicePath(), so the exchange shows that the
        // link leads to the live terminal.
        PtyLine line(link);
        QVERIFY(line.write(Parse(QString::fromLatin1(kDefaultRead)).bytes));
        QVERIFY(Matches(Parse(QString::fromLatin1(kDefaultReply)), line.read(21)));
    }
    // exists() follows a link and is false for one whose target has gone, so isSymLink() is needed
    // to notice a dangling link left behind.
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

// The tool closes and reopens its port; the sensor stays.
void TestCo2Sim::survivesThePortClosing()
{
    SimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
    for (int round = 0; round < 3; ++round) {
        // Closed at the end of each round, which leaves the terminal without a reader on this side
        // until the next round opens it. The sim must take that for a pause and not for its end.
        PtyLine line(sim.devicePath());
        QVERIFY(line.isOpen());
        QVERIFY(line.write(Parse(QString::fromLatin1(kDefaultRead)).bytes));
        QVERIFY(Matches(Parse(QString::fromLatin1(kDefaultReply)), line.read(21)));
        QTest::qWait(50);
    }
    QVERIFY(sim.isRunning());
}

void TestCo2Sim::killedSimHangsUpTheLine()
{
    SimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
    // Opened before the kill: the hang-up is seen on a descriptor that is already open.
    PtyLine line(sim.devicePath());
    sim.kill();
    QVERIFY(!sim.isRunning());
    // Waits up to the default five seconds for poll() to report the hang-up, so it need not be
    // there at once.
    QVERIFY(line.hungUp());
}

QTEST_GUILESS_MAIN(TestCo2Sim)
#include "test_co2sim.moc"
