// The judgement of what arrives after a request, and when the serial control
// may hand it over without waiting for the line to fall silent.
#include "framing/crc16.h"
#include "framing/frames.h"
#include "framing/reply_judgement.h"
#include "support/hex_bytes.h"

#include <QTest>

using namespace framing;

// Makes the enums known to QVariant, which carries them from the table to QFETCH. The macro has to
// stand at global scope, outside the namespaces, and before the first use of the type in a column.
Q_DECLARE_METATYPE(framing::RequestKind)
Q_DECLARE_METATYPE(framing::Verdict)

namespace {

// The bytes with their CRC appended, so rows can spoil exactly one thing.
QByteArray Sealed(const char* hex)
{
    QByteArray bytes = Hex(hex);
    const Crc crc = Crc16(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    // HiByte goes first, as in the frames: 01 83 02 becomes 01 83 02 C0 F1. With a matching CRC, a
    // row that expects another verdict than BadCrc fails for the one byte it spoils.
    return bytes.append(char(crc.HiByte)).append(char(crc.LoByte));
}

const Frame kDefaultRead = RegisterReadFrame(1, 3, 0, 8);
const Frame kThreeRegisters = RegisterReadFrame(1, 3, 2, 3);
// No registers asked for, so the sound reply has no data and is 5 bytes long, the same as an
// exception reply.
const Frame kEmptyRead = RegisterReadFrame(1, 3, 0, 0);
const Frame kWrite = ParameterWriteFrame(0, 10000);
// The device still answers from address 1 here; 5 is the address it is told to take.
const Frame kAddressChange = AddressChangeFrame(1, 5);
const Frame kAddressRead = AddressReadFrame();

const QByteArray kDefaultReply = Hex("01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB");

// Serves two ends: as the reply a device gives to a write, and as the form in which a request
// frame travels through the test tables.
QByteArray Echo(const Frame& frame)
{
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

}  // namespace

// Follows a reply through its stages. The request gives the expected length and function, the
// bytes are judged against these, and the judgement yields a verdict, some facts and a name. The
// completeness table stands beside this path: it asks only whether bytes that are still arriving
// can be handed on already. The slots share constants but no changing state, so they can run
// alone.
class TestReplyJudgement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shapes_data()
    {
        QTest::addColumn<RequestKind>("kind");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("function");
        // A read's length comes from the register count in the request: 5 + 2 * 8 = 21, and 5 + 2
        // * 2 = 9 for the row with function 4. The function expected is the one sent, not a fixed
        // 3.
        QTest::newRow("read of 8") << RequestKind::RegisterRead << Echo(kDefaultRead) << 21 << 3;
        QTest::newRow("read of 0") << RequestKind::RegisterRead << Echo(kEmptyRead) << 5 << 3;
        QTest::newRow("read, function 4") << RequestKind::RegisterRead << Echo(RegisterReadFrame(1, 4, 0, 2)) << 9 << 4;
        QTest::newRow("write: the whole echo") << RequestKind::ParameterWrite << Echo(kWrite) << 8 << 6;
        QTest::newRow("address change: the whole echo") << RequestKind::AddressChange << Echo(kAddressChange) << 8 << 6;
        QTest::newRow("address read") << RequestKind::AddressRead << Echo(kAddressRead) << 7 << 3;
    }
    void shapes()
    {
        QFETCH(RequestKind, kind);
        QFETCH(QByteArray, request);
        QFETCH(int, length);
        QFETCH(int, function);
        Frame frame{};
        // std::copy does not check the room in frame. It fits because the request column is filled
        // through Echo, which gives exactly the bytes of one Frame.
        std::copy(request.begin(), request.end(), frame.begin());
        // The parentheses around ReplyShape are needed: the preprocessor does not group by braces
        // and would take its comma as one between macro arguments.
        QCOMPARE(ShapeOf(kind, frame), (ReplyShape{length, static_cast<std::uint8_t>(function)}));
    }

    void judgements_data()
    {
        QTest::addColumn<RequestKind>("kind");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<int>("exceptionCode");
        // The code defaults to 0, so a row that names none also checks that no exception code is
        // reported.
        const auto row = [](const char* name, RequestKind kind, const Frame& request, const QByteArray& reply,
                            Verdict verdict,
                            int code = 0) { QTest::newRow(name) << kind << Echo(request) << reply << verdict << code; };
        using K = RequestKind;
        using V = Verdict;

        // Register read
        row("read: sound", K::RegisterRead, kDefaultRead, kDefaultReply, V::Sound);
        row("read: three registers", K::RegisterRead, kThreeRegisters, Hex("01 03 06 27 10 FF 9C 07 D0 15 F7"),
            V::Sound);
        // The reply is judged by its first 21 bytes; what follows a sound reply does not spoil it.
        row("read: bytes after a sound reply", K::RegisterRead, kDefaultRead, kDefaultReply + Hex("00 01"), V::Sound);
        row("read: bad crc", K::RegisterRead, kDefaultRead,
            Hex("01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EA"), V::BadCrc);
        row("read: a data byte spoilt", K::RegisterRead, kDefaultRead,
            Hex("01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 01 A9 EB"), V::BadCrc);
        // An exception answers with the request's function plus 0x80, so 3 becomes 83, and the
        // next byte is the code. It has to be recognised before the length is judged, or its 5
        // bytes would count as a reply cut short.
        row("read: exception", K::RegisterRead, kDefaultRead, Hex("01 83 02 C0 F1"), V::Exception, 2);
        // The CRC is checked for exceptions too, so a damaged one reports no code.
        row("read: exception with a bad crc", K::RegisterRead, kDefaultRead, Hex("01 83 02 C0 F2"), V::BadCrc);
        row("read: exception from another device", K::RegisterRead, kDefaultRead, Sealed("02 83 02"), V::OtherDevice);
        // 84 belongs to function 4, while 3 was sent. It is therefore no exception to this
        // request, and 5 bytes of 21 are too few.
        row("read: exception of another function", K::RegisterRead, kDefaultRead, Sealed("01 84 02"), V::CutShort);
        // Both kinds of reply have 5 bytes here, so length cannot tell them apart; only the
        // function byte, 83 or 03, can.
        row("read of 0: exception, same length as the reply", K::RegisterRead, kEmptyRead, Sealed("01 83 03"),
            V::Exception, 3);
        row("read of 0: sound", K::RegisterRead, kEmptyRead, Sealed("01 03 00"), V::Sound);
        row("read: cut short", K::RegisterRead, kDefaultRead, kDefaultReply.left(20), V::CutShort);
        row("read: one byte", K::RegisterRead, kDefaultRead, Hex("01"), V::CutShort);
        // The sound reply starts one byte late. It has to be searched for behind the stray byte,
        // which gives Noise instead of a mere bad CRC.
        row("read: noise before", K::RegisterRead, kDefaultRead, Hex("A5") + kDefaultReply, V::Noise);
        // Length and CRC are right in this row and the next ones, so the verdict can rest only on
        // the address, the function or the count.
        row("read: another device", K::RegisterRead, kDefaultRead,
            Sealed("02 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00"), V::OtherDevice);
        row("read: another function", K::RegisterRead, kDefaultRead,
            Sealed("01 04 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00"), V::OtherFunction);
        // Eight registers make 16 data bytes, 10 in hex. The count byte says 17 here and 15 in the
        // next row although 21 bytes arrive each time, so the count itself must be compared.
        row("read: byte count one more", K::RegisterRead, kDefaultRead,
            Sealed("01 03 11 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00"), V::WrongCount);
        row("read: byte count one less", K::RegisterRead, kDefaultRead,
            Sealed("01 03 0F 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00"), V::WrongCount);
        row("read: nothing", K::RegisterRead, kDefaultRead, QByteArray(), V::NoReply);
        // Address 250 (FA) reaches a device whatever its own address, so the 7 in the reply is no
        // OtherDevice.
        row("read at 250: any device answers", K::RegisterRead, RegisterReadFrame(250, 3, 0, 1),
            Sealed("07 03 02 00 07"), V::Sound);

        // Parameter write: the echo of all eight bytes
        row("write: sound echo", K::ParameterWrite, kWrite, Echo(kWrite), V::Sound);
        // The write goes to FA, so an echo from address 1 is sound although it is not equal to the
        // request byte for byte. Comparing whole frames would reject it.
        row("write: echo from the device's own address", K::ParameterWrite, kWrite, Sealed("01 06 0A 00 27 10"),
            V::Sound);
        // Six bytes hold the value written in full, but without the CRC they prove nothing, so the
        // echo is still cut short.
        row("write: six bytes of the echo", K::ParameterWrite, kWrite, Echo(kWrite).left(6), V::CutShort);
        row("write: seven bytes of the echo", K::ParameterWrite, kWrite, Echo(kWrite).left(7), V::CutShort);
        row("write: bad crc", K::ParameterWrite, kWrite, Hex("FA 06 0A 00 27 10 85 A6"), V::BadCrc);
        row("write: exception", K::ParameterWrite, kWrite, Sealed("FA 86 04"), V::Exception, 4);
        row("write: another function", K::ParameterWrite, kWrite, Sealed("FA 10 0A 00 27 10"), V::OtherFunction);
        row("write: noise before", K::ParameterWrite, kWrite, Hex("A5 5A") + Echo(kWrite), V::Noise);

        // Address change: the echo comes from the present address
        row("change: sound echo", K::AddressChange, kAddressChange, Echo(kAddressChange), V::Sound);
        // The CRC is good and the new address is the one asked for, yet the echo has to come from
        // address 1, to which the request was sent.
        row("change: from the new address", K::AddressChange, kAddressChange, Sealed("05 06 0B 00 00 05"),
            V::OtherDevice);
        row("change: exception", K::AddressChange, kAddressChange, Sealed("01 86 03"), V::Exception, 3);
        row("change: cut short", K::AddressChange, kAddressChange, Echo(kAddressChange).left(4), V::CutShort);
        row("change: bad crc", K::AddressChange, kAddressChange, Hex("01 06 0B 00 00 05 00 00"), V::BadCrc);

        // Address read
        row("address read: device 7", K::AddressRead, kAddressRead, Hex("07 03 02 00 07 71 86"), V::Sound);
        row("address read: stray bytes before", K::AddressRead, kAddressRead, Hex("A5 5A 07 03 02 00 07 71 86"),
            V::Noise);
        // Too short for a reply and with none to be found inside, so these bytes are CutShort.
        // Noise needs a sound reply behind the stray bytes, as in the row above.
        row("address read: stray bytes only", K::AddressRead, kAddressRead, Hex("A5 5A"), V::CutShort);
        // One register means a count of 2. The reply says 4 but has the expected 7 bytes, so
        // neither length nor CRC would give it away.
        row("address read: two registers' count", K::AddressRead, kAddressRead, Sealed("07 03 04 00 07"),
            V::WrongCount);
        row("address read: exception", K::AddressRead, kAddressRead, Sealed("07 83 02"), V::Exception, 2);
    }
    void judgements()
    {
        QFETCH(RequestKind, kind);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(Verdict, verdict);
        QFETCH(int, exceptionCode);
        Frame frame{};
        std::copy(request.begin(), request.end(), frame.begin());
        const Judgement judgement = JudgeReply(kind, frame, reply);
        QCOMPARE(judgement.verdict, verdict);
        QCOMPARE(judgement.exceptionCode, exceptionCode);
    }

    // The facts that the status line's words are made of, beside the verdict.
    void facts_data()
    {
        QTest::addColumn<RequestKind>("kind");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("address");
        const auto row = [](const char* name, RequestKind kind, const Frame& request, const QByteArray& reply,
                            int received, int expected, int address) {
            QTest::newRow(name) << kind << Echo(request) << reply << received << expected << address;
        };
        using K = RequestKind;
        // The address is the first byte received, whatever the verdict; the expected length is
        // that of the normal reply, even where an exception came.
        row("read: cut one short", K::RegisterRead, kDefaultRead, kDefaultReply.left(20), 20, 21, 1);
        row("read: one byte", K::RegisterRead, kDefaultRead, Hex("01"), 1, 21, 1);
        row("read of 3: cut", K::RegisterRead, kThreeRegisters, Hex("01 03 06 27"), 4, 11, 1);
        row("write: six of the echo", K::ParameterWrite, kWrite, Echo(kWrite).left(6), 6, 8, 250);
        // Even a stray byte is reported as the address: A5 stands first, so the row expects A5 and
        // not 0.
        row("address read: stray bytes", K::AddressRead, kAddressRead, Hex("A5 5A"), 2, 7, 0xA5);
        row("read: another device", K::RegisterRead, kDefaultRead,
            Sealed("07 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00"), 21, 21, 7);
        // Five bytes are the whole of an exception, yet expected stays at 21, the length of the
        // read's normal reply.
        row("read: exception from another device", K::RegisterRead, kDefaultRead, Sealed("02 83 02"), 5, 21, 2);
        row("change: from the new address", K::AddressChange, kAddressChange, Sealed("05 06 0B 00 00 05"), 8, 8, 5);
        // With no first byte to take, the address is 0.
        row("read: nothing", K::RegisterRead, kDefaultRead, QByteArray(), 0, 21, 0);
    }
    void facts()
    {
        QFETCH(RequestKind, kind);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(int, received);
        QFETCH(int, expected);
        QFETCH(int, address);
        Frame frame{};
        std::copy(request.begin(), request.end(), frame.begin());
        const Judgement judgement = JudgeReply(kind, frame, reply);
        QCOMPARE(judgement.received, received);
        QCOMPARE(judgement.expected, expected);
        QCOMPARE(judgement.answeringAddress, address);
        // JudgeReply is given only bytes and no time, so the wait stays 0. NoReplyAfter is what
        // fills it in.
        QCOMPARE(judgement.waitedMs, 0);
    }

    void noReplyAfter()
    {
        const Judgement judgement = NoReplyAfter(500);
        QCOMPARE(judgement.verdict, Verdict::NoReply);
        QCOMPARE(judgement.waitedMs, 500);
        QCOMPARE(judgement.received, 0);
        QCOMPARE(VerdictName(judgement), QStringLiteral("no-reply"));
    }

    // When the serial control may hand the bytes over at once; otherwise it
    // waits for the silence after them.
    void completeness_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        QTest::newRow("whole reply") << 21 << kDefaultReply << true;
        QTest::newRow("one byte short") << 21 << kDefaultReply.left(20) << false;
        // 21 bytes are there, but the first is stray and the reply's last byte is still to come.
        // Handing over on length alone would lose it, so the CRC must match as well.
        QTest::newRow("whole but bad crc: wait, more may come") << 21 << Hex("A5") + kDefaultReply.left(20) << false;
        // Complete at 5 bytes although 21 are expected: without this, an exception would wait for
        // the silence.
        QTest::newRow("exception") << 21 << Hex("01 83 02 C0 F1") << true;
        QTest::newRow("exception, four bytes") << 21 << Hex("01 83 02 C0") << false;
        QTest::newRow("exception with a bad crc") << 21 << Hex("01 83 02 C0 F2") << false;
        // The first five bytes carry a matching CRC, but function 03 lacks the 0x80 of an
        // exception. Stopping there would cut off a reply that is still arriving.
        QTest::newRow("five bytes with a good crc, no exception") << 21 << Sealed("01 03 00") + Hex("01 90") << false;
        QTest::newRow("six bytes of an echo") << 8 << Echo(kWrite).left(6) << false;
        QTest::newRow("the whole echo") << 8 << Echo(kWrite) << true;
        // 256 bytes is the longest Modbus RTU frame, so this much garbage still waits for the
        // silence. One byte more, in the next row, is handed over whatever it holds; otherwise a
        // line that never falls silent would let the bytes pile up.
        QTest::newRow("a frame's worth of garbage") << 21 << QByteArray(256, 'x') << false;
        QTest::newRow("more than any frame") << 21 << QByteArray(257, 'x') << true;
    }
    void completeness()
    {
        QFETCH(int, length);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        // The table has no function column, so it is derived from the length: the rows of 8 are
        // write echoes, function 6, and the rows of 21 are reads, function 3.
        const std::uint8_t function = static_cast<std::uint8_t>(bytes.size() > 1 && length == 8 ? 6 : 3);
        QCOMPARE(ReplyComplete(ReplyShape{length, function}, bytes), complete);
    }

