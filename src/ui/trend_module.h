#pragma once
#include "ui/trend_display.h"

// The one entry point of the co2trend module: a new trend window, owned by
// the caller. A C name, so that QLibrary::resolve finds it by this string.
using MakeTrendWindowFunction = TrendDisplay* (*)();
inline constexpr char kMakeTrendWindowSymbol[] = "co2MakeTrendWindow";
