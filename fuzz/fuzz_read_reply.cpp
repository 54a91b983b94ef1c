// Arbitrary bytes as the reply to a register read: the reply text, the check of
// a sound reply, and the register value decoding with a first-register entry.
//
// Input: byte 0 low nibble = length n of the first-register entry, the next n
// bytes are that entry (UTF-8), every byte after them is the reply.

#include "framing/crc16.h"
#include "framing/hex_text.h"
#include "framing/frames.h"
#include "framing/reply_judgement.h"
#include "framing/register_decoding.h"
#include "fuzz_check.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

using namespace framing;

namespace {

struct Range {
    int low;
    int high;
};

// The whole numbers each integer box can show, raw 0-65534 under its rule
// (65535 has become 0, so -1 never appears).
struct BoxRanges {
    Range negative;  // empty when low > high
    Range positive;
};
constexpr BoxRanges kIntegerRanges[kValueBoxes] = {
    {{-45535, -2}, {0, 20000}},  // 0: signed above 20000
    {{1, 0}, {0, 65534}},        // 1
    {{1, 0}, {0, 0}},            // 2: not an integer box, see CheckScaledText
    {{-45535, -2}, {0, 20000}},  // 3: signed above 20000
    {{-32767, -2}, {0, 32768}},  // 4: signed above 32768
    {{1, 0}, {0, 65534}},        // 5
    {{1, 0}, {0, 65534}},        // 6
    {{1, 0}, {0, 65534}},        // 7
};

bool In(Range r, int v) { return r.low <= v && v <= r.high; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// "#0.0000" of raw / 10000: one digit (raw is at most 65534), a point, four digits.
void CheckScaledText(const QString& text)
{
    FUZZ_CHECK(text.size() == 6);
    FUZZ_CHECK(text[0] >= u'0' && text[0] <= u'6');
    FUZZ_CHECK(text[1] == u'.');
    for (qsizetype i = 2; i < 6; ++i)
        FUZZ_CHECK(IsDigit(text[i]));
    FUZZ_CHECK(QString(text).remove(1, 1).toInt() <= 65534);
}

// Plain decimal of the value, in the box's range, written the canonical way
// (no plus, no leading zeros, no grouping).
void CheckIntegerText(int box, int value, const QString& text)
{
    bool ok = false;
    FUZZ_CHECK(text.toInt(&ok) == value);
    FUZZ_CHECK(ok);
    FUZZ_CHECK(QString::number(value) == text);
    const BoxRanges& r = kIntegerRanges[box];
    FUZZ_CHECK(In(r.negative, value) || In(r.positive, value));
}

void CheckReplyText(std::span<const std::uint8_t> reply)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QString text = ReplyText(QByteArrayView(reply.data(), static_cast<qsizetype>(reply.size())));
    FUZZ_CHECK(text.size() == 3 * static_cast<qsizetype>(reply.size()));
    for (std::size_t k = 0; k < reply.size(); ++k) {
        const qsizetype at = 3 * static_cast<qsizetype>(k);
        FUZZ_CHECK(text[at] == u' ');
        FUZZ_CHECK(text[at + 1] == QLatin1Char(kHex[reply[k] >> 4]));
        FUZZ_CHECK(text[at + 2] == QLatin1Char(kHex[reply[k] & 0x0F]));
    }
}

// Sound after the default read (device 1, function 3, 8 registers) means: the
// first 21 bytes come from device 1 with function 3 and byte count 16, and the
// CRC of the first 19 is in the two after them (low byte first).
void CheckSoundReply(std::span<const std::uint8_t> reply)
{
    const Judgement judgement = JudgeReply(RequestKind::RegisterRead, RegisterReadFrame(1, 3, 0, 8),
                                           QByteArrayView(reply.data(), static_cast<qsizetype>(reply.size())));
    bool expected = false;
    if (reply.size() >= 21 && reply[0] == 1 && reply[1] == 3 && reply[2] == 16) {
        const Crc crc = Crc16(reply.first(19));
        expected = reply[19] == crc.HiByte && reply[20] == crc.LoByte;
    }
    FUZZ_CHECK((judgement.verdict == Verdict::Sound) == expected);
}

void CheckDecoding(std::span<const std::uint8_t> reply, const QString& start)
{
    const RegisterDecoding d =
        DecodeRegisters(QByteArrayView(reply.data(), static_cast<qsizetype>(reply.size())), start);

    // One pair per two bytes of the byte count; the pairs turn boxes 0, 1, ... black.
    const int pairs = reply.size() >= 3 ? reply[2] / 2 : 0;
    const int blackCount = std::min(pairs, kValueBoxes);
    FUZZ_CHECK(d.blackBoxes.size() == static_cast<std::size_t>(blackCount));
    for (int k = 0; k < blackCount; ++k)
        FUZZ_CHECK(d.blackBoxes[static_cast<std::size_t>(k)] == k);

    // Pair p writes box p + offset when that box exists: one run of consecutive boxes.
    const long long offset = BoxOffset(start);
    FUZZ_CHECK(offset % 2 == 0);
    const long long first = std::max(0LL, offset);
    const long long last = std::min<long long>(kValueBoxes - 1, pairs - 1 + offset);
    const std::size_t expectedWrites = pairs > 0 && first <= last ? static_cast<std::size_t>(last - first + 1) : 0;
    FUZZ_CHECK(d.values.size() == expectedWrites);
    FUZZ_CHECK(d.values.size() <= static_cast<std::size_t>(kValueBoxes));
    for (std::size_t k = 0; k < d.values.size(); ++k) {
        const BoxValue& v = d.values[k];
        FUZZ_CHECK(v.box >= 0 && v.box < kValueBoxes);
        FUZZ_CHECK(v.box == first + static_cast<long long>(k));  // so no two values share a box
        FUZZ_CHECK(ValueOf(d, v.box) == v.value);
        const QString text = ValueText(v);
        if (v.box == 2) {
            FUZZ_CHECK(v.value >= 0 && v.value <= 65534);
            CheckScaledText(text);
            FUZZ_CHECK(QString(text).remove(1, 1).toInt() == v.value);
        } else {
            CheckIntegerText(v.box, v.value, text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> input(data, size);
    const std::size_t textLength = std::min<std::size_t>(input[0] & 0x0F, size - 1);
    const auto textBytes = input.subspan(1, textLength);
    const auto reply = input.subspan(1 + textLength);
    const QString start =
        QString::fromUtf8(reinterpret_cast<const char*>(textBytes.data()), static_cast<qsizetype>(textBytes.size()));

    CheckReplyText(reply);
    CheckSoundReply(reply);
    CheckDecoding(reply, start);
    return 0;
}
