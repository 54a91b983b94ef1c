/*
 * Checks how the bytes of a register reply become the values of eight numbered boxes. The decoding
 * takes the raw reply and the typed first register, which decides the box the first pair goes to;
 * it yields the box values and the list of boxes turned black. Replies that are cut short,
 * miscounted or exceptions are decoded as well, since judging a reply is tested elsewhere. The
 * same decoding is then checked through ValueOf, which gives a number or nothing for one box.
 */
#include "framing/register_decoding.h"
#include "support/hex_bytes.h"

#include <QTest>

using namespace framing;

namespace {
// The boxes one decoding writes, as "box=text" in pair order: the texts the
// window shows.
QStringList Writes(const RegisterDecoding& d)
{
    QStringList out;
    // The list keeps the order of the writes, so a test fails on a changed order as well as on a
    // changed value.
    for (const BoxValue& v : d.values)
        out << QStringLiteral("%1=%2").arg(v.box).arg(ValueText(v));
    return out;
}
QList<int> Black(const RegisterDecoding& d) { return QList<int>(d.blackBoxes.begin(), d.blackBoxes.end()); }
QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromLatin1(s);
    return out;
}
const QList<int> kAllBlack{0, 1, 2, 3, 4, 5, 6, 7};
}  // namespace

class TestRegisterDecoding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QList<int>>("black");

        // Pairs are read high byte first: 01 90 is 400, and 27 10 is 10000, shown in box 2 as
        // 1.0000. FF 9C is 65436 and box 3 shows it as 65436 - 65536 = -100.
        QTest::newRow("default read") << Hex("01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB")
                                      << QStringLiteral("0")
                                      << L({"0=400", "1=0", "2=1.0000", "3=-100", "4=2000", "5=1000", "6=0", "7=0"})
                                      << kAllBlack;
        // Values at the edges of each box's own rule. 65535 shows as 0 in boxes 0 and 2. Box 3
        // turns negative from 20001 on: 4E 21 gives 20001 - 65536 = -45535. Box 4 still shows
        // 32768 as it is, and box 5 shows 65534 unsigned.
        QTest::newRow("thresholds") << Hex("01 03 10 FF FF 00 05 FF FF 4E 21 80 00 FF FE 00 0A 00 0B 91 A0")
                                    << QStringLiteral("0")
                                    << L({"0=0", "1=5", "2=0.0000", "3=-45535", "4=32768", "5=65534", "6=10", "7=11"})
                                    << kAllBlack;
        QTest::newRow("65534 in every box")
            << Hex("01 03 10 FF FE FF FE FF FE FF FE FF FE FF FE FF FE FF FE 00 00") << QStringLiteral("0")
            << L({"0=-2", "1=65534", "2=6.5534", "3=-2", "4=-2", "5=65534", "6=65534", "7=65534"}) << kAllBlack;
        // The other side of those limits: 20000 stays positive in box 3, while 32769 in box 4
        // becomes 32769 - 65536 = -32767.
        QTest::newRow("20000 stays, 32769 turns")
            << Hex("01 03 10 4E 20 00 00 00 05 4E 20 80 01 00 00 00 00 00 00 00 00") << QStringLiteral("0")
            << L({"0=20000", "1=0", "2=0.0005", "3=20000", "4=-32767", "5=0", "6=0", "7=0"}) << kAllBlack;
        // The values move to boxes 2 to 4, but the black boxes are counted from 0 by the number of
        // pairs, whatever the first register is.
        QTest::newRow("first register 2, three registers")
            << Hex("01 03 06 27 10 FF 9C 07 D0 15 F7") << QStringLiteral("2") << L({"2=1.0000", "3=-100", "4=2000"})
            << QList<int>{0, 1, 2};
        QTest::newRow("first register 1 as 0")
            << Hex("01 03 04 01 90 00 00 00 00") << QStringLiteral("1") << L({"0=400", "1=0"}) << QList<int>{0, 1};
        QTest::newRow("first register 3 starts at box 4")
            << Hex("01 03 02 07 D0 00 00") << QStringLiteral("3") << L({"4=2000"}) << QList<int>{0};
        // The offset is -4, so the first four pairs fall before box 0 and are dropped. The fifth
        // pair, 5, lands in box 0.
        QTest::newRow("first register -1") << Hex("01 03 10 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 00")
                                           << QStringLiteral("-1") << L({"0=5", "1=6", "2=0.0007", "3=8"}) << kAllBlack;
        // The function byte is not looked at: the exception code 02 is taken as a byte count of 2
        // and the CRC as the one pair. C0 F1 is 49393, and 49393 - 65536 = -16143.
        QTest::newRow("exception reply as the old decoding saw it")
            << Hex("01 83 02 C0 F1") << QStringLiteral("0") << L({"0=-16143"}) << QList<int>{0};
        // Eight pairs are promised and four are there, so the last one, FF 9C, is used again for
        // the rest. Box 4 shows it as -100, the boxes after it as 65436.
        QTest::newRow("cut after 11 bytes repeats pair 3")
            << Hex("01 03 10 01 90 00 00 27 10 FF 9C") << QStringLiteral("0")
            << L({"0=400", "1=0", "2=1.0000", "3=-100", "4=-100", "5=65436", "6=65436", "7=65436"}) << kAllBlack;
        // Only the high byte of the second pair arrived. It joins the low byte left from the first
        // pair: 02 90 is 656.
        QTest::newRow("cut inside a pair keeps the low byte")
            << Hex("01 03 04 01 90 02") << QStringLiteral("0") << L({"0=400", "1=656"}) << QList<int>{0, 1};
        QTest::newRow("start not a number")
            << Hex("01 03 02 01 90 00 00") << QStringLiteral("abc") << L({"0=400"}) << QList<int>{0};
        QTest::newRow("start 2.7 is 2") << Hex("01 03 02 01 90 00 00") << QStringLiteral("2.7") << L({"2=0.0400"})
                                        << QList<int>{0};
        QTest::newRow("byte count 5 gives two pairs")
            << Hex("01 03 05 00 01 00 02 00 03 00") << QStringLiteral("0") << L({"0=1", "1=2"}) << QList<int>{0, 1};
        QTest::newRow("byte count 1 gives none")
            << Hex("01 03 01 00 01") << QStringLiteral("0") << QStringList() << QList<int>();
        QTest::newRow("two bytes") << Hex("01 03") << QStringLiteral("0") << QStringList() << QList<int>();
        // An offset far outside int must not be cast or wrapped into a valid box. The pairs still
        // blacken boxes 0 and 1.
        QTest::newRow("huge offset writes nothing")
            << Hex("01 03 04 00 01 00 02 00 00") << QStringLiteral("1e300") << QStringList() << QList<int>{0, 1};
        QTest::newRow("very negative offset writes nothing")
            << Hex("01 03 04 00 01 00 02 00 00") << QStringLiteral("-1e300") << QStringList() << QList<int>{0, 1};
    }
    void decode()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, start);
        QFETCH(QStringList, writes);
        QFETCH(QList<int>, black);
        const RegisterDecoding d = DecodeRegisters(reply, start);
        QCOMPARE(Writes(d), writes);
        QCOMPARE(Black(d), black);
    }

    void byteCount255()
    {
        // 127 pairs promised, 1 present: nothing beyond the eight boxes is written.
        const RegisterDecoding d = DecodeRegisters(Hex("01 03 FF 00 07"), u"0");
        // A count byte of 255 gives 255 / 2 = 127 pairs, so both lists have to be bounded by the
        // boxes and not by the count.
        QCOMPARE(d.values.size(), std::size_t{8});
        QCOMPARE(d.blackBoxes.size(), std::size_t{8});
    }

    // The numbers the record and the trend take: signed as the boxes show
    // them, the range scale in ten-thousandths, none for a box not read.
    void valueOf_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("box");
        QTest::addColumn<std::optional<int>>("value");
        const QByteArray thresholds = Hex("01 03 10 FF FF 00 05 FF FF 4E 21 80 00 FF FE 00 0A 00 0B 91 A0");
        QTest::newRow("CO2 65535 is 0") << thresholds << QStringLiteral("0") << kCo2Box << std::optional<int>(0);
        QTest::newRow("offset signed") << thresholds << QStringLiteral("0") << 3 << std::optional<int>(-45535);
        QTest::newRow("range max 32768 unsigned")
            << thresholds << QStringLiteral("0") << 4 << std::optional<int>(32768);
        QTest::newRow("alarm 65534 unsigned")
            << thresholds << QStringLiteral("0") << kAlarmLimitBox << std::optional<int>(65534);
        QTest::newRow("CO2 signed") << Hex("01 03 02 FF 9C 00 00") << QStringLiteral("0") << kCo2Box
                                    << std::optional<int>(-100);
        // The whole number 10000 comes back, not the 1.0000 the box shows, so no fraction is lost
        // on the way.
        QTest::newRow("range scale in ten-thousandths")
            << Hex("01 03 06 27 10 FF 9C 07 D0 15 F7") << QStringLiteral("2") << 2 << std::optional<int>(10000);
        QTest::newRow("CO2 not read from register 2")
            << Hex("01 03 06 27 10 FF 9C 07 D0 15 F7") << QStringLiteral("2") << kCo2Box << std::optional<int>();
        QTest::newRow("alarm beyond a short read")
            << Hex("01 03 02 01 90 00 00") << QStringLiteral("0") << kAlarmLimitBox << std::optional<int>();
    }
    void valueOf()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, start);
        QFETCH(int, box);
        QFETCH(std::optional<int>, value);
        QCOMPARE(ValueOf(DecodeRegisters(reply, start), box), value);
    }

    void boxOffset()
    {
        // From register 1 up the offset is twice the register less one: 3 gives 4 and 5 gives 8.
        // Register 0 is the exception, sharing offset 0 with register 1. The formula goes on below
        // zero, so -1 gives -4, and 0.5 counts as its whole part, 0.
        QCOMPARE(BoxOffset(u"0"), 0);
        QCOMPARE(BoxOffset(u"1"), 0);
        QCOMPARE(BoxOffset(u"2"), 2);
        QCOMPARE(BoxOffset(u"3"), 4);
        QCOMPARE(BoxOffset(u"5"), 8);
        QCOMPARE(BoxOffset(u"-1"), -4);
        QCOMPARE(BoxOffset(u"0.5"), 0);
        QCOMPARE(BoxOffset(u""), 0);
    }
};

QTEST_APPLESS_MAIN(TestRegisterDecoding)
#include "test_register_decoding.moc"
