// The status line's words for every verdict and every port event: the one
// mapping from what happened to what the engineer reads.
#include "operations/status_words.h"

#include <QTest>

using framing::Judgement;
using framing::Verdict;

// Compares StatusWordsOf with the exact text and fault flag expected for judgements and port
// events, with no window or port involved. Small helpers build the events, filling in just the
// fields the words draw on, and the table pairs them with their words. The event's time is passed
// in rather than read from the clock, which keeps the expected text fixed.
Q_DECLARE_METATYPE(StatusEvent)

namespace {

// For verdicts whose words carry no number. NoReply made this way has no waiting time set.
Judgement Of(Verdict verdict) { return Judgement{verdict}; }

// Stray bytes answer no request, so only the received count is set and no expected length.
Judgement Stray(int bytes)
{
    Judgement j{Verdict::Stray};
    j.received = bytes;
    return j;
}

// The codes used go up to 0xFF, the most the byte can hold.
Judgement Exception(int code)
{
    Judgement j{Verdict::Exception};
    j.exceptionCode = static_cast<std::uint8_t>(code);
    return j;
}

// Both counts appear in the words, so swapping the arguments would show: 10 of 21 is not 21 of 10.
Judgement Cut(int received, int expected)
{
    Judgement j{Verdict::CutShort};
    j.received = received;
    j.expected = expected;
    return j;
}

Judgement FromAddress(int address)
{
    Judgement j{Verdict::OtherDevice};
    j.answeringAddress = static_cast<std::uint8_t>(address);
    return j;
}

// With the reason left out it is an empty string, and the words then drop the colon along with it.
PortEvent Port(PortEvent::Kind kind, int port, const QString& device, const QString& reason = {})
{
    return PortEvent{kind, port, device, reason};
}

// Single digits on purpose: an unpadded time would read 9:5:3 and fail.
const QTime kAt(9, 5, 3);

}  // namespace

