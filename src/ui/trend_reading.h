#pragma once
#include <QtGlobal>

// One sound CO2 reading of the run as the trend keeps it: small and flat, so
// that a whole day of polling at 50 ms stays a plain vector of a few tens of MiB.
struct TrendReading {
    qint64 msecs;       // since the epoch (UTC)
    int offsetSeconds;  // the reading's own UTC offset, for the saved data
    int ppm;
};
