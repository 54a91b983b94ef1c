#pragma once
#include "framing/frames.h"
#include "framing/register_decoding.h"
#include "framing/reply_judgement.h"
#include "operations/csv_cell.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One line of the commissioning record: a request and what came of it.
struct RecordRow {
    QDateTime time;  // when the request was written
    QString port;    // the device it went to
    framing::RequestKind kind;
    framing::Frame request;
    QByteArray reply;  // empty for no reply
    framing::Judgement judgement;
    framing::RegisterDecoding decoding;  // the registers' values; used for a sound register read only
};

// The record's word for a kind of request: "read", "write", "address-change", "address-read".
QString KindName(framing::RequestKind kind);

// ISO 8601 local time with milliseconds and its UTC offset: 2026-12-31T10:15:02.123+08:00.
QString RecordTime(const QDateTime& time);

// Bytes as uppercase hex pairs separated by single spaces: "01 03 00 00".
QString HexBytes(QByteArrayView bytes);

// The reply column: HexBytes of the reply, or, for a reply whose hex would be
// longer than kReplyCellHexChars (a flood caught as a reply), the hex of as
// many whole bytes as fit in that, then " … (N bytes)" with the reply's
// length, so that every row opens in a spreadsheet (Excel takes 32,767
// characters a cell, Python's csv module 131,072).
inline constexpr qsizetype kReplyCellHexChars = 2048;
QString ReplyCell(QByteArrayView reply);

// The header and the rows, each with its CRLF line end.
QString RecordHeader();
QString RecordLine(const RecordRow& row);
// With another word than the verdict's in the outcome column ("found" for a device the finder listed).
QString RecordLine(const RecordRow& row, const QString& outcome);