class TestStatusWords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The flag is false for a sound reply and for a port opened or closed, and true in all other
    // rows.
    void words_data()
    {
        QTest::addColumn<StatusEvent>("event");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fault");
        const auto row = [](const char* name, const StatusEvent& event, const char* words, bool fault) {
            // The two spaces and the time are added here, so rows hold the words alone. The plus
            // binds tighter than <<, which makes the joined text one column.
            QTest::newRow(name) << event << QString::fromUtf8(words) + QStringLiteral("  09:05:03") << fault;
        };
        using K = PortEvent::Kind;
        row("sound", Of(Verdict::Sound), "应答正常", false);
        row("bad crc", Of(Verdict::BadCrc), "CRC校验错误", true);
        row("exception 01", Exception(0x01), "异常应答 01 非法功能", true);
        row("exception 02", Exception(0x02), "异常应答 02 非法数据地址", true);
        row("exception 03", Exception(0x03), "异常应答 03 非法数据值", true);
        row("exception 04", Exception(0x04), "异常应答 04 从站设备故障", true);
        // Modbus calls 05 an acknowledgement, but it is still an exception reply and so still a
        // fault.
        row("exception 05", Exception(0x05), "异常应答 05 确认", true);
        row("exception 06", Exception(0x06), "异常应答 06 从站设备忙", true);
        row("exception 08", Exception(0x08), "异常应答 08 存储奇偶性差错", true);
        row("exception 0A", Exception(0x0A), "异常应答 0A 网关路径不可用", true);
        row("exception 0B", Exception(0x0B), "异常应答 0B 网关目标设备响应失败", true);
        // Codes without words of their own share 未知异常 and keep their number. 00, 07, 09 and 0C sit
        // beside or between the known ones, so a lookup that is off by one would show.
        row("exception 00", Exception(0x00), "异常应答 00 未知异常", true);
        row("exception 07", Exception(0x07), "异常应答 07 未知异常", true);
        row("exception 09", Exception(0x09), "异常应答 09 未知异常", true);
        row("exception 0C", Exception(0x0C), "异常应答 0C 未知异常", true);
        row("exception FF", Exception(0xFF), "异常应答 FF 未知异常", true);
        row("cut short", Cut(10, 21), "应答不完整 (收到 10 字节，应为 21 字节)", true);
        row("one byte of an echo", Cut(1, 8), "应答不完整 (收到 1 字节，应为 8 字节)", true);
        row("other device", FromAddress(2), "非本机应答 (地址 2)", true);
        // Addresses are written in decimal, 250 and not FA, whereas exception codes are in two hex
        // digits.
        row("other device 250", FromAddress(250), "非本机应答 (地址 250)", true);
        row("other function", Of(Verdict::OtherFunction), "功能码不符", true);
        row("wrong count", Of(Verdict::WrongCount), "字节数不符", true);
        row("noise", Of(Verdict::Noise), "杂散数据", true);
        row("stray", Stray(3), "无请求时收到数据 (3 字节)", true);
        row("stray of one byte", Stray(1), "无请求时收到数据 (1 字节)", true);
        row("no reply in the timeout", framing::NoReplyAfter(500), "无应答 (500 ms 内未收到数据)", true);
        row("no reply by the next tick", framing::NoReplyAfter(50), "无应答 (50 ms 内未收到数据)", true);
        // Without a known wait the whole bracket goes, rather than showing 0 ms.
        row("no reply, wait unknown", Of(Verdict::NoReply), "无应答", true);
        row("opened", Port(K::Opened, 1, "/dev/pts/3"), "串口已打开 COM1 (/dev/pts/3)", false);
        row("closed", Port(K::Closed, 2, "/dev/ttyS1"), "串口已关闭 COM2 (/dev/ttyS1)", false);
        row("open failed", Port(K::OpenFailed, 3, "/dev/ttyS2", "No such file or directory"),
            "无法打开 COM3 (/dev/ttyS2: No such file or directory)", true);
        // Port numbers are not limited to one digit, and the device stands alone in the brackets
        // when no reason came.
        row("open failed, no reason", Port(K::OpenFailed, 25, "/dev/ttyS24"), "无法打开 COM25 (/dev/ttyS24)", true);
        row("lost", Port(K::Lost, 1, "/dev/ttyUSB0"), "串口已断开 COM1 (/dev/ttyUSB0)", true);
        row("lost, with the reason", Port(K::Lost, 1, "/dev/ttyUSB0", "Input/output error"),
            "串口已断开 COM1 (/dev/ttyUSB0: Input/output error)", true);
        row("write failed", Port(K::WriteFailed, 2, "/dev/ttyUSB1", "Input/output error"),
            "发送出错 COM2 (/dev/ttyUSB1: Input/output error)", true);
        row("line error", Port(K::LineError, 3, "/dev/ttyS2", "Framing error"),
            "串口出错 COM3 (/dev/ttyS2: Framing error)", true);
        // The device is given but does not appear: these words and those for a port not ready name
        // the port only.
        row("not open", Port(K::NotOpen, 4, "/dev/ttyS3"), "串口未打开 COM4，未发送", true);
        row("not ready", Port(K::NotReady, 1, "/dev/ttyS0"), "串口未就绪 COM1，循环不发送：请打开串口或重新选择端口",
            true);
    }
    void words()
    {
        QFETCH(StatusEvent, event);
        QFETCH(QString, text);
        QFETCH(bool, fault);
        const StatusWords words = StatusWordsOf(event, kAt);
        QCOMPARE(words.text, text);
        QCOMPARE(words.fault, fault);
    }

    // The time is the event's own, with two digits each, on a 24-hour clock.
    void time()
    {
        // 23:59:59 would differ on a 12-hour clock, and midnight must read 00:00:00, not 12 or a
        // single 0.
        QCOMPARE(StatusWordsOf(Of(Verdict::Sound), QTime(23, 59, 59)).text, QStringLiteral("应答正常  23:59:59"));
        QCOMPARE(StatusWordsOf(Of(Verdict::Sound), QTime(0, 0, 0)).text, QStringLiteral("应答正常  00:00:00"));
    }
};

// No application object is created, so StatusWordsOf has to work without one and without an event
// loop.
QTEST_APPLESS_MAIN(TestStatusWords)
#include "test_status_words.moc"
