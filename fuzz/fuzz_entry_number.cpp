// Arbitrary text typed into a number box: the check, the conversions after it,
// and the byte that address and register entries become.
//
// Input: the bytes are read twice, once as UTF-8 and once as UTF-16 code units
// (little endian, unpaired surrogates and all).

#include "framing/entry_number.h"
#include "fuzz_check.h"

#include <QString>
#include <QStringView>

#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

using namespace framing;

namespace {

bool IsNumberChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

bool IsIntegral(double v) { return std::trunc(v) == v; }

// Returns a byte exactly for 0-255, and then the value's own byte.
void CheckAsByte(double whole)
{
    const auto byte = AsByte(whole);
    FUZZ_CHECK(byte.has_value() == (whole >= 0 && whole <= 255));
    if (byte && IsIntegral(whole))
        FUZZ_CHECK(static_cast<double>(*byte) == whole);
}

void CheckConversions(double v)
{
    const double whole = WholePart(v);
    FUZZ_CHECK(std::isfinite(whole) && IsIntegral(whole));
    // The largest whole number not above v (v - whole itself may round up to 1).
    FUZZ_CHECK(whole <= v && (whole + 1 > v || whole == v));

    const double rounded = RoundHalfEven(v);
    FUZZ_CHECK(std::isfinite(rounded) && IsIntegral(rounded));
    const double distance = std::fabs(rounded - v);
    FUZZ_CHECK(distance <= 0.5);
    if (distance == 0.5)
        FUZZ_CHECK(std::fmod(rounded, 2.0) == 0);

    const float single = Single(v);
    if (std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max())) {
        FUZZ_CHECK(std::isfinite(single));
        FUZZ_CHECK(single == static_cast<float>(v));
    } else {
        FUZZ_CHECK(std::isinf(single) && std::signbit(single) == std::signbit(v));
    }

    CheckAsByte(v);
    CheckAsByte(whole);
    CheckAsByte(rounded);
}

void CheckEntry(QStringView text)
{
    const auto number = ReadNumber(text);
    FUZZ_CHECK(ReadsAsNumber(text) == number.has_value());
    if (!number)
        return;
    const double v = *number;
    FUZZ_CHECK(std::isfinite(v));

    // Nothing but ASCII sign, digits, point and exponent, and spaces or tabs.
    for (QChar c : text)
        FUZZ_CHECK(IsNumberChar(c) || c == u' ' || c == u'\t');

    // Seventeen significant digits name every double exactly, and the rule accepts them.
    const QString again = QString::number(v, 'g', 17);
    const auto reread = ReadNumber(again);
    if (!reread)
        std::fprintf(stderr, "%s does not read back\n", qPrintable(again));
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(*reread == v);

    CheckConversions(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckEntry(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    CheckEntry(QStringView(units));
    return 0;
}
