#pragma once
#include <QStringView>
#include <cstdint>
#include <optional>

namespace framing {

// What the user may type where a number is asked for. One rule for every check
// and every conversion, so that a check never passes what a conversion reads
// differently:
//
//   [blanks] [+|-] (digits [. [digits]] | . digits) [(e|E) [+|-] digits] [blanks]
//
// blanks are ASCII spaces and tabs; digits are ASCII 0-9. The value must be a
// finite double. No hex, no digit grouping, no inf or nan, nothing empty, no
// full-width or other script digits.
std::optional<double> ReadNumber(QStringView text);

inline bool ReadsAsNumber(QStringView text) { return ReadNumber(text).has_value(); }

// Rounded down, towards minus infinity: 2.7 -> 2, -0.5 -> -1.
double WholePart(double value);

// Nearest whole number, a half going to the even neighbour: 2.5 -> 2, 3.5 -> 4.
double RoundHalfEven(double value);

// The value held as single precision, as the parameter write keeps its entry.
float Single(double value);

// A whole number that fits a frame byte (0-255), or nothing.
std::optional<std::uint8_t> AsByte(double whole);

}  // namespace framing
