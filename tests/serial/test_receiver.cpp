// The receiver on a fake clock: bytes with their arrival times in, sayings
// out, each timing bound from both sides.
#include "framing/crc16.h"
#include "framing/line_timing.h"
#include "serial/receiver.h"

#include <QTest>

namespace {

using Said = Receiver::Said;

// As the serial control times the line: the frame gap, and 20 ms more for
// part of a reply or a stray burst.
Receiver::Timing TimingAt(int baud)
{
    const qint64 gap = framing::FrameGapUs(baud);
    return {gap, gap + 20'000};
}

QByteArray Sealed(const QByteArray& body)
{
    const framing::Crc crc = framing::Crc16(
        {reinterpret_cast<const std::uint8_t*>(body.constData()), static_cast<std::size_t>(body.size())});
    return body + char(crc.HiByte) + char(crc.LoByte);
}

// The whole reply to a read of eight registers: 21 bytes.
QByteArray ReadReply() { return Sealed(QByteArray::fromHex("010310019000002710FF9C07D003E800000000")); }

constexpr framing::ReplyShape kReadShape{21, 3};

struct Saying {
    Said said;
    QByteArray bytes;
    qint64 atUs;
};

struct Arrival {
    QByteArray bytes;
    qint64 atUs;
};

// The bytes in pieces of `piece`, each byte a character's time after the
// one before, `gapUs` of silence between pieces, from `startUs`.
QList<Arrival> Paced(const QByteArray& bytes, int piece, qint64 gapUs, int baud, qint64 startUs = 0)
{
    QList<Arrival> arrivals;
    qint64 t = startUs;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            t += (i % piece == 0) ? gapUs : framing::LineUs(1, baud);
        arrivals.append({bytes.mid(i, 1), t});
    }
    return arrivals;
}

// Drives the receiver as the serial control does: before each arrival, it
// looks whenever the receiver asks to be looked at; at the end, until it
// asks no more. Every saying is taken.
QList<Saying> Drive(Receiver& r, const QList<Arrival>& arrivals)
{
    QList<Saying> sayings;
    const auto lookUntil = [&](qint64 untilUs) {
        while (const std::optional<qint64> next = r.NextLookUs()) {
            if (*next > untilUs)
                return;
            const Said said = r.Look(*next);
            if (said == Said::Nothing)
                return;
            sayings.append({said, r.Take(), *next});
        }
    };
    for (const Arrival& a : arrivals) {
        lookUntil(a.atUs);
        r.Feed(a.bytes, a.atUs);
        lookUntil(a.atUs);  // a reply whole with this byte is said at its arrival
    }
    lookUntil(std::numeric_limits<qint64>::max());
    return sayings;
}

}  // namespace

Q_DECLARE_METATYPE(Receiver::Said)

