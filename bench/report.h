#pragma once
#include <cstdio>

// One raw figure on stdout, as scripts/bench.sh reads them:
// "<scenario> <metric> = <value> <unit>".
inline void Print(const char* scenario, const char* metric, double value, const char* unit = "")
{
    std::printf("%s %s = %.3f %s\n", scenario, metric, value, unit);
}
