/*
 * Works out in steps what the chart shows: ShownTimes picks the time range, ReadingsWithin turns
 * it into indexes, ValuesOf finds the extremes between them, and FitValues makes the value axis
 * from those and the alarm limit. The functions keep no state.
 */
#include "ui/trend_ranges.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLeastMargin = 10;  // ppm
constexpr double kTicksWanted = 5;

// 1, 2 or 5 times a power of ten, the first at least raw.
double NiceStep(double raw)
{
    // raw must be above zero for the logarithm. For 44 the magnitude is 10 and the fraction 4.4,
    // so the step is 50.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return nice * magnitude;
}

}  // namespace

std::optional<TimeRange> ShownTimes(const std::vector<TrendReading>& readings, TrendView view)
{
    if (readings.empty())
        return std::nullopt;
    const qint64 first = readings.front().msecs;
    const qint64 newest = readings.back().msecs;
    const qint64 span = view == TrendView::Recent ? kRecentSpanMs : kShortestWholeSpanMs;
    const qint64 from = view == TrendView::Recent ? std::max(first, newest - span) : first;
    // In the Recent view a run of 3 minutes starts at its first reading and leaves 7 minutes free
    // on the right; at 15 minutes the range covers the last 10.
    return TimeRange{from, std::max(newest, from + span)};
}

std::pair<std::size_t, std::size_t> ReadingsWithin(const std::vector<TrendReading>& readings, TimeRange range)
{
    // Both binary searches need the readings in time order. The second starts at begin, so end
    // never comes before it.
    const auto begin = std::partition_point(readings.begin(), readings.end(),
                                            [&](const TrendReading& r) { return r.msecs < range.from; });
    const auto end =
        std::partition_point(begin, readings.end(), [&](const TrendReading& r) { return r.msecs <= range.to; });
    return {static_cast<std::size_t>(begin - readings.begin()), static_cast<std::size_t>(end - readings.begin())};
}

std::optional<ValueSpan> ValuesOf(const std::vector<TrendReading>& readings, std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return std::nullopt;
    ValueSpan span{readings[begin].ppm, readings[begin].ppm};
    for (std::size_t i = begin + 1; i < end; ++i) {
        span.lowest = std::min(span.lowest, readings[i].ppm);
        span.highest = std::max(span.highest, readings[i].ppm);
    }
    return span;
}

ValueRange FitValues(std::optional<ValueSpan> shown, std::optional<int> alarmLimit)
{
    if (!shown && !alarmLimit)
        return {0, 1000, 200};
    double lowest = shown ? shown->lowest : *alarmLimit;
    double highest = shown ? shown->highest : *alarmLimit;
    if (alarmLimit) {
        lowest = std::min(lowest, double(*alarmLimit));
        highest = std::max(highest, double(*alarmLimit));
    }
    const double margin = std::max((highest - lowest) / 10, kLeastMargin);
    // The least margin keeps the argument at 4 or more. Values from 400 to 480 with a limit of
    // 1000 give a margin of 60 and a raw step of 144, so the step is 200 and the axis runs from
    // 200 to 1200.
    const double step = NiceStep((highest - lowest + 2 * margin) / kTicksWanted);
    double low = std::floor((lowest - margin) / step) * step;
    // A lone value of 5 would otherwise start the axis at -5.
    if (lowest >= 0)
        low = std::max(low, 0.0);
    const double high = std::ceil((highest + margin) / step) * step;
    return {low, high, step};
}
