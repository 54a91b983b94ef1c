#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

// co2sim's frame log with its timestamps: "<monotonic ms> <kind> <hex bytes...>".
// A tx line is written once the reply's last byte has gone to the terminal.
struct SimLogLine {
    double ms = 0;
    QByteArray kind;
    QByteArray bytes;
};

// Complete lines only: a line still being written is left out.
QList<SimLogLine> ReadSimLog(const QString& path);

// The times of the lines of one kind, oldest first.
std::vector<double> TimesOf(const QList<SimLogLine>& log, const QByteArray& kind);
