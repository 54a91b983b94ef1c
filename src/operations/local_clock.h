#pragma once
#include <QTime>
#include <QtGlobal>
#include <functional>
#include <limits>

// The local time of day, cheap enough to read at every reply. Each reading
// through Qt looks up the time zone afresh, which asks the system about the
// zone's file every time; here the zone's offset from UTC is looked up once a
// minute instead. Offsets change only at whole minutes, so the time told is
// still exact to the millisecond.
class LocalClock {
public:
    // Seconds east of UTC at an instant (milliseconds since the epoch, UTC).
    using OffsetLookup = std::function<int(qint64 utcMs)>;

    LocalClock();  // the system's time zone
    explicit LocalClock(OffsetLookup lookup) : lookup_(std::move(lookup)) {}

    QTime Now();
    QTime At(qint64 utcMs);

private:
    OffsetLookup lookup_;
    qint64 minute_ = std::numeric_limits<qint64>::min();  // the UTC minute offsetS_ holds for
    int offsetS_ = 0;
};
