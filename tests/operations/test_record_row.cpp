// The commissioning record's rows as text: CSV quoting, the time, the hex
// bytes, and each kind of request with each verdict. Values stand only in
// the row of a sound register read.
#include "framing/frames.h"
#include "framing/register_decoding.h"
#include "operations/record_row.h"
#include "support/hex_bytes.h"

#include <QTest>
#include <QTimeZone>

using framing::Judgement;
using framing::RequestKind;
using framing::Verdict;

namespace {

// Decodes as UTF-8, since some expected texts hold 串口1 or the … of a shortened reply; read as
// Latin-1 they would come out as other characters and match nothing.
QString S(const char* text) { return QString::fromUtf8(text); }

// An offset of zero seconds and a millisecond part that is not zero, so that the expected text
// below must show both +00:00 and .123.
const QDateTime kTime(QDate(2026, 12, 31), QTime(10, 15, 2, 123), QTimeZone(0));
const QString kTimeText = S("2026-12-31T10:15:02.123+00:00");

// co2sim's reply to the default read: 400 ppm, range scale 1.0000, offset -100.
const QByteArray kReadReply = Hex("01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB");
// Station 1, function 3, start 0, count 8: the six bytes 01 03 00 00 00 08, with the CRC 44 0C
// behind them. The hex is spelt out by hand below, so a change in the frame builder shows here as
// well.
const framing::Frame kRead = framing::RegisterReadFrame(1, 3, 0, 8);
const QString kReadText = S("01 03 00 00 00 08 44 0C");
const QString kReadReplyText = S("01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB");
// The first comma closes the outcome and nothing follows the eighth, so this goes straight behind
// the outcome with no separator of its own.
const QString kNoValues = S(",,,,,,,,");  // eight empty value columns

// Decodes without asking for a verdict, so a test can hand RecordLine values that belong to a bad
// reply. The start address is text and says which value column the first register falls in.
framing::RegisterDecoding Decoded(const QByteArray& reply, const char* startId = "0")
{
    return framing::DecodeRegisters(reply, QString::fromLatin1(startId));
}

}  // namespace

// Lets addColumn and QFETCH carry a whole RecordRow. The macro has to stand outside any namespace
// and ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(RecordRow)

