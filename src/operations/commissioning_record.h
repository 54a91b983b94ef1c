#pragma once
#include "framing/register_decoding.h"
#include "framing/reply_judgement.h"
#include "operations/append_file.h"
#include "operations/record_row.h"
#include "operations/shared_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The commissioning record: a CSV file that gets one row per request with its
// outcome, appended as each outcome is known, so that a program killed
// mid-way leaves every row it had written whole. The file is held under a
// lock while the record is open: a second program (another co2tool) is
// refused it rather than made to wait, since a run that waits prints and
// records nothing, and two runs' rows in one file are rarely what was meant.
//
// A request's row is written when its reply is judged. The first judgement
// wins: later bytes judged against the same request write nothing. A request
// still waiting when the next one is sent, or when the record is finished, is
// written as no-reply.
//
// A row the system does not take (disk full, I/O error, the file removed) is
// lost, not half-written: it is counted, and the first loss is told once.
class CommissioningRecord {
public:
    // Opens path for appending, with the header when the file is new or
    // empty. Without a record (no file, held by another program, no room for
    // the header): error says why, for a one-line message.
    static std::unique_ptr<CommissioningRecord> Open(const QString& path, QString& error);
    ~CommissioningRecord();
    CommissioningRecord(const CommissioningRecord&) = delete;
    CommissioningRecord& operator=(const CommissioningRecord&) = delete;

    // Told the first time a row is lost, with the system's reason.
    void OnFirstLoss(std::function<void(const QString& reason)> tell);
    // The rows lost so far.
    int Lost() const { return lost_; }
    // The file as the user named it, in the system's spelling.
    const QString& Path() const { return path_; }
    // "cannot write to the record <file>: <reason>", the one line on stderr.
    QString LossLine(const QString& reason) const;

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
    CommissioningRecord(const QString& path, std::unique_ptr<AppendFile> file);
    void Write(const RecordRow& row);
    void Append(const QString& line);

    QString path_;
    std::unique_ptr<AppendFile> file_;
    std::optional<RecordRow> waiting_;
    std::function<void(const QString& reason)> tell_;
    int lost_ = 0;
};
