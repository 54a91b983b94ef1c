#pragma once
#include "ui/trend_reading.h"

#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

// Which part of the run the chart shows, and the axis ranges that follow from
// it. Readings are taken to come in time order, as they are handed in.

enum class TrendView { Recent, Whole };

inline constexpr qint64 kRecentSpanMs = 10 * 60 * 1000;
inline constexpr qint64 kShortestWholeSpanMs = 60 * 1000;  // a run of a few seconds is not stretched over the width

// Both ends inclusive, milliseconds since the epoch.
struct TimeRange {
    qint64 from;
    qint64 to;
    bool operator==(const TimeRange&) const = default;
};

struct ValueRange {
    double low;
    double high;
    double step;  // between the axis ticks
    bool operator==(const ValueRange&) const = default;
};

struct ValueSpan {
    int lowest;
    int highest;
};

// The time axis: Recent is a strip ten minutes wide that starts with the run
// and, once the run is longer, ends at the newest reading; Whole runs from the
// first reading to the newest. Nothing without readings.
std::optional<TimeRange> ShownTimes(const std::vector<TrendReading>& readings, TrendView view);

// Index range [first, second) of the readings whose time lies in range.
std::pair<std::size_t, std::size_t> ReadingsWithin(const std::vector<TrendReading>& readings, TimeRange range);

// Lowest and highest value among readings[begin, end); nothing when empty.
std::optional<ValueSpan> ValuesOf(const std::vector<TrendReading>& readings, std::size_t begin, std::size_t end);

// The value axis: the shown values and the alarm limit with a tenth of their
// spread (at least 10 ppm) to spare, widened to whole ticks of 1, 2 or 5 times
// a power of ten, so that small drifts leave the axis as it is. It does not go
// below zero for values that do not.
ValueRange FitValues(std::optional<ValueSpan> shown, std::optional<int> alarmLimit);
