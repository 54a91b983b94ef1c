#pragma once
#include <QString>
#include <optional>

// A command-line number: decimal digits and nothing else (no sign, blank,
// line break, exponent or other script's digits), from min to max.
std::optional<int> WholeNumber(const QString& text, int min, int max);

// text for a one-line message: control characters as \n, \t, \r or \xNN.
QString OneLine(const QString& text);
