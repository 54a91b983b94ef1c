/*
 * Turns a reply's judgement or a port event into the Chinese text that reports it, and marks
 * whether it is a fault. StatusWordsOf joins three results: the words, chosen through std::visit
 * by the type the event holds, the clock text, and the flag from the matching IsFault overload.
 * The builders of port events copy port, device and reason from the serial control at the moment
 * of the call, so later changes there do not reach the event.
 */
#include "operations/status_words.h"

#include "serial/serial_control.h"

#include <array>

using framing::Judgement;
using framing::Verdict;

namespace {

struct ExceptionRow {
    std::uint8_t code;
    const char16_t* name;
};

// ExceptionName searches this from the front, so the order is free; 0x07 and 0x09 have no row and
// get the fallback name.
constexpr std::array kExceptions{
    ExceptionRow{0x01, u"非法功能"},
    ExceptionRow{0x02, u"非法数据地址"},
    ExceptionRow{0x03, u"非法数据值"},
    ExceptionRow{0x04, u"从站设备故障"},
    ExceptionRow{0x05, u"确认"},
    ExceptionRow{0x06, u"从站设备忙"},
    ExceptionRow{0x08, u"存储奇偶性差错"},
    ExceptionRow{0x0A, u"网关路径不可用"},
    ExceptionRow{0x0B, u"网关目标设备响应失败"},
};

// Pads to two digits, so 0x0A reads "0A"; arg writes hexadecimal letters in lower case, hence
// toUpper.
QString Hex2(std::uint8_t byte) { return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper(); }

QString Com(int port) { return QStringLiteral("COM%1").arg(port); }

QString JudgementWords(const Judgement& j)
{
    switch (j.verdict) {
    case Verdict::Sound: return QStringLiteral("应答正常");
    case Verdict::BadCrc: return QStringLiteral("CRC校验错误");
    case Verdict::Exception:
        return QStringLiteral("异常应答 %1 %2").arg(Hex2(j.exceptionCode), ExceptionName(j.exceptionCode));
    case Verdict::CutShort:
        return QStringLiteral("应答不完整 (收到 %1 字节，应为 %2 字节)").arg(j.received).arg(j.expected);
    case Verdict::OtherDevice: return QStringLiteral("非本机应答 (地址 %1)").arg(j.answeringAddress);
    case Verdict::OtherFunction: return QStringLiteral("功能码不符");
    case Verdict::WrongCount: return QStringLiteral("字节数不符");
    case Verdict::Noise: return QStringLiteral("杂散数据");
    case Verdict::Stray: return QStringLiteral("无请求时收到数据 (%1 字节)").arg(j.received);
    case Verdict::NoReply:
        // Without a positive wait the duration is left out, so the line never claims a wait of 0
        // ms.
        return j.waitedMs > 0 ? QStringLiteral("无应答 (%1 ms 内未收到数据)").arg(j.waitedMs)
                              : QStringLiteral("无应答");
    }
    return {};
}

// The device, and the system's reason after it when there is one.
QString DeviceAndReason(const PortEvent& e)
{
    if (e.device.isEmpty())
        return e.reason;
    // Both texts go in through one arg call, so a "%2" inside the device name is not taken for a
    // place to fill.
    return e.reason.isEmpty() ? e.device : QStringLiteral("%1: %2").arg(e.device, e.reason);
}

QString PortWords(const PortEvent& e)
{
    const QString where = DeviceAndReason(e);
    // Port 3 opened on ttyUSB0 reads "串口已打开 COM3 (ttyUSB0)"; with neither device nor reason the
    // brackets go too. NotOpen and NotReady do not use the detail.
    const QString detail = where.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(where);
    switch (e.kind) {
    case PortEvent::Kind::Opened: return QStringLiteral("串口已打开 ") + Com(e.port) + detail;
    case PortEvent::Kind::Closed: return QStringLiteral("串口已关闭 ") + Com(e.port) + detail;
    case PortEvent::Kind::OpenFailed: return QStringLiteral("无法打开 ") + Com(e.port) + detail;
    case PortEvent::Kind::Lost: return QStringLiteral("串口已断开 ") + Com(e.port) + detail;
    case PortEvent::Kind::NotOpen: return QStringLiteral("串口未打开 ") + Com(e.port) + QStringLiteral("，未发送");
    case PortEvent::Kind::NotReady:
        return QStringLiteral("串口未就绪 ") + Com(e.port) + QStringLiteral("，循环不发送：请打开串口或重新选择端口");
    case PortEvent::Kind::WriteFailed: return QStringLiteral("发送出错 ") + Com(e.port) + detail;
    case PortEvent::Kind::LineError: return QStringLiteral("串口出错 ") + Com(e.port) + detail;
    }
    return {};
}

// "hh:mm:ss", written out: QTime::toString parses its format at every call,
// and the status line is written at every reply.
QString ClockText(QTime time)
{
    // Needs a valid time: an invalid QTime gives -1 for each part, which does not map to digits.
    const int parts[] = {time.hour(), time.minute(), time.second()};
    // Starts as eight colons; the loop overwrites places 0-1, 3-4 and 6-7, so those at 2 and 5
    // remain, as in 09:05:07.
    QString text(8, QLatin1Char(':'));
    for (int i = 0; i < 3; ++i) {
        text[3 * i] = QLatin1Char(char('0' + parts[i] / 10));
        text[3 * i + 1] = QLatin1Char(char('0' + parts[i] % 10));
    }
    return text;
}

bool IsFault(const Judgement& j) { return j.verdict != Verdict::Sound; }

// A kind added to the enum counts as a fault unless it is excluded here.
bool IsFault(const PortEvent& e) { return e.kind != PortEvent::Kind::Opened && e.kind != PortEvent::Kind::Closed; }

}  // namespace

QString ExceptionName(std::uint8_t code)
{
    for (const ExceptionRow& row : kExceptions) {
        if (row.code == code)
            return QString::fromUtf16(row.name);
    }
    return QStringLiteral("未知异常");
}

QString WordsOf(const StatusEvent& event)
{
    struct Words {
        QString operator()(const Judgement& j) const { return JudgementWords(j); }
        QString operator()(const PortEvent& e) const { return PortWords(e); }
    };
    return std::visit(Words{}, event);
}

StatusWords StatusWordsOf(const StatusEvent& event, QTime time)
{
    // The lambda picks the overload for the type held, so a new alternative in StatusEvent needs
    // its own IsFault, and an operator in Words, to compile.
    const bool fault = std::visit([](const auto& e) { return IsFault(e); }, event);
    return {WordsOf(event) + QStringLiteral("  ") + ClockText(time), fault};
}

PortEvent FailedOpen(const SerialControl& comm)
{
    const SerialControl::OpenFailure failure = comm.LastOpenFailure();
    return PortEvent{PortEvent::Kind::OpenFailed, comm.CommPort(), failure.device, failure.reason};
}

PortEvent OpenedPortEvent(const SerialControl& comm, PortEvent::Kind kind, const QString& reason)
{
    return PortEvent{kind, comm.CommPort(), comm.OpenedDevice(), reason};
}
