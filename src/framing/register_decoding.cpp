#include "framing/register_decoding.h"

#include "framing/entry_number.h"

#include <array>
#include <cstdint>

namespace framing {

namespace {

// How a box reads its register: above `signedAbove` the register is a negative
// number in two's complement; a scaled box counts ten-thousandths.
struct BoxRule {
    int signedAbove;
    bool tenThousandths;
};
constexpr int kNeverSigned = 0xFFFF;
constexpr std::array<BoxRule, kValueBoxes> kRules = {{
    {20000, false},         // 0 CO2含量
    {kNeverSigned, false},  // 1 当前DA输出值
    {kNeverSigned, true},   // 2 量程缩放系数
    {20000, false},         // 3 偏移校准值
    {32768, false},         // 4 量程最大值
    {kNeverSigned, false},  // 5 报警上限值
    {kNeverSigned, false},  // 6 DA输出最大值
    {kNeverSigned, false},  // 7 DA输出最小值
}};

int Value(int box, int raw) { return raw > kRules[static_cast<std::size_t>(box)].signedAbove ? raw - 65536 : raw; }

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
            result.values.push_back({static_cast<int>(box), Value(static_cast<int>(box), raw)});
        if (pair < kValueBoxes)
            result.blackBoxes.push_back(pair);
    }
    return result;
}

QString ValueText(const BoxValue& value)
{
    if (!kRules[static_cast<std::size_t>(value.box)].tenThousandths)
        return QString::number(value.value);
    // In integers, so that no value can round the wrong way; never negative.
    return QStringLiteral("%1.%2").arg(value.value / 10000).arg(value.value % 10000, 4, 10, QLatin1Char('0'));
}

std::optional<int> ValueOf(const RegisterDecoding& decoding, int box)
{
    for (const BoxValue& v : decoding.values)
        if (v.box == box)
            return v.value;
    return std::nullopt;
}

}  // namespace framing
