#include "framing/reply_judgement.h"

#include "framing/crc16.h"

#include <QString>
#include <span>

namespace framing {

namespace {

constexpr std::uint8_t kExceptionBit = 0x80;

std::span<const std::uint8_t> Bytes(QByteArrayView bytes, qsizetype count)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::size_t>(count)};
}

std::uint8_t At(QByteArrayView bytes, qsizetype i) { return static_cast<std::uint8_t>(bytes[i]); }

bool HasFrame(QByteArrayView bytes, qsizetype length)
{
    return bytes.size() >= length && CrcMatches(Bytes(bytes, length));
}

bool IsExceptionFrame(ReplyShape shape, QByteArrayView bytes)
{
    return bytes.size() >= 2 && At(bytes, 1) == (shape.function | kExceptionBit)
           && HasFrame(bytes, kExceptionReplyLength);
}

bool FromDeviceAsked(const Frame& request, QByteArrayView reply)
{
    return request[0] == kConfigAddress || At(reply, 0) == request[0];
}

// Read replies carry a byte count; the echo of a write does not.
bool CarriesByteCount(RequestKind kind)
{
    return kind == RequestKind::RegisterRead || kind == RequestKind::AddressRead;
}

// A reply of the right length with a good CRC: from whom, and what it says.
Verdict JudgeFrame(RequestKind kind, const Frame& request, ReplyShape shape, QByteArrayView reply)
{
    if (!FromDeviceAsked(request, reply))
        return Verdict::OtherDevice;
    if (At(reply, 1) != shape.function)
        return Verdict::OtherFunction;
    if (CarriesByteCount(kind) && At(reply, 2) != shape.length - 5)
        return Verdict::WrongCount;
    return Verdict::Sound;
}

Verdict VerdictOf(RequestKind kind, const Frame& request, ReplyShape shape, QByteArrayView reply)
{
    const bool exceptionBit = reply.size() >= 2 && At(reply, 1) == (shape.function | kExceptionBit);
    if (reply.isEmpty())
        return Verdict::NoReply;
    if (exceptionBit && HasFrame(reply, kExceptionReplyLength))
        return FromDeviceAsked(request, reply) ? Verdict::Exception : Verdict::OtherDevice;
    if (HasFrame(reply, shape.length))
        return JudgeFrame(kind, request, shape, reply);
    if (reply.size() > shape.length)
        return Verdict::Noise;
    if (exceptionBit && reply.size() == kExceptionReplyLength)
        return Verdict::BadCrc;
    if (reply.size() < shape.length)
        return Verdict::CutShort;
    return Verdict::BadCrc;
}

}  // namespace

ReplyShape ShapeOf(RequestKind kind, const Frame& request)
{
    switch (kind) {
    case RequestKind::RegisterRead: return {RegisterReadReplyLength(request[5]), request[1]};
    case RequestKind::ParameterWrite:
    case RequestKind::AddressChange: return {static_cast<int>(request.size()), request[1]};
    case RequestKind::AddressRead: return {kAddressReadReplyLength, request[1]};
    }
    return {};
}

bool ReplyComplete(ReplyShape shape, QByteArrayView bytes)
{
    return HasFrame(bytes, shape.length) || IsExceptionFrame(shape, bytes) || bytes.size() > kMaxFrameLength;
}

Judgement JudgeReply(RequestKind kind, const Frame& request, QByteArrayView reply)
{
    const ReplyShape shape = ShapeOf(kind, request);
    Judgement judgement{VerdictOf(kind, request, shape, reply)};
    judgement.received = static_cast<int>(reply.size());
    judgement.expected = shape.length;
    if (!reply.isEmpty())
        judgement.answeringAddress = At(reply, 0);
    if (judgement.verdict == Verdict::Exception)
        judgement.exceptionCode = At(reply, 2);
    return judgement;
}

Judgement NoReplyAfter(int waitedMs)
{
    Judgement judgement{Verdict::NoReply};
    judgement.waitedMs = waitedMs;
    return judgement;
}

Judgement StrayBurst(qsizetype bytes)
{
    Judgement judgement{Verdict::Stray};
    judgement.received = static_cast<int>(bytes);
    return judgement;
}

Judgement JudgeSoFar(RequestKind kind, const Frame& request, QByteArrayView reply, int waitedMs)
{
    return reply.isEmpty() ? NoReplyAfter(waitedMs) : JudgeReply(kind, request, reply);
}

QString VerdictName(const Judgement& judgement)
{
    switch (judgement.verdict) {
    case Verdict::Sound: return QStringLiteral("ok");
    case Verdict::BadCrc: return QStringLiteral("bad-crc");
    case Verdict::Exception:
        return QStringLiteral("exception-")
               + QStringLiteral("%1").arg(judgement.exceptionCode, 2, 16, QLatin1Char('0')).toUpper();
    case Verdict::CutShort: return QStringLiteral("cut-short");
    case Verdict::OtherDevice: return QStringLiteral("other-device");
    case Verdict::OtherFunction: return QStringLiteral("other-function");
    case Verdict::WrongCount: return QStringLiteral("wrong-count");
    case Verdict::Noise: return QStringLiteral("noise");
    case Verdict::NoReply: return QStringLiteral("no-reply");
    case Verdict::Stray: return QStringLiteral("stray");
    }
    return {};
}

}  // namespace framing
