#include "framing/register_decoding.h"

#include "framing/entry_number.h"

#include <cstdint>

namespace framing {

namespace {

QString Decimal(int value) { return QString::number(value); }

// Above the threshold the register is a negative number in two's complement.
int Signed(int raw, int threshold) { return raw > threshold ? raw - 65536 : raw; }

// "#0.0000" of raw / 10000, in integers so that no value can round the wrong way.
QString Scaled(int raw) { return QStringLiteral("%1.%2").arg(raw / 10000).arg(raw % 10000, 4, 10, QLatin1Char('0')); }

// The text box `box` shows for a raw register value (65535 already counts as
// 0); empty for an index without a box.
QString BoxText(int box, int raw)
{
    switch (box) {
    case 0:
    case 3: return Decimal(Signed(raw, 20000));
    case 2: return Scaled(raw);
    case 4: return Decimal(Signed(raw, 32768));
    case 1:
    case 5:
    case 6:
    case 7: return Decimal(raw);
    default: return {};
    }
}

}  // namespace

long long BoxOffset(QStringView startIdText)
{
    const auto number = ReadNumber(startIdText);
    if (!number)
        return 0;
    const double w = WholePart(*number);
    if (w == 0)
        return 0;
    // Offsets beyond any box all write nothing; clamp before converting.
    const double offset = 2 * (w - 1);
    if (offset > 1e9)
        return 1000000000LL;
    if (offset < -1e9)
        return -1000000000LL;
    return static_cast<long long>(offset);
}

RegisterDecoding DecodeRegisters(QByteArrayView reply, QStringView startIdText)
{
    RegisterDecoding result;
    if (reply.size() < 3)
        return result;
    const long long offset = BoxOffset(startIdText);
    const int byteCount = static_cast<std::uint8_t>(reply[2]);
    auto byteAt = [&](int i, std::uint8_t previous) {
        return i < reply.size() ? static_cast<std::uint8_t>(reply[i]) : previous;
    };

    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    int pair = 0;
    for (int i = 3; i <= byteCount + 1; i += 2, ++pair) {
        hi = byteAt(i, hi);
        lo = byteAt(i + 1, lo);
        int raw = hi * 256 + lo;
        if (raw == 0xFFFF)
            raw = 0;
        const long long box = pair + offset;
        if (box >= 0 && box < kValueBoxes)
            result.writes.push_back({static_cast<int>(box), BoxText(static_cast<int>(box), raw)});
        if (pair < kValueBoxes)
            result.blackBoxes.push_back(pair);
    }
    return result;
}

std::optional<QString> BoxText(const RegisterDecoding& decoding, int box)
{
    for (const BoxWrite& write : decoding.writes)
        if (write.box == box)
            return write.text;
    return std::nullopt;
}

}  // namespace framing
