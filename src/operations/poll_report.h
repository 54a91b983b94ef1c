#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// What reading without a window prints: a line per request and a summary, in
// English, one record per line with space-separated fields for grep and awk.

// The requests concluded so far and the CO2 values of their sound replies.
struct PollTally {
    int sent = 0;
    int sound = 0;
    int co2Count = 0;  // the sound replies that carried a CO2 value
    int co2Min = 0;
    int co2Max = 0;
    long long co2Sum = 0;
    int lost = 0;  // rows the record could not take
};

// The tally with one more request: sound or not, and the CO2 value a sound reply carried.
PollTally Tallied(PollTally tally, bool sound, std::optional<int> co2);

// "<time> <co2 ppm or -> <outcome>", e.g. "2026-12-31T10:15:02.123+00:00 400 ok".
QString PollLine(const QDateTime& sentAt, const QString& co2, const QString& outcome);

// "summary sent=20 sound=19 failed=1 co2_min=398 co2_mean=400.2 co2_max=403 lost=0",
// the CO2 figures "-" without a CO2 value.
QString SummaryLine(const PollTally& tally);
