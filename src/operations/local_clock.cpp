/*
 * Turns a UTC instant into local time of day, calling the offset lookup again only when the
 * instant's UTC minute differs from the last one.
 */
#include "operations/local_clock.h"

#include <QDateTime>

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kDayMs = 86'400'000;

// Rounds down where C++ truncates, so instants before 1970 work: -1 / 60000 gives -1, not 0.
qint64 FloorDiv(qint64 a, qint64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

}  // namespace

LocalClock::LocalClock()
    : lookup_([](qint64 utcMs) { return QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc(); })
{
}

QTime LocalClock::Now() { return At(QDateTime::currentMSecsSinceEpoch()); }

QTime LocalClock::At(qint64 utcMs)
{
    const qint64 minute = FloorDiv(utcMs, kMinuteMs);
    if (minute != minute_) {
        offsetS_ = lookup_(minute * kMinuteMs);
        minute_ = minute;
    }
    const qint64 localMs = utcMs + 1000 * qint64(offsetS_);
    return QTime::fromMSecsSinceStartOfDay(int(localMs - FloorDiv(localMs, kDayMs) * kDayMs));
}
