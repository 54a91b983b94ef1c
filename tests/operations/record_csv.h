#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// A commissioning record read back the way a spreadsheet reads RFC 4180:
// fields split at commas outside quotes, "" inside quotes for a quote, a row
// ended by CRLF outside quotes. `whole` is false when the text stops inside a
// row or holds a bare CR or LF outside quotes.
struct RecordCsv {
    QList<QStringList> rows;  // the header first
    bool whole = true;
};

inline RecordCsv ParseRecordCsv(const QByteArray& bytes)
{
    RecordCsv csv;
    const QString text = QString::fromUtf8(bytes);
    QStringList row;
    QString field;
    bool quoted = false;
    bool inRow = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        inRow = true;
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            csv.rows << row;
            row.clear();
            field.clear();
            inRow = false;
            ++i;
        } else if (c == u'\r' || c == u'\n' || c == u'"') {
            csv.whole = false;
            field += c;
        } else {
            field += c;
        }
    }
    if (inRow || quoted)
        csv.whole = false;
    return csv;
}

inline RecordCsv ReadRecordCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, false};
    return ParseRecordCsv(file.readAll());
}

// The record's columns, in order, and where the decoded values start.
inline const QStringList kRecordColumns = {
    QStringLiteral("time"),    QStringLiteral("port"),      QStringLiteral("kind"),
    QStringLiteral("request"), QStringLiteral("reply"),     QStringLiteral("outcome"),
    QStringLiteral("co2_ppm"), QStringLiteral("da_output"), QStringLiteral("range_scale"),
    QStringLiteral("offset"),  QStringLiteral("range_max"), QStringLiteral("alarm_limit"),
    QStringLiteral("da_max"),  QStringLiteral("da_min")};
enum RecordColumn { kTimeColumn, kPortColumn, kKindColumn, kRequestColumn, kReplyColumn, kOutcomeColumn, kFirstValue };
