/*
 * Runs a SerialControl against the slave side of a pseudo-terminal while the test writes and reads
 * at the master side, and checks the events, counts, bytes and open state it reports. Line ties
 * the two together and records the kind and time of the events raised through OnComm. The control
 * finds its device through an environment variable, so that has to be set before the port is
 * opened. Events arrive from the event loop, so a test must let the loop run before it counts
 * them. Tests with rows take them from the _data slot of the same name.
 */
#include "framing/crc16.h"
#include "serial/serial_control.h"
#include "support/pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <QTemporaryDir>

#include <cmath>

#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

// Has to agree with the COM9 in the variable name that PointPortAt sets; a change to one needs the
// same change to the other.
constexpr int kPort = 9;
// 65536 bytes. floodStaysBounded expects InBufferCount to stop at exactly this figure, so the
// number follows the control's own limit and has to change with it.
constexpr int kReceiveBufferCap = 64 * 1024;
// A few bytes through a pseudo-terminal, or the event they raise: milliseconds.
constexpr int kArrivalMs = 2000;

// fromHex skips characters that are not hex digits instead of failing, so a mistyped literal gives
// other or fewer bytes, not an error.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// The variable belongs to the whole process and outlives the test that set it. A test that opens a
// port therefore sets it first, mostly through Line's constructor.
void PointPortAt(const QString& device) { qputenv("CO2TOOL_COM9", device.toLocal8Bit()); }

// Lets posted work (the control delivers its events from the event loop) run.
void Settle() { QTest::qWait(50); }

// Byte i is i * step modulo 251. As 251 is prime, the steps used here repeat only after 251 bytes,
// which lines up with no power-of-two block, so a lost or moved block shows. With step 7, byte 35
// is 245 and byte 36 is 252 % 251 = 1.
QByteArray Pattern(qsizetype size, int step)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * step) % 251);
    return bytes;
}

// Processor time used by the whole process, all threads together. Only the difference between two
// calls means anything, to be set against wall time as deviceVanishes does.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Line speed of the pseudo-terminal: the master reports the termios of its slave.
speed_t LineSpeed(const Pty& pty)
{
    termios t{};
    // B0 equals none of the speeds the tests expect, so a failed query shows up as a mismatch and
    // cannot pass for a right speed.
    if (tcgetattr(pty.masterFd(), &t) != 0)
        return B0;
    return cfgetospeed(&t);
}

// The bytes with their CRC after them.
QByteArray Sealed(const QByteArray& body)
{
    const framing::Crc crc = framing::Crc16(
        {reinterpret_cast<const std::uint8_t*>(body.constData()), static_cast<std::size_t>(body.size())});
    // HiByte goes out before LoByte; the other way round, a reply would no longer count as whole.
    // Sealing adds two bytes: the three of 018302 become a five-byte exception reply, the six of
    // FA060A0003E8 an eight-byte echo.
    return body + char(crc.HiByte) + char(crc.LoByte);
}

// A whole reply to a read of eight registers: 21 bytes.
QByteArray ReadReply()
{
    // The third byte, 10 in hex, counts the 16 data bytes that follow. Three bytes before the
    // data, 16 of data and two of CRC make the 21 that the tests pass to Await as the length.
    return Sealed(Hex("010310"
                      "019000002710FF9C07D003E800000000"));
}

// The bytes in pieces of `piece`, `gapMs` apart, the event loop running meanwhile.
bool WritePaced(Pty& pty, const QByteArray& bytes, int piece, int gapMs)
{
    // Pauses fall only between pieces, none before the first or after the last, so a clock read on
    // return is close to the last byte's time. 21 bytes in pieces of 4 make six writes, the last
    // of a single byte since mid() stops at the end, with five pauses.
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        if (at > 0)
            QTest::qWait(gapMs);
        if (!pty.write(bytes.mid(at, piece)))
            return false;
    }
    return true;
}

// A serial control on a fresh pseudo-terminal, recording the kind and the time
// of every event.
struct Line {
    Line()
    {
        // Started before the connection is made, because the handler reads elapsed() for each
        // event it records.
        clock.start();
        QObject::connect(&control, &SerialControl::OnComm, &control, [this] {
            events.append(control.CommEvent());
            eventMs.append(clock.elapsed());
        });
        // A test may point the variable elsewhere later without another setCommPort:
        // openFailureReason does so and expects the next open to go to the new device.
        PointPortAt(pty.slavePath());
        control.setCommPort(kPort);
    }
    // If the pseudo-terminal could not be made, the port is not touched and the result is false,
    // so the caller's QVERIFY stops the test there.
    bool Open() { return pty.isOpen() && control.setPortOpen(true); }

    // As a request does: receive events on, the reply of this shape awaited.
    void Await(int length, int function)
    {
        // The threshold outlives the wait. Once the wait is over, bytes raise an event only when
        // `length` of them are waiting: noReplyAfterTimeout relies on this for its late 21-byte
        // reply, and laterBytesWakeAgain has to lower it to 1 to notice a single byte.
        control.setRThreshold(length);
        control.AwaitReply({length, std::uint8_t(function)});
    }

    // Declared before the control, so the control is destroyed first, while its pseudo-terminal
    // still exists.
    Pty pty;
    SerialControl control;
    QElapsedTimer clock;
    QList<int> events;
    QList<qint64> eventMs;
};

// How laterBytesWakeAgain brings a wait to its end. The first three are recognised by the one
// event they raise; Closed is brought about by closing and reopening the port, with no event
// waited for.
enum class Ending { WholeReply, CutReply, NeverBegun, Closed };

// What the handler does, once its nested loop is over, with the bytes that came in during it:
// leave them waiting, discard them, or close the port.
enum class AfterNestedLoop { Keep, Discard, Close };

// What stands at the port's device when it is opened.
enum class Obstacle { Missing, RegularFile, Directory, NotATerminal, Held, NoPermission };

