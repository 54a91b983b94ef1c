/*
 * Thins a run of readings to chart points in one pass. The outer loop takes one column at a time;
 * the inner loop extends it while ColumnOf stays the same and notes where its extremes lie.
 */
#include "ui/trend_line.h"

#include <algorithm>

namespace {

// Rounds down, where plain division rounds toward zero and would join the columns on both sides of
// the epoch. With a width of 10, -5 gives column -1, and so does -10.
qint64 ColumnOf(qint64 msecs, qint64 bucketMs)
{
    const qint64 column = msecs / bucketMs;
    return msecs % bucketMs < 0 ? column - 1 : column;
}

QPointF PointOf(const TrendReading& r) { return {static_cast<double>(r.msecs), static_cast<double>(r.ppm)}; }

}  // namespace

QList<QPointF> LinePoints(const std::vector<TrendReading>& readings, std::size_t begin, std::size_t end,
                          qint64 bucketMs)
{
    QList<QPointF> points;
    if (begin >= end)
        return points;
    // ColumnOf divides by this width, so it must not be zero.
    bucketMs = std::max<qint64>(bucketMs, 1);
    points.reserve(static_cast<qsizetype>(std::min<std::size_t>(end - begin, 4096)));
    std::size_t first = begin;
    while (first < end) {
        const qint64 column = ColumnOf(readings[first].msecs, bucketMs);
        std::size_t last = first + 1;  // one past the column's readings
        std::size_t lowest = first;
        std::size_t highest = first;
        for (; last < end && ColumnOf(readings[last].msecs, bucketMs) == column; ++last) {
            if (readings[last].ppm < readings[lowest].ppm)
                lowest = last;
            if (readings[last].ppm > readings[highest].ppm)
                highest = last;
        }
        if (last - first <= 2) {
            for (std::size_t i = first; i < last; ++i)
                points.append(PointOf(readings[i]));
        } else if (lowest == highest) {  // a flat column
            // Equal values move neither index, so both are still first; the two end readings keep
            // the column's full length.
            points.append(PointOf(readings[first]));
            points.append(PointOf(readings[last - 1]));
        } else {
            // The smaller index is the earlier reading: 400, 450, 390 gives 450, then 390.
            points.append(PointOf(readings[std::min(lowest, highest)]));
            points.append(PointOf(readings[std::max(lowest, highest)]));
        }
        first = last;
    }
    return points;
}