class TestRecordRow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void header()
    {
        // Six columns describe the exchange and eight hold values, in register order. The rows
        // below end in CRLF too, and their commas must add up to the same fourteen columns.
        QCOMPARE(RecordHeader(), S("time,port,kind,request,reply,outcome,co2_ppm,da_output,range_scale,offset,"
                                   "range_max,alarm_limit,da_max,da_min\r\n"));
    }

    // Two steps are pinned here: a leading ' for what looks like a formula, then the quoting. Rows
    // that need both show the order.
    void csvField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << S("/dev/ttyUSB0") << S("/dev/ttyUSB0");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("spaces stay bare") << S(" 01 03 ") << S(" 01 03 ");
        QTest::newRow("comma") << S("a,b") << S("\"a,b\"");
        // The inner quotes are doubled and the whole is wrapped: say "hi" becomes "say ""hi""".
        QTest::newRow("quote") << S("say \"hi\"") << S("\"say \"\"hi\"\"\"");
        // One quote becomes four: the quote doubled, plus the pair around the field.
        QTest::newRow("only a quote") << S("\"") << S("\"\"\"\"");
        QTest::newRow("line feed") << S("a\nb") << S("\"a\nb\"");
        QTest::newRow("carriage return") << S("a\rb") << S("\"a\rb\"");
        QTest::newRow("all of them") << S("\",\r\n") << S("\"\"\",\r\n\"");
        QTest::newRow("not ASCII") << S("串口1") << S("串口1");
        // What a spreadsheet would run as a formula gets a leading '; numbers stay numbers.
        QTest::newRow("=") << S("=1+2") << S("'=1+2");
        QTest::newRow("+") << S("+1+2") << S("'+1+2");
        QTest::newRow("-") << S("-1+2") << S("'-1+2");
        QTest::newRow("@") << S("@SUM(A1)") << S("'@SUM(A1)");
        QTest::newRow("tab") << S("\t=1") << S("'\t=1");
        // The ' goes in before the quoting, so it stands inside the quotes as part of the text.
        // Put outside, it would leave a field that does not begin with a quote, and the line break
        // in it would end the row.
        QTest::newRow("carriage return, quoted too") << S("\r=1") << S("\"'\r=1\"");
        QTest::newRow("formula with a comma and a quote") << S("=HYPERLINK(\"x\",1)")
                                                          << S("\"'=HYPERLINK(\"\"x\"\",1)\"");
        QTest::newRow("lone minus") << S("-") << S("'-");
        QTest::newRow("minus, then a word") << S("-inf") << S("'-inf");
        // The blank is enough to make this text rather than a number, though a parser that skips
        // white space would accept it.
        QTest::newRow("number with a trailing blank") << S("-100 ") << S("'-100 ");
        QTest::newRow("negative whole number") << S("-100") << S("-100");
        QTest::newRow("negative decimal") << S("-0.5000") << S("-0.5000");
        QTest::newRow("plus number") << S("+7") << S("+7");
        // What counts is the first character; an = later in the text changes nothing.
        QTest::newRow("= further in stays") << S("COM1==1") << S("COM1==1");
    }
    void csvField()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(CsvField(text), field);
    }

    void recordTime_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC") << kTime << kTimeText;
        // 8 * 3600 seconds is +08:00, and the 6 ms are padded to .006.
        QTest::newRow("east") << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), QTimeZone(8 * 3600))
                              << S("2026-01-02T03:04:05.006+08:00");
        // 19800 s is 5 h 30 min, so the minus sign must cover hours and minutes together: -05:30.
        QTest::newRow("west, half hour") << QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59, 999), QTimeZone(-19800))
                                         << S("2026-01-02T23:59:59.999-05:30");
        // 20700 s is 5 h (18000) and 45 min (2700).
        QTest::newRow("quarter hour") << QDateTime(QDate(2026, 6, 30), QTime(0, 0, 0, 0), QTimeZone(20700))
                                      << S("2026-06-30T00:00:00.000+05:45");
        // Qt's own ISO text ends a UTC time in Z. The record wants +00:00 here as well, so that
        // the column has one form.
        QTest::newRow("Qt's UTC") << QDateTime(QDate(2026, 6, 30), QTime(12, 0, 0, 40), QTimeZone::utc())
                                  << S("2026-06-30T12:00:00.040+00:00");
    }
    void recordTime()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(RecordTime(time), text);
    }

    void hexBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QByteArray() << QString();
        QTest::newRow("one") << Hex("0A") << S("0A");
        QTest::newRow("frame") << Hex("01 03 00 00 00 08 44 0C") << kReadText;
        // Bytes from 80 up are negative where char is signed; widened without care, FF would print
        // with more than two digits.
        QTest::newRow("high bytes") << Hex("FF 80 7F") << S("FF 80 7F");
    }
    void hexBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(HexBytes(bytes), text);
    }

    // A reply up to 683 bytes (2,048 characters of hex) is whole; a longer
    // one keeps its first 683 bytes and says how long it was.
    void replyCell_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("shown");  // the bytes whose hex stands in the cell
        QTest::addColumn<QString>("tail");
        QTest::newRow("none") << 0 << 0 << QString();
        QTest::newRow("a reply") << 21 << 21 << QString();
        // Two digits a byte and a blank between bytes: 683 * 2 + 682 = 2048 characters, exactly
        // the limit. One byte more would make 2051.
        QTest::newRow("the longest whole") << 683 << 683 << QString();
        QTest::newRow("one byte more") << 684 << 683 << S(" … (684 bytes)");
        QTest::newRow("a flood at the receive cap") << 65536 << 683 << S(" … (65536 bytes)");
    }
    void replyCell()
    {
        QFETCH(int, length);
        QFETCH(int, shown);
        QFETCH(QString, tail);
        QByteArray reply(length, '\0');
        // The cast keeps the low eight bits, so byte 37 (259) is 03. Neighbouring bytes differ,
        // and a cell cut from the wrong place would not match.
        for (int i = 0; i < length; ++i)
            reply[i] = char(i * 7);
        const QString cell = ReplyCell(reply);
        QCOMPARE(cell, HexBytes(reply.left(shown)) + tail);
        // The limit holds for the hex alone; the tail with the length comes on top of it.
        QVERIFY(cell.size() - tail.size() <= kReplyCellHexChars);
    }

    // The row carries the cell, quoted as any other.
    void floodedRowStaysSmall()
    {
        // Written out in full, these bytes would take 65536 * 3 - 1 = 196,607 characters.
        const QByteArray flood(65536, char(0x5A));
        RecordRow row{kTime, S("/dev/ttyUSB0"), RequestKind::RegisterRead, kRead, flood, {Verdict::Noise}, {}};
        const QString line = RecordLine(row);
        // The cell takes 2048 characters of hex and 16 of tail; with time, port, request, outcome
        // and commas the line comes to 2152. The bound leaves a little room, but none for a reply
        // that is not shortened.
        QVERIFY2(line.size() < 2200, qPrintable(QString::number(line.size())));
        // The commas on both sides show that this cell goes in bare: hex, … and brackets need no
        // quotes.
        QVERIFY(line.contains(u',' + ReplyCell(flood) + u','));
    }

    void recordLine_data()
    {
        QTest::addColumn<RecordRow>("row");
        QTest::addColumn<QString>("line");
        const QString port = S("/dev/ttyUSB0");
        const QString lead = kTimeText + S(",/dev/ttyUSB0,");
        // Time and port are the same for these rows, so an expected line differs from the kind
        // column on. Leaving out the decoding gives an empty one.
        const auto row = [&](RequestKind kind, framing::Frame request, const QByteArray& reply, Judgement judgement,
                             framing::RegisterDecoding decoding = {}) {
            return RecordRow{kTime, port, kind, request, reply, judgement, std::move(decoding)};
        };
        const framing::Frame write = framing::ParameterWriteFrame(1, 0xFF9C);
        const QByteArray writeEcho = Hex("FA 06 0A 02 FF 9C 7F C0");
        const framing::Frame change = framing::AddressChangeFrame(1, 2);
        const framing::Frame addressRead = framing::AddressReadFrame();

        // The data bytes in pairs: 01 90 is 400, 27 10 is 10000 and shows as 1.0000 by its scale,
        // FF 9C is -100 as a signed number, 07 D0 is 2000, 03 E8 is 1000.
        QTest::newRow("sound read: every value")
            << row(RequestKind::RegisterRead, kRead, kReadReply, {Verdict::Sound}, Decoded(kReadReply))
            << lead + S("read,") + kReadText + u',' + kReadReplyText + S(",ok,400,0,1.0000,-100,2000,1000,0,0\r\n");
        // Registers 2 and 3 read from start address 2: the range scale and offset columns only.
        const framing::Frame partial = framing::RegisterReadFrame(1, 3, 2, 2);
        const QByteArray partialReply = Hex("01 03 04 27 10 FF 9C 00 00");
        // The two columns before and the four after the values stay empty but keep their commas,
        // so 1.0000 still stands under range_scale.
        QTest::newRow("sound read: two values")
            << row(RequestKind::RegisterRead, partial, partialReply, {Verdict::Sound}, Decoded(partialReply, "2"))
            << lead + S("read,01 03 00 02 00 02 65 CB,01 03 04 27 10 FF 9C 00 00,ok,,,1.0000,-100,,,,\r\n");
        // The decoding does hold eight values here, so the columns must be blanked by the verdict
        // and not by finding nothing to print.
        QTest::newRow("bad crc read, decoding handed over all the same")
            << row(RequestKind::RegisterRead, kRead, kReadReply, {Verdict::BadCrc}, Decoded(kReadReply))
            << lead + S("read,") + kReadText + u',' + kReadReplyText + S(",bad-crc") + kNoValues + S("\r\n");
        QTest::newRow("exception") << row(RequestKind::RegisterRead, kRead, Hex("01 83 04 40 F3"),
                                          {Verdict::Exception, 4})
                                   << lead + S("read,") + kReadText + S(",01 83 04 40 F3,exception-04") + kNoValues
                                          + S("\r\n");
        // 0x1A would read 26 in decimal. The code 04 of the row above looks the same in both, so
        // it takes this one to tell them apart.
        QTest::newRow("exception code in hex")
            << row(RequestKind::RegisterRead, kRead, Hex("01 83 1A 00 00"), {Verdict::Exception, 0x1A})
            << lead + S("read,") + kReadText + S(",01 83 1A 00 00,exception-1A") + kNoValues + S("\r\n");
        QTest::newRow("cut short") << row(RequestKind::RegisterRead, kRead, Hex("01 03 10 01"), {Verdict::CutShort})
                                   << lead + S("read,") + kReadText + S(",01 03 10 01,cut-short") + kNoValues
                                          + S("\r\n");
        // Two commas in a row: the reply column is empty but still there, and the outcome does not
        // slip to the left.
        QTest::newRow("no reply") << row(RequestKind::RegisterRead, kRead, {}, {Verdict::NoReply})
                                  << lead + S("read,") + kReadText + S(",,no-reply") + kNoValues + S("\r\n");
        QTest::newRow("other device") << row(RequestKind::RegisterRead, kRead, Hex("02 03"), {Verdict::OtherDevice})
                                      << lead + S("read,") + kReadText + S(",02 03,other-device") + kNoValues
                                             + S("\r\n");
        QTest::newRow("other function") << row(RequestKind::RegisterRead, kRead, Hex("01 04"), {Verdict::OtherFunction})
                                        << lead + S("read,") + kReadText + S(",01 04,other-function") + kNoValues
                                               + S("\r\n");
        // 0E announces 14 data bytes where eight registers need 16.
        QTest::newRow("wrong count") << row(RequestKind::RegisterRead, kRead, Hex("01 03 0E"), {Verdict::WrongCount})
                                     << lead + S("read,") + kReadText + S(",01 03 0E,wrong-count") + kNoValues
                                            + S("\r\n");
        QTest::newRow("noise") << row(RequestKind::RegisterRead, kRead, Hex("A5 5A"), {Verdict::Noise})
                               << lead + S("read,") + kReadText + S(",A5 5A,noise") + kNoValues + S("\r\n");
        // A sound verdict is not enough for values: the kind must be a read too, even with a
        // decoding of the echo handed over.
        QTest::newRow("sound write: an echo, no values")
            << row(RequestKind::ParameterWrite, write, writeEcho, {Verdict::Sound}, Decoded(writeEcho))
            << lead + S("write,FA 06 0A 02 FF 9C 7F C0,FA 06 0A 02 FF 9C 7F C0,ok") + kNoValues + S("\r\n");
        QTest::newRow("address change") << row(RequestKind::AddressChange, change, Hex("01 06 0B 00 00 02 0A 2F"),
                                               {Verdict::Sound})
                                        << lead + S("address-change,01 06 0B 00 00 02 0A 2F,01 06 0B 00 00 02 0A 2F,ok")
                                               + kNoValues + S("\r\n");
        // The request goes to FA (250) while the answer comes from 01 and carries 00 01; that
        // address stands in the reply cell and in no value column.
        QTest::newRow("address read") << row(RequestKind::AddressRead, addressRead, Hex("01 03 02 00 01 79 84"),
                                             {Verdict::Sound})
                                      << lead + S("address-read,FA 03 00 00 00 01 91 81,01 03 02 00 01 79 84,ok")
                                             + kNoValues + S("\r\n");
        RecordRow odd = row(RequestKind::RegisterRead, kRead, {}, {Verdict::NoReply});
        // A comma and quotes in one name: the port column has to go through the same quoting as
        // the rest. The expected line starts from kTimeText, as lead already holds the usual port.
        odd.port = S("COM1, \"left\"");
        QTest::newRow("port quoted") << odd
                                     << kTimeText + S(",\"COM1, \"\"left\"\"\",read,") + kReadText + S(",,no-reply")
                                            + kNoValues + S("\r\n");
        // --port 'COM1==1+2' names the device "=1+2": a spreadsheet must not run it.
        RecordRow formula = row(RequestKind::RegisterRead, kRead, {}, {Verdict::NoReply});
        formula.port = S("=1+2");
        QTest::newRow("port a formula") << formula
                                        << kTimeText + S(",'=1+2,read,") + kReadText + S(",,no-reply") + kNoValues
                                               + S("\r\n");
    }
    void recordLine()
    {
        QFETCH(RecordRow, row);
        QFETCH(QString, line);
        QCOMPARE(RecordLine(row), line);
    }

    // The finder's rows: a device listed says "found" whatever its verdict;
    // only a sound read carries the CO2 value.
    void foundLine()
    {
        const QString lead = kTimeText + S(",/dev/ttyUSB0,read,03 03 00 00 00 01 85 E8,");
        const framing::Frame co2Read = framing::RegisterReadFrame(3, 3, 0, 1);
        const QByteArray co2Reply = Hex("03 03 02 01 90 C0 78");
        const RecordRow sound{kTime, S("/dev/ttyUSB0"), RequestKind::RegisterRead, co2Read, co2Reply,
                              {Verdict::Sound}, Decoded(co2Reply)};
        // The second argument takes the place of the verdict's name in the outcome column. 01 90
        // gives 400, and seven commas follow for the registers not read.
        QCOMPARE(RecordLine(sound, S("found")), lead + S("03 03 02 01 90 C0 78,found,400,,,,,,,\r\n"));
        const QByteArray refusal = Hex("03 83 02 C0 F1");
        const RecordRow refused{kTime, S("/dev/ttyUSB0"), RequestKind::RegisterRead, co2Read, refusal,
                                {Verdict::Exception, 2}, Decoded(refusal)};
        // "found" hides the verdict, so the refusal can be told from the reply cell (83 02) and
        // the empty values alone.
        QCOMPARE(RecordLine(refused, S("found")), lead + S("03 83 02 C0 F1,found") + kNoValues + S("\r\n"));
    }
};

// These tests need no window, so a core application is enough and they run without a display.
QTEST_GUILESS_MAIN(TestRecordRow)
#include "test_record_row.moc"