class TestReceiver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A whole reply is said at its last byte's arrival, however it comes.
    void wholeReplyAtItsLastByte_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("piece");
        for (const int baud : {9600, 19200})
            for (const int piece : {1, 7, 21})
                QTest::addRow("%d baud, pieces of %d", baud, piece) << baud << piece;
    }
    void wholeReplyAtItsLastByte()
    {
        QFETCH(int, baud);
        QFETCH(int, piece);
        Receiver r;
        r.SetTiming(TimingAt(baud));
        r.Await(kReadShape, 1'000'000);
        // Gaps a little below the silence: still one reply.
        const QList<Arrival> arrivals = Paced(ReadReply(), piece, TimingAt(baud).silenceUs - 1, baud, 5'000);
        const QList<Saying> sayings = Drive(r, arrivals);
        QCOMPARE(sayings.size(), 1);
        QCOMPARE(sayings[0].said, Said::WholeReply);
        QCOMPARE(sayings[0].bytes, ReadReply());
        QCOMPARE(sayings[0].atUs, arrivals.last().atUs);
    }

    // A gap of the silence or more between pieces ends the reply at the gap;
    // one below it keeps one reply. Pieces of 1, 7 and 21 bytes (a whole
    // reply's bytes less its last, then the last).
    void gapAgainstTheSilence_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("piece");
        QTest::addColumn<qint64>("gapFromSilenceUs");
        QTest::addColumn<bool>("kept");
        for (const int baud : {9600, 19200})
            for (const int piece : {1, 7, 20}) {
                QTest::addRow("%d baud, pieces of %d, gap 1 us short", baud, piece)
                    << baud << piece << qint64(-1) << true;
                QTest::addRow("%d baud, pieces of %d, gap at the silence", baud, piece)
                    << baud << piece << qint64(0) << false;
                QTest::addRow("%d baud, pieces of %d, gap 1 us past", baud, piece)
                    << baud << piece << qint64(1) << false;
            }
    }
    void gapAgainstTheSilence()
    {
        QFETCH(int, baud);
        QFETCH(int, piece);
        QFETCH(qint64, gapFromSilenceUs);
        QFETCH(bool, kept);
        Receiver r;
        r.SetTiming(TimingAt(baud));
        r.Await(kReadShape, 1'000'000);
        const QList<Arrival> arrivals = Paced(ReadReply(), piece, TimingAt(baud).silenceUs + gapFromSilenceUs, baud);
        const QList<Saying> said = Drive(r, arrivals);
        if (kept) {
            QCOMPARE(said.size(), 1);
            QCOMPARE(said[0].said, Said::WholeReply);
            return;
        }
        // The first piece is the reply, cut by the silence after its last
        // byte; each piece after it is a stray burst of its own.
        QCOMPARE(said.size(), (ReadReply().size() + piece - 1) / piece);
        QCOMPARE(said[0].said, Said::SilenceAfterPart);
        QCOMPARE(said[0].bytes, ReadReply().left(piece));
        QCOMPARE(said[0].atUs, arrivals[piece - 1].atUs + TimingAt(baud).silenceUs);
        for (qsizetype i = 1; i < said.size(); ++i)
            QCOMPARE(said[i].said, Said::StrayBurst);
    }

    // The verdict depends on the gap alone: as it grows, one switch from a
    // whole reply to one cut short, never back.
    void oneSwitchAsTheGapGrows()
    {
        for (const int baud : {9600, 19200}) {
            int switches = 0;
            bool whole = true;
            for (qint64 gap = 0; gap <= 2 * TimingAt(baud).silenceUs; gap += 250) {
                Receiver r;
                r.SetTiming(TimingAt(baud));
                r.Await(kReadShape, 1'000'000);
                const QList<Saying> said = Drive(r, Paced(ReadReply(), 7, gap, baud));
                const bool nowWhole = said.first().said == Said::WholeReply;
                QCOMPARE(nowWhole, gap < TimingAt(baud).silenceUs);
                switches += nowWhole != whole;
                whole = nowWhole;
            }
            QCOMPARE(switches, 1);
        }
    }

    // As many bytes as the whole reply but no good CRC: said after the frame
    // gap alone, not the longer silence.
    void spoiltWholeLengthAfterTheFrameGap()
    {
        for (const int baud : {9600, 19200}) {
            QByteArray spoilt = ReadReply();
            spoilt[20] = char(spoilt[20] ^ 0xFF);
            Receiver r;
            r.SetTiming(TimingAt(baud));
            r.Await(kReadShape, 1'000'000);
            r.Feed(spoilt, 10'000);
            const qint64 due = 10'000 + framing::FrameGapUs(baud);
            QCOMPARE(r.NextLookUs(), std::optional<qint64>(due));
            QCOMPARE(r.Look(due - 1), Said::Nothing);
            QCOMPARE(r.Look(due), Said::SilenceAfterPart);
            QCOMPARE(r.Take(), spoilt);
        }
    }

    // An exception reply is whole at its five bytes.
    void exceptionReplyIsWhole()
    {
        Receiver r;
        r.SetTiming(TimingAt(9600));
        r.Await(kReadShape, 1'000'000);
        r.Feed(Sealed(QByteArray::fromHex("018302")), 7'000);
        QCOMPARE(r.Look(7'000), Said::WholeReply);
    }

    // No byte by the reply's time: no reply, not a moment before. A byte
    // just in time is a reply begun, left to the silence.
    void noReplyAtItsTime()
    {
        Receiver r;
        r.SetTiming(TimingAt(9600));
        r.Await(kReadShape, 500'000);
        QCOMPARE(r.NextLookUs(), std::optional<qint64>(500'000));
        QCOMPARE(r.Look(499'999), Said::Nothing);
        QCOMPARE(r.Look(500'000), Said::NoReply);
        QVERIFY(!r.Awaiting());
        QCOMPARE(r.Look(600'000), Said::Nothing);

        r.Await(kReadShape, 500'000);
        r.Feed(QByteArray::fromHex("01"), 499'999);
        QCOMPARE(r.Look(500'000), Said::Nothing);
        QCOMPARE(r.Look(499'999 + TimingAt(9600).silenceUs), Said::SilenceAfterPart);
    }

    // Bytes no reply is awaited for, before any request or after a reply
    // said, are a stray burst once the line is silent; a gap below the
    // silence keeps one burst.
    void strayBursts()
    {
        const qint64 silence = TimingAt(9600).silenceUs;
        Receiver r;
        r.SetTiming(TimingAt(9600));
        r.Feed(QByteArray::fromHex("A55A"), 1'000);
        r.Feed(QByteArray::fromHex("A5"), 1'000 + silence - 1);
        const qint64 due = 1'000 + 2 * silence - 1;
        QCOMPARE(r.Look(due - 1), Said::Nothing);
        QCOMPARE(r.Look(due), Said::StrayBurst);
        QCOMPARE(r.Take(), QByteArray::fromHex("A55AA5"));

        r.Await(kReadShape, 1'000'000);
        const QList<Saying> said = Drive(r, {{ReadReply(), 100'000}, {QByteArray::fromHex("0102"), 100'001}});
        QCOMPARE(said.size(), 2);
        QCOMPARE(said[0].said, Said::WholeReply);
        QCOMPARE(said[1].said, Said::StrayBurst);
        QCOMPARE(said[1].bytes, QByteArray::fromHex("0102"));
        QCOMPARE(said[1].atUs, 100'001 + silence);
    }

    // Dropped while awaited: the reply counts afresh, and what was dropped
    // never shows.
    void dropCountsAfresh()
    {
        Receiver r;
        r.SetTiming(TimingAt(9600));
        r.Await(kReadShape, 1'000'000);
        r.Feed(ReadReply().left(12), 1'000);
        r.Drop();
        QVERIFY(r.Awaiting());
        QCOMPARE(r.NextLookUs(), std::optional<qint64>(1'000'000));
        r.Feed(ReadReply(), 2'000);
        QCOMPARE(r.Look(2'000), Said::WholeReply);
        QCOMPARE(r.Take(), ReadReply());
    }

    // Said once: the same bytes are not said again, new bytes start anew.
    void saidOnce()
    {
        Receiver r;
        r.SetTiming(TimingAt(9600));
        r.Feed(QByteArray::fromHex("AA"), 0);
        QCOMPARE(r.Look(TimingAt(9600).silenceUs), Said::StrayBurst);
        QCOMPARE(r.Look(10 * TimingAt(9600).silenceUs), Said::Nothing);
        QVERIFY(!r.NextLookUs());
        r.Feed(QByteArray::fromHex("BB"), 100'000);
        QCOMPARE(r.Look(100'000 + TimingAt(9600).silenceUs), Said::StrayBurst);
        QCOMPARE(r.Take(), QByteArray::fromHex("AABB"));
    }
};

QTEST_GUILESS_MAIN(TestReceiver)
#include "test_receiver.moc"
