#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

// Order statistics by nearest rank: the figure is always one that was measured.
inline double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

inline double Median(const std::vector<double>& values) { return Percentile(values, 50); }
