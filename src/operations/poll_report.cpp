/*
 * Keeps the running tally of requests and their CO2 values, and formats a request line and the
 * summary from it.
 */
#include "operations/poll_report.h"

#include "operations/record_row.h"

#include <algorithm>

PollTally Tallied(PollTally tally, bool sound, std::optional<int> co2)
{
    ++tally.sent;
    if (!sound)
        return tally;
    ++tally.sound;
    if (!co2)
        return tally;
    // The first value sets both ends; compared with the initial 0, a first reading of 400 would
    // leave the minimum at 0.
    const bool first = tally.co2Count == 0;
    tally.co2Min = first ? *co2 : std::min(tally.co2Min, *co2);
    tally.co2Max = first ? *co2 : std::max(tally.co2Max, *co2);
    tally.co2Sum += *co2;
    ++tally.co2Count;
    return tally;
}

QString PollLine(const QDateTime& sentAt, const QString& co2, const QString& outcome)
{
    // One arg call with all three texts, so a "%1" inside one of them is not substituted again.
    return QStringLiteral("%1 %2 %3").arg(RecordTime(sentAt), co2.isEmpty() ? QStringLiteral("-") : co2, outcome);
}

QString SummaryLine(const PollTally& tally)
{
    // Also guards the mean: without a value its division by co2Count is skipped.
    const bool any = tally.co2Count > 0;
    const auto figure = [any](const QString& text) { return any ? text : QStringLiteral("-"); };
    return QStringLiteral("summary sent=%1 sound=%2 failed=%3 co2_min=%4 co2_mean=%5 co2_max=%6 lost=%7")
        .arg(tally.sent)
        .arg(tally.sound)
        .arg(tally.sent - tally.sound)
        .arg(figure(QString::number(tally.co2Min)),
             figure(any ? QString::number(static_cast<double>(tally.co2Sum) / tally.co2Count, 'f', 1) : QString()),
             figure(QString::number(tally.co2Max)))
        .arg(tally.lost);
}
