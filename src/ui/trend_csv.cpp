/*
 * Turns the readings into CSV text in one pass, each time written with the offset stored in its
 * reading, so the zone in force at saving plays no part.
 */
#include "ui/trend_csv.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>

QString IsoTimeWithOffset(qint64 msecs, int offsetSeconds)
{
    // The wall-clock time at that offset, written as if it were UTC, then the offset itself.
    const QDateTime wallClock = QDateTime::fromMSecsSinceEpoch(msecs + offsetSeconds * qint64(1000), QTimeZone::utc());
    // The sign is written separately: -12600 s gives 210 minutes, hence "-03:30".
    const int minutes = std::abs(offsetSeconds) / 60;
    const QLatin1Char zero('0');
    return wallClock.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QLatin1Char(offsetSeconds < 0 ? '-' : '+')
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, zero).arg(minutes % 60, 2, 10, zero);
}

QByteArray TrendCsv(const std::vector<TrendReading>& readings)
{
    QByteArray csv("time,co2_ppm\n");
    // 29 characters of time, a comma, up to five digits and the newline make 36.
    csv.reserve(csv.size() + static_cast<qsizetype>(readings.size()) * 36);
    for (const TrendReading& r : readings) {
        csv += IsoTimeWithOffset(r.msecs, r.offsetSeconds).toUtf8();
        csv += ',';
        csv += QByteArray::number(r.ppm);
        csv += '\n';
    }
    return csv;
}
