#pragma once
#include "framing/frames.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <cstdint>

namespace framing {

// The four requests the tool sends; each calls for a reply of its own shape.
enum class RequestKind { RegisterRead, ParameterWrite, AddressChange, AddressRead };

// What a whole reply to a request looks like: its length and function code.
// An exception reply (function | 0x80, code, CRC) is five bytes instead.
struct ReplyShape {
    int length = 0;
    std::uint8_t function = 0;
    bool operator==(const ReplyShape&) const = default;
};

inline constexpr int kExceptionReplyLength = 5;
// The longest Modbus RTU frame: more bytes than this after a request cannot be its reply.
inline constexpr int kMaxFrameLength = 256;

// A read of n registers: 2n + 5 bytes; a function-6 write: the 8-byte echo;
// the address read: a read of one register, 7 bytes.
ReplyShape ShapeOf(RequestKind kind, const Frame& request);

// Whether the bytes after a request already hold its whole reply: the reply's
// length with a matching CRC, or a complete exception reply, or more than any
// frame. Otherwise a reply that stops short is only known by the silence after it.
bool ReplyComplete(ReplyShape shape, QByteArrayView bytes);

// What came after a request, judged as a whole.
enum class Verdict {
    Sound,  // the length asked for, from the device asked, the function asked, CRC good
    BadCrc,
    Exception,    // function | 0x80 with its code
    CutShort,     // fewer bytes than the reply calls for
    OtherDevice,  // a sound frame, but from another address
    OtherFunction,
    WrongCount,  // a read reply whose byte count is not twice the registers asked for
    Noise,       // more bytes than a reply: something on the line before it
    NoReply,     // nothing at all
    Stray,       // bytes when no request had been sent
};

// The verdict with the facts that say what was wrong, so that whoever shows or
// records it needs to look at the bytes no more.
struct Judgement {
    Verdict verdict = Verdict::NoReply;
    std::uint8_t exceptionCode = 0;     // with Verdict::Exception
    std::uint8_t answeringAddress = 0;  // byte 0 of what came; with Verdict::OtherDevice the device that answered
    int received = 0;                   // the bytes that came
    int expected = 0;                   // the length of the whole reply the request calls for
    int waitedMs = 0;                   // with Verdict::NoReply: how long the line stayed silent, when known
    bool operator==(const Judgement&) const = default;
};

// Nothing came within waitedMs of the request.
Judgement NoReplyAfter(int waitedMs);
// A burst of `bytes` bytes that no request awaited.
Judgement StrayBurst(qsizetype bytes);

// A reply is sound when it has the length its request calls for, comes from the
// device asked (any single device for a request to the configuration address
// 250), carries the request's function code and its CRC matches. Bytes past a
// sound reply's end (the trailing part of a chunk) do not spoil it.
Judgement JudgeReply(RequestKind kind, const Frame& request, QByteArrayView reply);

// What has come waitedMs after a request, judged before the next one is sent:
// nothing is no reply after that time, anything else is judged as its reply.
Judgement JudgeSoFar(RequestKind kind, const Frame& request, QByteArrayView reply, int waitedMs);

// The record's word for a verdict: "ok", "bad-crc", "exception-02", "cut-short", ...
QString VerdictName(const Judgement& judgement);

}  // namespace framing