// Starts the holder on `device`; true once it holds it.
bool Hold(QProcess& holder, const QString& device)
{
    // A started process need not have the device yet, so the wait is for the line "held" that the
    // holder prints. The program is looked for beside the test executable. It keeps the device
    // until its write channel is closed and it exits.
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/serial_port_holder"), {device});
    return holder.waitForReadyRead(10000) && holder.readLine().trimmed() == "held";
}

}  // namespace

// These enums travel through the test-data columns as QVariant. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace, and before the
// class that uses the types.
Q_DECLARE_METATYPE(AfterNestedLoop)
Q_DECLARE_METATYPE(Obstacle)
Q_DECLARE_METATYPE(Ending)

class TestSerialControl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closedPortAcceptsConfiguration()
    {
        // No such device exists, so the calls below can succeed only if configuring a closed port
        // does not need the device.
        PointPortAt(QStringLiteral("/dev/co2tool-no-such-device"));
        SerialControl control;
        int events = 0;
        connect(&control, &SerialControl::OnComm, this, [&] { ++events; });

        QVERIFY(control.setCommPort(kPort));
        QVERIFY(control.setSettings(QStringLiteral("9600,N,8,1")));
        control.setInputMode(1);
        control.setInputLen(0);
        control.setInBufferCount(0);
        control.setOutBufferCount(0);
        control.setSThreshold(0);
        control.setRThreshold(1);
        // Closing a port that is not open counts as success.
        QVERIFY(control.setPortOpen(false));
        Settle();

        QVERIFY(!control.PortOpen());
        QCOMPARE(control.Settings(), QStringLiteral("9600,N,8,1"));
        QCOMPARE(control.InputMode(), 1);
        QCOMPARE(control.InputLen(), 0);
        QCOMPARE(control.SThreshold(), 0);
        QCOMPARE(control.RThreshold(), 1);
        QCOMPARE(control.InBufferCount(), 0);
        QCOMPARE(control.OutBufferCount(), 0);
        // On a closed port Output reports failure and Input gives an empty array; neither raises
        // an event.
        QVERIFY(!control.Output(Hex("010300000008440C")));
        QVERIFY(control.Input().isEmpty());
        QCOMPARE(events, 0);
    }

    void receiveThreshold_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<bool>("setAfterArrival");
        QTest::addColumn<QList<QByteArray>>("chunks");
        // Running totals: the number of events recorded so far once each chunk is in. eventsAtEnd
        // is the total after the threshold has been set late, where a row does that.
        QTest::addColumn<QList<int>>("eventsAfterEach");
        QTest::addColumn<int>("eventsAtEnd");

        const QByteArray seven = Hex("01030200077186");
        QTest::newRow("below") << 7 << false << QList{seven.left(6)} << QList{0} << 0;
        QTest::newRow("at") << 7 << false << QList{seven} << QList{1} << 1;
        QTest::newRow("above") << 7 << false << QList{seven + Hex("0A0B")} << QList{1} << 1;
        QTest::newRow("off") << 0 << false << QList{seven} << QList{0} << 0;
        QTest::newRow("split arrival") << 7 << false << QList{seven.left(3), seven.mid(3)} << QList{0, 1} << 1;
        // The event belongs to the arrival, not to crossing the threshold. Two bytes reach the
        // threshold of 2 and give the first event; nothing is read, so the next byte makes three
        // waiting and gives a second.
        QTest::newRow("each arrival while enough wait")
            << 2 << false << QList{seven.left(2), seven.mid(2, 1)} << QList{1, 2} << 2;
        // Setting the threshold counts as an occasion of its own: seven bytes came in with events
        // off, and setting 5 then raises one event with no new byte. In the next row seven are
        // fewer than 9, so none comes.
        QTest::newRow("set while enough wait") << 5 << true << QList{seven} << QList{0} << 1;
        QTest::newRow("set while too few wait") << 9 << true << QList{seven} << QList{0} << 0;
        QTest::newRow("trickle below") << 7 << false
                                       << QList{seven.left(1), seven.mid(1, 1), seven.mid(2, 1), seven.mid(3, 1),
                                                seven.mid(4, 1)}
                                       << QList{0, 0, 0, 0, 0} << 0;
    }

    void receiveThreshold()
    {
        QFETCH(int, threshold);
        QFETCH(bool, setAfterArrival);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<int>, eventsAfterEach);
        QFETCH(int, eventsAtEnd);

        Line line;
        QVERIFY(line.Open());
        // Zero turns receive events off, which lets the late-setting rows fill the buffer silently
        // first.
        line.control.setRThreshold(setAfterArrival ? 0 : threshold);
        int waiting = 0;
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            QVERIFY(line.pty.write(chunks[i]));
            waiting += int(chunks[i].size());
            // Each chunk has to be in before the next is written. Two chunks read together would
            // be one arrival, and the count of events after each would no longer hold.
            QTRY_COMPARE_WITH_TIMEOUT(line.control.InBufferCount(), waiting, kArrivalMs);
            Settle();
            QCOMPARE(line.events.size(), eventsAfterEach[i]);
        }
        if (setAfterArrival)
            line.control.setRThreshold(threshold);
        Settle();
        // Compares number and kind at once: the expected list holds eventsAtEnd copies of the
        // receive event, and is empty for zero.
        QCOMPARE(line.events, QList<int>(eventsAtEnd, SerialControl::comEvReceive));
    }

    // An awaited reply is handed over whole with one event, however it
    // arrives, as soon as it is whole.
    void awaitedReplyComesWhole_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("function");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("read reply at once") << 21 << 3 << ReadReply() << 21 << 0;
        QTest::newRow("read reply byte by byte") << 21 << 3 << ReadReply() << 1 << 1;
        QTest::newRow("read reply in pieces of 4") << 21 << 3 << ReadReply() << 4 << 8;
        QTest::newRow("read reply, 5 then the rest") << 21 << 3 << ReadReply() << 5 << 10;
        // The second byte, 83 in hex, is the awaited function 3 with its high bit set, the Modbus
        // form of an exception. Its five bytes are thus a whole reply although the length awaited
        // is 21.
        QTest::newRow("exception reply byte by byte") << 21 << 3 << Sealed(Hex("018302")) << 1 << 1;
        QTest::newRow("exception reply at once") << 21 << 3 << Sealed(Hex("018302")) << 5 << 0;
        // At 15 ms this is the longest pause among the rows. It has to stay below the control's
        // SilenceMs, or the first six bytes would be handed over as a cut reply.
        QTest::newRow("write echo, 6 then 2") << 8 << 6 << Sealed(Hex("FA060A0003E8")) << 6 << 15;
        QTest::newRow("address read reply byte by byte") << 7 << 3 << Sealed(Hex("0103020001")) << 1 << 1;
    }

    void awaitedReplyComesWhole()
    {
        QFETCH(int, length);
        QFETCH(int, function);
        QFETCH(QByteArray, reply);
        QFETCH(int, piece);
        QFETCH(int, gapMs);
        Line line;
        QVERIFY(line.Open());
        line.Await(length, function);

        QVERIFY(WritePaced(line.pty, reply, piece, gapMs));
        // Read once the last piece is written, so the delay checked below is the control's own and
        // leaves out the time spent on pacing.
        const qint64 lastByteMs = line.clock.elapsed();
        QTRY_COMPARE(line.events.size(), 1);
        // Whole, so not kept until the line has been quiet for SilenceMs.
        QVERIFY2(line.eventMs.first() - lastByteMs < line.control.SilenceMs(), "waited for the silence");
        QCOMPARE(line.events.first(), int(SerialControl::comEvReceive));
        QCOMPARE(line.control.Input(), reply);
        // Leaves time for a second event, such as one for the same reply after a silence, before
        // the count is checked again.
        Settle();
        QCOMPARE(line.events.size(), 1);
    }

    // A reply that stops short or is garbled is handed over once the line has
    // been quiet for SilenceMs after its last byte, and within 0.2 s of it.
    void cutReplyAfterSilence_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("piece");
        QByteArray badCrc = ReadReply();
        // Flipping every bit of the last CRC byte is sure to change it while the length stays 21.
        // That makes the one row here with as many bytes as the whole reply.
        badCrc[20] = char(badCrc[20] ^ 0xFF);
        QTest::newRow("3 bytes at once") << 21 << ReadReply().left(3) << 3;
        QTest::newRow("3 bytes one by one") << 21 << ReadReply().left(3) << 1;
        QTest::newRow("12 bytes one by one") << 21 << ReadReply().left(12) << 1;
        QTest::newRow("12 bytes at once") << 21 << ReadReply().left(12) << 12;
        QTest::newRow("20 bytes one by one") << 21 << ReadReply().left(20) << 1;
        QTest::newRow("21 bytes, bad CRC") << 21 << badCrc << 1;
        QTest::newRow("6 bytes of an echo") << 8 << Sealed(Hex("FA060A0003E8")).left(6) << 6;
    }

    void cutReplyAfterSilence()
    {
        QFETCH(int, length);
        QFETCH(QByteArray, bytes);
        QFETCH(int, piece);
        Line line;
        QVERIFY(line.Open());
        line.Await(length, 3);

        QVERIFY(WritePaced(line.pty, bytes, piece, 1));
        const qint64 lastByteMs = line.clock.elapsed();
        QTRY_COMPARE(line.events.size(), 1);
        const qint64 waitedMs = line.eventMs.first() - lastByteMs;
        qInfo("handed over %lld ms after the last byte", waitedMs);
        // As many bytes as the whole reply: only the frame gap; fewer: the gap and the adapters' allowance.
        const int silence = bytes.size() >= length ? line.control.FrameGapMs() : line.control.SilenceMs();
        // Both sides are bound, since an event raised too early would pass a check for lateness
        // alone. The 21 bytes with a bad CRC are held to the frame gap; 20 of 21, or 6 of 8, to
        // the longer SilenceMs.
        QVERIFY2(waitedMs >= silence, "handed over before the line fell silent");
        QVERIFY2(waitedMs <= 200, "handed over later than 0.2 s after the last byte");
        QCOMPARE(line.events.first(), int(SerialControl::comEvReceive));
        QCOMPARE(line.control.Input(), bytes);
    }

    // However waiting for a reply ends, later bytes go by RThreshold again: a
    // single later byte still raises its event.
    void laterBytesWakeAgain_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("whole reply") << Ending::WholeReply;
        QTest::newRow("cut reply") << Ending::CutReply;
        QTest::newRow("reply never begun") << Ending::NeverBegun;
        QTest::newRow("port closed and opened again") << Ending::Closed;
    }

    void laterBytesWakeAgain()
    {
        QFETCH(Ending, ending);
        Line line;
        QVERIFY(line.Open());
        // Keeps the row that waits for an unanswered request short. The rows that write a reply do
        // so at once, so that it begins well within these 100 ms.
        line.control.setReplyTimeoutMs(100);
        line.Await(21, 3);
        switch (ending) {
        case Ending::WholeReply:
            QVERIFY(line.pty.write(ReadReply()));
            QTRY_COMPARE(line.events.size(), 1);
            break;
        case Ending::CutReply:
            QVERIFY(line.pty.write(ReadReply().left(3)));
            QTRY_COMPARE(line.events.size(), 1);
            break;
        case Ending::NeverBegun:
            QTRY_COMPARE(line.events.size(), 1);
            break;
        case Ending::Closed:
            QVERIFY(line.control.setPortOpen(false));
            QVERIFY(line.control.setPortOpen(true));
            break;
        }
        // Empties the buffer, so that the later byte is the only one waiting. The threshold then
        // goes from the 21 left by Await down to 1; at 21 a single byte would raise nothing.
        line.control.Input();
        line.control.setRThreshold(1);
        // Events still on their way from the first part have to be delivered before the list is
        // cleared, or one of them could pass for the event of the later byte.
        Settle();
        line.events.clear();

        QVERIFY(line.pty.write(Hex("A5")));
        QTRY_COMPARE(line.events.size(), 1);
        QCOMPARE(line.control.Input(), Hex("A5"));
    }

    // A discard while a reply is awaited starts the reply afresh: the next
    // exception reply is handed over as soon as its five bytes are in.
    void discardWhileAwaiting()
    {
        Line line;
        QVERIFY(line.Open());
        line.Await(21, 3);
        QVERIFY(line.pty.write(ReadReply().left(12)));
        // All twelve bytes have to be in before the discard, so that the test is about a reply
        // already partly counted.
        QTRY_COMPARE(line.control.InBufferCount(), 12);

        // The discard must reset the count towards the reply as well as the buffer. Were the
        // twelve bytes still counted, the five of the exception reply would make 17 of 21, and the
        // control would hold them until the silence.
        line.control.setInBufferCount(0);
        QCOMPARE(line.control.InBufferCount(), 0);
        Settle();
        QVERIFY(line.events.isEmpty());

        const QByteArray exception = Sealed(Hex("018302"));
        const qint64 sentMs = line.clock.elapsed();
        QVERIFY(line.pty.write(exception));
        QTRY_COMPARE(line.events.size(), 1);
        QVERIFY2(line.eventMs.first() - sentMs < line.control.SilenceMs(), "waited for the silence");
        QCOMPARE(line.control.Input(), exception);
    }

    // The line goes away while the rest of a reply is awaited: still noticed.
    void deviceVanishesMidReply()
    {
        Line line;
        QVERIFY(line.Open());
        line.Await(21, 3);
        QVERIFY(line.pty.write(ReadReply().left(8)));
        QTRY_COMPARE(line.control.InBufferCount(), 8);
        line.pty.closeMaster();
        QTRY_VERIFY(!line.control.PortOpen());
        // Asks only that the loss is among the events, which leaves room for a receive event for
        // the eight bytes already in. The port may show as closed before the event is delivered,
        // so each is waited for separately.
        QTRY_VERIFY(line.events.contains(int(SerialControl::comEventDeviceLost)));
    }

    // Part of an awaited reply counts as waiting, raises no event yet, and
    // is what Input takes: a caller that judges a reply before its silence
    // (the next request is due) gets every byte that came.
    void partOfAReplyIsTakenWhole_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::newRow("3, fewer than an exception reply") << 3;
        QTest::newRow("12") << 12;
    }

    void partOfAReplyIsTakenWhole()
    {
        QFETCH(int, bytes);
        Line line;
        QVERIFY(line.Open());
        line.Await(21, 3);
        QVERIFY(line.pty.write(ReadReply().left(bytes)));
        QTRY_COMPARE(line.control.InBufferCount(), bytes);
        // Checked without a Settle, since the part would be handed over with an event of its own
        // once the line had been silent for SilenceMs.
        QVERIFY(line.events.isEmpty());
        QCOMPARE(line.control.Input(), ReadReply().left(bytes));
        QCOMPARE(line.control.InBufferCount(), 0);
    }

    void inputTakesEverythingWaiting()
    {
        Line line;
        QVERIFY(line.Open());
        // Four arrivals of 2, 4, 2 and 300 bytes, none of them read in between. A single Input has
        // to return all 308 in order, and the next one nothing.
        const QList<QByteArray> chunks{Hex("0103"), Hex("10019000"), Hex("0027"), Pattern(300, 3)};
        QByteArray all;
        for (const QByteArray& chunk : chunks) {
            QVERIFY(line.pty.write(chunk));
            all += chunk;
            QTRY_COMPARE_WITH_TIMEOUT(line.control.InBufferCount(), int(all.size()), kArrivalMs);
        }
        QCOMPARE(line.control.Input(), all);
        QCOMPARE(line.control.InBufferCount(), 0);
        QVERIFY(line.control.Input().isEmpty());
    }

    void discardWaitingInput_data()
    {
        QTest::addColumn<bool>("letArrive");
        QTest::newRow("received already") << true;
        QTest::newRow("still in the driver") << false;
    }

    void discardWaitingInput()
    {
        QFETCH(bool, letArrive);
        Line line;
        QVERIFY(line.Open());
        line.control.setRThreshold(1);
        const QByteArray stale = Pattern(200, 5);
        QVERIFY(line.pty.write(stale));
        if (letArrive)
            QTRY_COMPARE_WITH_TIMEOUT(line.control.InBufferCount(), int(stale.size()), kArrivalMs);
        // In the row where the bytes were not waited for, the event loop has not run since the
        // write, so they may still sit in the driver. The discard has to empty that queue too, or
        // they would turn up in front of the AA below.
        line.control.setInBufferCount(0);
        QCOMPARE(line.control.InBufferCount(), 0);
        // With a threshold of 1 the discarded bytes may already have raised an event of their own,
        // which must not be counted for the byte that follows.
        line.events.clear();

        // The next bytes are the only ones that ever show up.
        QVERIFY(line.pty.write(Hex("AA")));
        QTRY_COMPARE_WITH_TIMEOUT(line.events.size(), 1, kArrivalMs);
        QCOMPARE(line.control.Input(), Hex("AA"));
        Settle();
        QCOMPARE(line.control.InBufferCount(), 0);
        QCOMPARE(line.events, QList<int>{SerialControl::comEvReceive});
    }

    void outputKeepsOrder_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::newRow("one frame") << QList{Hex("010300000008440C")};
        QTest::newRow("frames in a row") << QList{Hex("010300000008440C"), Hex("FA060A0003E8"), Hex("00"),
                                                  Hex("FA0300010001")};
        // More than the driver takes at once: QSerialPort reports the full queue as
        // a ResourceError, which must not count as a lost device.
        QTest::newRow("large blocks") << QList{Pattern(5000, 1), Pattern(20000, 7), Pattern(3, 11)};
    }

    void outputKeepsOrder()
    {
        QFETCH(QList<QByteArray>, writes);
        Line line;
        QVERIFY(line.Open());
        QByteArray all;
        // The writes follow each other without waiting for the line, so a later block has to queue
        // behind what is left of an earlier one.
        for (const QByteArray& bytes : writes) {
            QVERIFY(line.control.Output(bytes));
            all += bytes;
        }
        // The blocks are compared as one stream, 25003 bytes in the largest row, so lost, repeated
        // or reordered bytes all show.
        QCOMPARE(line.pty.read(all.size()), all);
    }

    void settingsString_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("9600") << "9600,N,8,1" << true;
        QTest::newRow("19200") << "19200,N,8,1" << true;
        QTest::newRow("lower-case parity") << "9600,n,8,1" << true;
        QTest::newRow("even parity") << "9600,E,8,1" << false;
        QTest::newRow("7 data bits") << "9600,N,7,1" << false;
        QTest::newRow("2 stop bits") << "9600,N,8,2" << false;
        QTest::newRow("missing field") << "9600,N,8" << false;
        QTest::newRow("zero baud") << "0,N,8,1" << false;
        QTest::newRow("negative baud") << "-9600,N,8,1" << false;
        QTest::newRow("not a number") << "fast,N,8,1" << false;
        // Qt's number conversion skips leading blanks, so a control that relied on it alone would
        // let this string through.
        QTest::newRow("blank before") << " 9600,N,8,1" << false;
        QTest::newRow("empty") << "" << false;
    }

    void settingsString()
    {
        QFETCH(QString, settings);
        QFETCH(bool, accepted);
        SerialControl control;
        // A speed that no row uses, so a refused string shows by the old setting being still in
        // place. An accepted one is given back exactly as it was passed, lower-case parity
        // included.
        QVERIFY(control.setSettings(QStringLiteral("4800,N,8,1")));
        QCOMPARE(control.setSettings(settings), accepted);
        QCOMPARE(control.Settings(), accepted ? settings : QStringLiteral("4800,N,8,1"));
    }

    void settingsApplyAtNextOpen_data()
    {
        QTest::addColumn<QString>("first");
        // Termios speed constants such as B9600, as LineSpeed returns them, not the baud figures
        // from the settings string.
        QTest::addColumn<uint>("firstSpeed");
        QTest::addColumn<QString>("second");
        QTest::addColumn<uint>("secondSpeed");
        QTest::newRow("9600 then 19200") << "9600,N,8,1" << uint(B9600) << "19200,N,8,1" << uint(B19200);
        QTest::newRow("19200 then 9600") << "19200,N,8,1" << uint(B19200) << "9600,N,8,1" << uint(B9600);
    }

    void settingsApplyAtNextOpen()
    {
        QFETCH(QString, first);
        QFETCH(uint, firstSpeed);
        QFETCH(QString, second);
        QFETCH(uint, secondSpeed);
        Line line;
        QVERIFY(line.control.setSettings(first));
        QVERIFY(line.Open());
        QCOMPARE(uint(LineSpeed(line.pty)), firstSpeed);

        // Accepted while the port is open, but the line keeps its speed until the port is closed
        // and opened again.
        QVERIFY(line.control.setSettings(second));
        QCOMPARE(uint(LineSpeed(line.pty)), firstSpeed);  // not while open

        QVERIFY(line.control.setPortOpen(false));
        QVERIFY(line.control.setPortOpen(true));
        QCOMPARE(uint(LineSpeed(line.pty)), secondSpeed);
    }

    void openFails_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("missing device") << false;
        QTest::newRow("held by another process") << true;
    }

    void openFails()
    {
        QFETCH(bool, held);
        Line line;
        QProcess holder;
        if (held) {
            holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/serial_port_holder"),
                         {line.pty.slavePath()});
            QVERIFY2(holder.waitForReadyRead(10000), holder.readAllStandardError().constData());
            QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        } else {
            // Has to come after Line is built, since its constructor points the port at the
            // pseudo-terminal.
            PointPortAt(QStringLiteral("/dev/co2tool-no-such-device"));
        }

        QVERIFY(!line.control.setPortOpen(true));
        QVERIFY(!line.control.PortOpen());
        QVERIFY(!line.control.Output(Hex("01")));
        Settle();
        QVERIFY(line.events.isEmpty());

        if (held) {
            // Once the other program lets go, the same open succeeds.
            holder.closeWriteChannel();
            // The device is sure to be free only once the holder has exited; closing its input
            // tells it to finish.
            QVERIFY(holder.waitForFinished(10000));
            QCOMPARE(holder.exitCode(), 0);
            QVERIFY(line.control.setPortOpen(true));
            QVERIFY(line.control.PortOpen());
        }
    }

    // A request that gets no byte of a reply within the timeout, counted from
    // the request's end on the line, ends its wait with comEventNoReply.
    void noReplyAfterTimeout_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("requestBytes");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("awaitBeforeOutput");
        // At 1200 baud a 60-byte request takes 500 ms on the line.
        QTest::newRow("short request, await first") << "9600,N,8,1" << 8 << 150 << true;
        QTest::newRow("short request, output first") << "9600,N,8,1" << 8 << 150 << false;
        // 60 bytes of ten bits at 1200 baud take 500 ms, so the verdict may not come before 600
        // ms. A timeout counted from the call to Output would already have run out at 100 ms.
        QTest::newRow("long request at 1200 baud") << "1200,N,8,1" << 60 << 100 << true;
        QTest::newRow("long request, output first") << "1200,N,8,1" << 60 << 100 << false;
    }

    void noReplyAfterTimeout()
    {
        QFETCH(QString, settings);
        QFETCH(int, requestBytes);
        QFETCH(int, timeoutMs);
        QFETCH(bool, awaitBeforeOutput);
        Line line;
        QVERIFY(line.control.setSettings(settings));
        QVERIFY(line.Open());
        line.control.setReplyTimeoutMs(timeoutMs);
        QCOMPARE(line.control.ReplyTimeoutMs(), timeoutMs);
        QVERIFY(!line.control.ReplyAwaited());

        const qint64 sentMs = line.clock.elapsed();
        // The wait may be set up before or after the request is written, and both orders are held
        // to the same bounds.
        if (awaitBeforeOutput)
            line.Await(21, 3);
        QVERIFY(line.control.Output(Pattern(requestBytes, 1)));
        if (!awaitBeforeOutput)
            line.Await(21, 3);
        QVERIFY(line.control.ReplyAwaited());
        QCOMPARE(line.pty.read(requestBytes).size(), requestBytes);

        // Waits far beyond the 300 ms of lateness allowed below, so a late verdict is still
        // recorded and reported with its time.
        QTRY_COMPARE_WITH_TIMEOUT(line.events.size(), 1, timeoutMs + 3000);
        QCOMPARE(line.events.first(), int(SerialControl::comEventNoReply));
        // Each byte takes ten bits on the line: a start bit, eight data bits and a stop bit. The
        // result is rounded up to be a strict lower bound: 8 bytes at 9600 baud take 8.33 ms and
        // count as 9, which puts the earliest verdict at 159 ms with a timeout of 150.
        const qint64 lineMs = qint64(std::ceil(requestBytes * 10 * 1000.0 / settings.section(u',', 0, 0).toInt()));
        const qint64 waitedMs = line.eventMs.first() - sentMs;
        qInfo("no reply judged %lld ms after the request (line time %lld ms)", waitedMs, lineMs);
        QVERIFY2(waitedMs >= lineMs + timeoutMs, "judged before the timeout had run from the request's end");
        QVERIFY2(waitedMs <= lineMs + timeoutMs + 300, "judged long after the timeout");
        QVERIFY(!line.control.ReplyAwaited());

        // The wait is over: a late reply goes by RThreshold, and no second verdict follows.
        QVERIFY(line.pty.write(ReadReply()));
        // The threshold is still the 21 set by Await, and the late reply has exactly 21 bytes, so
        // it raises one receive event when the last of them is in.
        QTRY_COMPARE(line.events.size(), 2);
        QCOMPARE(line.events.last(), int(SerialControl::comEvReceive));
        QCOMPARE(line.control.Input(), ReadReply());
        QTest::qWait(timeoutMs + 100);
        QCOMPARE(line.events.size(), 2);
    }

    // A reply that has begun within the timeout is never judged unanswered:
    // whole or cut short, it comes as one receive event, and the wait ends with it.
    void begunReplyIsNoNoReply_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("startMs");
        QTest::newRow("whole reply at once") << ReadReply() << 0;
        QTest::newRow("cut reply at once") << ReadReply().left(3) << 0;
        QTest::newRow("cut reply just before the timeout") << ReadReply().left(3) << 80;
        // After the 60 ms wait, 21 bytes go out as eleven pieces with ten pauses of 5 ms, so the
        // last byte leaves at 110 ms or later. The reply begins inside the timeout of 100 ms and
        // is still incomplete when that has passed.
        QTest::newRow("whole reply trickling past the timeout") << ReadReply() << 60;
    }

    void begunReplyIsNoNoReply()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, startMs);
        Line line;
        QVERIFY(line.Open());
        line.control.setReplyTimeoutMs(100);
        line.Await(21, 3);
        QVERIFY(line.control.Output(Hex("010300000008440C")));
        QTest::qWait(startMs);
        // Two bytes at a time, 5 ms apart: the trickle lasts well past the timeout.
        QVERIFY(WritePaced(line.pty, bytes, startMs > 0 && bytes.size() > 3 ? 2 : int(bytes.size()), 5));
        QTRY_COMPARE(line.events.size(), 1);
        QVERIFY(!line.control.ReplyAwaited());
        // Twice the timeout, so a no-reply verdict still pending after the receive event would
        // show in the list.
        QTest::qWait(200);
        QCOMPARE(line.events, QList<int>{SerialControl::comEvReceive});
        QCOMPARE(line.control.Input(), bytes);
    }

    // The wait is awaited until its event is delivered: a discard does not end
    // it, closing the port does, and a new wait after a close is judged afresh.
    void replyAwaitedEnds()
    {
        Line line;
        QVERIFY(line.Open());
        line.control.setReplyTimeoutMs(60);
        line.Await(21, 3);
        QVERIFY(line.control.Output(Hex("010300000008440C")));
        QVERIFY(line.pty.write(ReadReply().left(12)));
        QTRY_COMPARE(line.control.InBufferCount(), 12);
        line.control.setInBufferCount(0);
        QVERIFY(line.control.ReplyAwaited());
        // Discarded bytes are no reply: the wait is judged unanswered.
        QTRY_COMPARE(line.events, QList<int>{SerialControl::comEventNoReply});
        QVERIFY(!line.control.ReplyAwaited());

        line.Await(21, 3);
        QVERIFY(line.control.ReplyAwaited());
        QVERIFY(line.control.setPortOpen(false));
        QVERIFY(!line.control.ReplyAwaited());
        // Well past the 60 ms timeout, so a timer that survived the close would have fired by now.
        QTest::qWait(150);
        QCOMPARE(line.events.size(), 1);  // nothing more for the closed wait

        QVERIFY(line.control.setPortOpen(true));
        // No request is written for this wait, yet it has to end with a verdict of its own:
        // neither the missing Output nor the earlier close may keep it from being judged.
        line.Await(21, 3);
        QTRY_COMPARE(line.events.size(), 2);
        QCOMPARE(line.events.last(), int(SerialControl::comEventNoReply));
    }

    void replyTimeoutDefaultsAndRefuses()
    {
        SerialControl control;
        QCOMPARE(control.ReplyTimeoutMs(), 500);
        // Zero and negative timeouts are ignored and leave the value as it was; 1 ms is the
        // smallest accepted.
        control.setReplyTimeoutMs(0);
        QCOMPARE(control.ReplyTimeoutMs(), 500);
        control.setReplyTimeoutMs(-20);
        QCOMPARE(control.ReplyTimeoutMs(), 500);
        control.setReplyTimeoutMs(1);
        QCOMPARE(control.ReplyTimeoutMs(), 1);
    }

    // A failed open says which device and why; the device opened before is
    // still the one OpenedDevice names.
    void openFailureReason_data()
    {
        QTest::addColumn<Obstacle>("obstacle");
        QTest::addColumn<QString>("reason");
        // This text and "Permission denied" are the system's own messages for the failed open; the
        // other two reasons are not system texts.
        QTest::newRow("missing") << Obstacle::Missing << "No such file or directory";
        QTest::newRow("regular file") << Obstacle::RegularFile << "not a serial device";
        QTest::newRow("directory") << Obstacle::Directory << "not a serial device";
        // /dev/null is a character device like a serial port, so the kind of file alone cannot
        // tell the two apart.
        QTest::newRow("character device, no terminal") << Obstacle::NotATerminal << "not a serial device";
        QTest::newRow("held by another program") << Obstacle::Held << "held by another program";
        QTest::newRow("no permission") << Obstacle::NoPermission << "Permission denied";
    }

    void openFailureReason()
    {
        QFETCH(Obstacle, obstacle);
        QFETCH(QString, reason);
        if (obstacle == Obstacle::NoPermission && ::geteuid() == 0)
            QSKIP("root may open any device");
        Line line;
        QVERIFY(line.control.OpenedDevice().isEmpty());
        // A successful open comes first, so that OpenedDevice has a name to keep while the later
        // open fails.
        QVERIFY(line.Open());
        const QString opened = line.pty.slavePath();
        QCOMPARE(line.control.OpenedDevice(), opened);
        QVERIFY(line.control.setPortOpen(false));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A second pseudo-terminal to be held or locked. With the line's own one, the failed
        // device and the one opened before would have the same name, and the check on OpenedDevice
        // would prove nothing.
        Pty other;
        QProcess holder;
        QString device;
        switch (obstacle) {
        case Obstacle::Missing: device = dir.filePath(QStringLiteral("ttyUSB7")); break;
        // The braces end the file's scope within this case. Without them the later labels would
        // jump past its initialisation, which C++ does not allow; leaving them also closes the
        // file.
        case Obstacle::RegularFile: {
            device = dir.filePath(QStringLiteral("plain"));
            QFile file(device);
            QVERIFY(file.open(QIODevice::WriteOnly));
            break;
        }
        case Obstacle::Directory: device = dir.path(); break;
        case Obstacle::NotATerminal: device = QStringLiteral("/dev/null"); break;
        case Obstacle::Held:
            device = other.slavePath();
            QVERIFY(Hold(holder, device));
            break;
        case Obstacle::NoPermission:
            device = other.slavePath();
            // Takes every permission off the slave's device node. The master in `other` stays
            // open, so the device still exists and the open fails for want of permission alone.
            QCOMPARE(::chmod(QFile::encodeName(device).constData(), 0), 0);
            break;
        }
        PointPortAt(device);
        QVERIFY(!line.control.setPortOpen(true));
        QCOMPARE(line.control.LastOpenFailure().device, device);
        QCOMPARE(line.control.LastOpenFailure().reason, reason);
        QCOMPARE(line.control.OpenedDevice(), opened);
        // Only the row with a held device has started the holder; in the others it was never
        // running.
        if (holder.state() != QProcess::NotRunning) {
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(10000));
        }

        // A successful open names its device and clears the failure.
        PointPortAt(opened);
        QVERIFY(line.control.setPortOpen(true));
        QCOMPARE(line.control.OpenedDevice(), opened);
        QVERIFY(line.control.LastOpenFailure().device.isEmpty());
        QVERIFY(line.control.LastOpenFailure().reason.isEmpty());
    }

    // The vanished device is still the one OpenedDevice names, whatever the
    // port number stands for by then.
    void vanishedDeviceStaysNamed()
    {
        Line line;
        QVERIFY(line.Open());
        const QString opened = line.pty.slavePath();
        // Changed before the line goes away, so a control that worked out the name from the port
        // number at the time of the loss would report the wrong device.
        PointPortAt(QStringLiteral("/dev/co2tool-no-such-device"));
        line.pty.closeMaster();
        QTRY_VERIFY(line.events.contains(int(SerialControl::comEventDeviceLost)));
        QCOMPARE(line.control.OpenedDevice(), opened);
    }

    void deviceVanishes_data()
    {
        QTest::addColumn<QByteArray>("unread");
        QTest::newRow("idle") << QByteArray();
        QTest::newRow("with bytes waiting") << Hex("0103020007");
    }

    void deviceVanishes()
    {
        QFETCH(QByteArray, unread);
        Line line;
        QVERIFY(line.Open());
        if (!unread.isEmpty()) {
            QVERIFY(line.pty.write(unread));
            QTRY_COMPARE_WITH_TIMEOUT(line.control.InBufferCount(), int(unread.size()), kArrivalMs);
        }
        // With bytes already waiting, setting the threshold raises a receive event at once. It is
        // let through and cleared here, so that the loss is the only event counted below.
        line.control.setRThreshold(1);
        Settle();
        line.events.clear();

        line.pty.closeMaster();
        QTRY_VERIFY(!line.control.PortOpen());
        QTRY_COMPARE_WITH_TIMEOUT(line.events.size(), 1, kArrivalMs);
        QCOMPARE(line.events.first(), int(SerialControl::comEventDeviceLost));
        QCOMPARE(line.control.CommEvent(), int(SerialControl::comEventDeviceLost));

        // Afterwards the program idles: no further events, no spinning.
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = CpuSeconds();
        QTest::qWait(500);
        const double cpu = CpuSeconds() - cpuBefore;
        const double elapsed = double(wall.elapsed()) / 1000;
        qInfo("after the loss: %.3f s of CPU in %.3f s", cpu, elapsed);
        // A descriptor whose other end has hung up keeps reporting itself ready, so watching it
        // any longer would wake the loop without end. Over about 0.5 s of wall time the process
        // may use less than 0.25 s of CPU.
        QVERIFY2(cpu < elapsed / 2, "the event loop spins after the device vanished");
        QCOMPARE(line.events.size(), 1);
        // Bytes left unread when the device vanished are dropped with it.
        QCOMPARE(line.control.InBufferCount(), 0);
        QVERIFY(!line.control.Output(Hex("01")));
        QVERIFY(!line.control.setPortOpen(true));  // the device is gone
    }

    void handlerWithNestedEventLoop_data()
    {
        QTest::addColumn<AfterNestedLoop>("after");
        QTest::addColumn<QList<QByteArray>>("inputs");
        QTest::addColumn<bool>("openAtEnd");
        const QByteArray first = Hex("0103020007");
        const QByteArray second = Hex("7186");
        // The inputs are what each call of the handler reads. Bytes left waiting bring a second
        // call once the first has returned; discarded, or with the port closed, they bring none.
        QTest::newRow("later bytes wait") << AfterNestedLoop::Keep << QList{first, second} << true;
        QTest::newRow("later bytes discarded") << AfterNestedLoop::Discard << QList{first} << true;
        QTest::newRow("port closed") << AfterNestedLoop::Close << QList{first} << false;
    }

    // The handler reads, then spins a nested event loop (as a modal box would)
    // while more bytes arrive; the next event waits until the handler has returned.
    void handlerWithNestedEventLoop()
    {
        QFETCH(AfterNestedLoop, after);
        QFETCH(QList<QByteArray>, inputs);
        QFETCH(bool, openAtEnd);
        Line line;
        QVERIFY(line.Open());
        line.control.setRThreshold(1);
        const QByteArray second = Hex("7186");

        QList<QByteArray> got;
        int depth = 0;
        int deepest = 0;
        bool arrivedInNestedLoop = false;
        connect(&line.control, &SerialControl::OnComm, this, [&] {
            // An event delivered during the nested loop would enter this handler again and take
            // the depth to 2, which the check that the deepest is 1 would catch.
            deepest = std::max(deepest, ++depth);
            got.append(line.control.Input());
            // Only the first call writes and nests. Otherwise the event for the second bytes would
            // write them once more, and the calls would not come to an end.
            if (got.size() == 1) {
                line.pty.write(second);
                QEventLoop loop;
                QTimer poll;
                // Keeps the nested loop from running for ever if the bytes do not come;
                // arrivedInNestedLoop then stays false and fails the test.
                const QDeadlineTimer deadline(10000);
                connect(&poll, &QTimer::timeout, &loop, [&] {
                    if (line.control.InBufferCount() >= second.size() || deadline.hasExpired())
                        loop.quit();
                });
                poll.start(1);
                loop.exec();
                // Noted before the discard or the close below can change the count.
                arrivedInNestedLoop = line.control.InBufferCount() == second.size();
                if (after == AfterNestedLoop::Discard)
                    line.control.setInBufferCount(0);
                if (after == AfterNestedLoop::Close)
                    line.control.setPortOpen(false);
            }
            --depth;
        });

        QVERIFY(line.pty.write(inputs.first()));
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), inputs.size(), kArrivalMs);
        Settle();
        QCOMPARE(got, inputs);
        QVERIFY(arrivedInNestedLoop);
        QCOMPARE(deepest, 1);
        QCOMPARE(line.control.PortOpen(), openAtEnd);
        QCOMPARE(line.events, QList<int>(inputs.size(), SerialControl::comEvReceive));
    }

    // A flood while nobody reads keeps the buffer at its cap, keeps the first
    // bytes, and raises one overflow event per episode.
    void floodStaysBounded()
    {
        Line line;
        QVERIFY(line.Open());
        // 262144 bytes, four times the cap. No threshold is set, so receive events stay off and
        // the overflow is the only event to expect.
        const QByteArray flood = Pattern(4 * kReceiveBufferCap, 7);

        QVERIFY(line.pty.write(flood));
        QTRY_COMPARE(line.control.InBufferCount(), kReceiveBufferCap);
        Settle();
        QCOMPARE(line.events, QList<int>{SerialControl::comEventRxOver});
        // The pattern tells the first bytes from the last: the flood begins with 0, while its
        // final 65536 bytes, from position 196608, begin with 23. A buffer that dropped old bytes
        // in favour of new ones would fail here.
        QCOMPARE(line.control.Input(), flood.left(kReceiveBufferCap));

        // Taking everything with Input ended the first episode, so a second flood has to raise a
        // second overflow event, and again just one.
        QVERIFY(line.pty.write(Pattern(4 * kReceiveBufferCap, 13)));
        QTRY_COMPARE(line.control.InBufferCount(), kReceiveBufferCap);
        Settle();
        QCOMPARE(line.control.InBufferCount(), kReceiveBufferCap);
        QCOMPARE(line.events, QList<int>(2, SerialControl::comEventRxOver));
    }
};

// Starts a QCoreApplication, which gives the event loop the control needs without a display.
QTEST_GUILESS_MAIN(TestSerialControl)
#include "test_serial_control.moc"
