/*
 * Checks the request frames byte for byte, together with the checksum that ends them and the hex
 * text they are shown as. The frame table compares each built frame with bytes written out by
 * hand, CRC included, so a change in field order, register address or CRC order shows up there.
 * The expected reply lengths and the text of replies are checked apart from it.
 */
#include "framing/crc16.h"
#include "framing/frames.h"
#include "framing/hex_text.h"
#include "support/hex_bytes.h"

#include <QTest>

using namespace framing;

namespace {
QByteArray Bytes(const Frame& f) { return QByteArray(reinterpret_cast<const char*>(f.data()), 8); }
}  // namespace

class TestFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void crcCheckValue()
    {
        // The published CRC-16/MODBUS check value of "123456789" is 0x4B37.
        const QByteArray digits("123456789");
        const Crc crc = Crc16(std::span(reinterpret_cast<const std::uint8_t*>(digits.data()), 9));
        // HiByte holds the low-order half of 0x4B37. It is the byte that goes out first, since
        // Modbus sends the CRC low half first.
        QCOMPARE(crc.HiByte, 0x37);
        QCOMPARE(crc.LoByte, 0x4B);
    }

    void crcOfTheFirstSixBytes()
    {
        const std::uint8_t bytes[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x08, 0xFF, 0xFF};
        // The two FF bytes stand where the CRC will go and must stay out of the sum. The result,
        // 44 0C, is the ending of the default register read below.
        const Crc crc = Crc16(std::span(bytes).first(6));
        QCOMPARE(crc.HiByte, 0x44);
        QCOMPARE(crc.LoByte, 0x0C);
    }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("text");
        QTest::newRow("default register read") << Bytes(RegisterReadFrame(1, 3, 0, 8)) << Hex("01 03 00 00 00 08 44 0C")
                                               << QStringLiteral("01 03 00 00 00 08 44 0C ");
        QTest::newRow("address read") << Bytes(AddressReadFrame()) << Hex("FA 03 00 00 00 01 91 81")
                                      << QStringLiteral("FA 03 00 00 00 01 91 81 ");
        QTest::newRow("address 1 to 2") << Bytes(AddressChangeFrame(1, 2)) << Hex("01 06 0B 00 00 02 0A 2F")
                                        << QStringLiteral("01 06 0B 00 00 02 0A 2F ");
        // Parameter rows lie two register addresses apart: row 0 is 0A 00, row 1 is 0A 02, row 2
        // is 0A 04. The value follows high byte first, so 10000 is 27 10. A negative value goes in
        // as its 16-bit pattern: 65436 is FF 9C, which is -100.
        QTest::newRow("row 0 value 10000") << Bytes(ParameterWriteFrame(0, 10000)) << Hex("FA 06 0A 00 27 10 85 A5")
                                           << QStringLiteral("FA 06 0A 00 27 10 85 A5 ");
        QTest::newRow("row 1 value 65436") << Bytes(ParameterWriteFrame(1, 65436)) << Hex("FA 06 0A 02 FF 9C 7F C0")
                                           << QStringLiteral("FA 06 0A 02 FF 9C 7F C0 ");
        QTest::newRow("row 2 value 2000") << Bytes(ParameterWriteFrame(2, 2000)) << Hex("FA 06 0A 04 07 D0 DD F4")
                                          << QStringLiteral("FA 06 0A 04 07 D0 DD F4 ");
    }
    void frames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QFETCH(QString, text);
        QCOMPARE(frame.toHex(' ').toUpper(), expected.toHex(' ').toUpper());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.constData());
        QCOMPARE(FrameText(std::span(bytes, 8)), text);
        // Three characters a byte, as the blank follows the last byte too: 8 * 3 = 24.
        QCOMPARE(FrameText(std::span(bytes, 8)).size(), 24);
    }

    void replyLengths()
    {
        // Address, function, byte count and two CRC bytes make 5, and each register adds 2: 5 + 2
        // * 8 = 21.
        QCOMPARE(RegisterReadReplyLength(8), 21);
        QCOMPARE(RegisterReadReplyLength(0), 5);
        QCOMPARE(RegisterReadReplyLength(255), 515);
        // This is not the length a write's answer is judged by: the reply judgement tests expect
        // the whole echo of 8 bytes.
        QCOMPARE(kParameterWriteReplyLength, 6);
        QCOMPARE(kAddressChangeReplyLength, 6);
        QCOMPARE(kAddressReadReplyLength, 7);
    }

    void formatHex_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("text");
        for (auto [b, t] : {std::pair{0, "00"}, {10, "0A"}, {15, "0F"}, {16, "10"}, {160, "A0"}, {255, "FF"}})
            QTest::addRow("%d", b) << b << QString::fromLatin1(t);
    }
    void formatHex()
    {
        QFETCH(int, byte);
        QFETCH(QString, text);
        QCOMPARE(FormatHex(static_cast<std::uint8_t>(byte)), text);
    }

    void replyText()
    {
        // Here the blank stands before each byte, where FrameText puts it after. The 21 bytes
        // below therefore give 21 * 3 = 63 characters.
        QCOMPARE(ReplyText(Hex("0F 10")), QStringLiteral(" 0F 10"));
        QCOMPARE(ReplyText(QByteArray()), QString());
        const QString text = ReplyText(Hex("01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB"));
        QCOMPARE(text.size(), 63);
        QVERIFY(text.startsWith(QStringLiteral(" 01 03 10")));
        QVERIFY(text.endsWith(QStringLiteral("A9 EB")));
    }
};

QTEST_APPLESS_MAIN(TestFrames)
#include "test_frames.moc"
