#pragma once
#include "framing/register_decoding.h"
#include "framing/reply_judgement.h"
#include "operations/record_row.h"
#include "operations/shared_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <memory>
#include <optional>

// The commissioning record: a CSV file that gets one row per request with its
// outcome, appended and flushed as each outcome is known, so that a program
// killed mid-way leaves every row it had written whole.
//
// A request's row is written when its reply is judged. The first judgement
// wins: later bytes judged against the same request write nothing. A request
// still waiting when the next one is sent, or when the record is finished, is
// written as no-reply.
class CommissioningRecord {
public:
    // Opens path for appending, with the header when the file is new or
    // empty. Without a record: error says why, for a one-line message.
    static std::unique_ptr<CommissioningRecord> Open(const QString& path, QString& error);
    ~CommissioningRecord();
    CommissioningRecord(const CommissioningRecord&) = delete;
    CommissioningRecord& operator=(const CommissioningRecord&) = delete;

    // A request written to port at time.
    void Sent(const QString& port, const SentRequest& request, const QDateTime& time);
    // What came after request. Ignored unless request is the one waiting.
    void Judged(const SentRequest& request, const QByteArray& reply, const framing::Judgement& judgement,
                const framing::RegisterDecoding& decoding);
    // Writes the request still waiting, if any, as no-reply.
    void Finish();
    // A row of its own outside the pairing of requests and replies, with
    // `outcome` for the verdict's word (the finder's "found").
    void Add(const RecordRow& row, const QString& outcome);

private:
    CommissioningRecord() = default;
    void Write(const RecordRow& row);

    QFile file_;
    std::optional<RecordRow> waiting_;
};
