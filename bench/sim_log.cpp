/*
 * Reads the whole log into records in file order, from which one kind's times are then picked; a
 * file that cannot be opened gives an empty list.
 */
#include "sim_log.h"

#include <QFile>

QList<SimLogLine> ReadSimLog(const QString& path)
{
    QList<SimLogLine> log;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return log;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The piece after the last newline is empty or half written, so "a\nb\nc" yields only a and b.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() < 2)
            continue;
        SimLogLine line;
        line.ms = fields[0].toDouble();
        line.kind = fields[1];
        // Bytes end at the first field starting with '+': "5.0 tx 01 03 +2" keeps 01 03.
        for (qsizetype f = 2; f < fields.size() && !fields[f].startsWith('+'); ++f)
            line.bytes.append(QByteArray::fromHex(fields[f]));
        log.append(line);
    }
    return log;
}

std::vector<double> TimesOf(const QList<SimLogLine>& log, const QByteArray& kind)
{
    std::vector<double> times;
    for (const SimLogLine& line : log)
        if (line.kind == kind)
            times.push_back(line.ms);
    return times;
}
