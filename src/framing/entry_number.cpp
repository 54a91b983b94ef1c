/*
 * Turns typed text into a finite double in two stages: a hand-written scan accepts or refuses the
 * whole string, and only accepted text is converted. The helpers below reduce such a double to a
 * whole number, a float or a byte; the rounding ones take finite input as given.
 */
#include "framing/entry_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace framing {

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Index past a run of ASCII digits starting at i.
qsizetype SkipDigits(QStringView t, qsizetype i)
{
    while (i < t.size() && IsDigit(t[i]))
        ++i;
    return i;
}

}  // namespace

std::optional<double> ReadNumber(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    const QStringView t = text.sliced(begin, end - begin);

    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    // from_chars takes no leading plus, so the sign is kept apart and applied at the end.
    const qsizetype numberStart = i;
    const qsizetype intEnd = SkipDigits(t, i);
    bool digits = intEnd > i;
    i = intEnd;
    if (i < t.size() && t[i] == u'.') {
        const qsizetype fracEnd = SkipDigits(t, i + 1);
        // Either side of the point may be empty but not both: "5." and ".5" pass, "." does not.
        digits = digits || fracEnd > i + 1;
        i = fracEnd;
    }
    if (!digits)
        return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < t.size() && (t[j] == u'+' || t[j] == u'-'))
            ++j;
        const qsizetype expEnd = SkipDigits(t, j);
        // "1e" and "1e+" are refused whole rather than read as 1.
        if (expEnd == j)
            return std::nullopt;
        i = expEnd;
    }
    if (i != t.size())
        return std::nullopt;

    // Everything left is ASCII; from_chars is locale independent, unlike strtod.
    const std::string ascii = t.sliced(numberStart).toLatin1().toStdString();
    double value = 0;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // A value out of range, such as 1e999, comes back as an error and is refused.
    if (ec != std::errc() || ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

double WholePart(double value) { return std::floor(value); }

double RoundHalfEven(double value)
{
    const double down = std::floor(value);
    const double diff = value - down;
    if (diff < 0.5)
        return down;
    if (diff > 0.5)
        return down + 1;
    // Exactly half: 2.5 has down 2 and stays there, 3.5 has down 3 and goes to 4. For -0.5 down is
    // -1 and fmod gives -1, not 0, so it goes up to 0.
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

float Single(double value)
{
    // Out of float range the cast is undefined; the single-precision answer is infinity.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value > 0 ? 1 : -1));
    return static_cast<float>(value);
}

std::optional<std::uint8_t> AsByte(double whole)
{
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(whole >= 0 && whole <= 255))
        return std::nullopt;
    return static_cast<std::uint8_t>(whole);
}

}  // namespace framing
