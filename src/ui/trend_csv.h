#pragma once
#include "ui/trend_reading.h"

#include <QByteArray>
#include <QString>
#include <vector>

// ISO 8601 local time of the reading with milliseconds and its UTC offset:
// "2026-12-31T18:15:02.123+08:00"; UTC is "+00:00", not "Z".
QString IsoTimeWithOffset(qint64 msecs, int offsetSeconds);

// The readings as UTF-8 CSV: the header "time,co2_ppm", then one line per
// reading in the order they came, each line ending in "\n".
QByteArray TrendCsv(const std::vector<TrendReading>& readings);