    void names_data()
    {
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("ok") << Verdict::Sound << 0 << "ok";
        QTest::newRow("bad-crc") << Verdict::BadCrc << 0 << "bad-crc";
        QTest::newRow("exception 2") << Verdict::Exception << 2 << "exception-02";
        // The code is written as two upper-case hex digits, so 11 gives 0B and 2 gives 02.
        QTest::newRow("exception 0x0B") << Verdict::Exception << 11 << "exception-0B";
        QTest::newRow("cut-short") << Verdict::CutShort << 0 << "cut-short";
        QTest::newRow("other-device") << Verdict::OtherDevice << 0 << "other-device";
        QTest::newRow("other-function") << Verdict::OtherFunction << 0 << "other-function";
        QTest::newRow("wrong-count") << Verdict::WrongCount << 0 << "wrong-count";
        QTest::newRow("noise") << Verdict::Noise << 0 << "noise";
        QTest::newRow("no-reply") << Verdict::NoReply << 0 << "no-reply";
        QTest::newRow("stray") << Verdict::Stray << 0 << "stray";
    }
    void names()
    {
        QFETCH(Verdict, verdict);
        QFETCH(int, code);
        QFETCH(QString, name);
        // Only the verdict and the code are set; the judgement's other fields keep their defaults,
        // so the name must not depend on them.
        QCOMPARE(VerdictName({verdict, static_cast<std::uint8_t>(code)}), name);
    }
};

// Runs the slots without creating an application object, so nothing here may rely on an event loop
// or a window. The .moc include below is needed because the Q_OBJECT class is defined in a source
// file, not a header.
QTEST_APPLESS_MAIN(TestReplyJudgement)
#include "test_reply_judgement.moc"
