#include "operations/commissioning_record.h"

#include <QDir>

std::unique_ptr<CommissioningRecord> CommissioningRecord::Open(const QString& path, QString& error)
{
    const QString shown = QDir::toNativeSeparators(path);
    AppendFile::Refusal refusal = AppendFile::Refusal::None;
    QString reason;
    std::unique_ptr<AppendFile> file = AppendFile::Open(path, refusal, reason);
    if (refusal == AppendFile::Refusal::InUse) {
        error = QStringLiteral("the record %1 is in use by another program").arg(shown);
        return nullptr;
    }
    if (!file) {
        error = QStringLiteral("cannot open the record %1: %2").arg(shown, reason);
        return nullptr;
    }
    // Only under the lock: the one who finds the file empty writes the header.
    if (file->Empty()) {
        reason = file->Append(RecordHeader().toUtf8());
        if (!reason.isEmpty()) {
            error = QStringLiteral("cannot write to the record %1: %2").arg(shown, reason);
            return nullptr;
        }
    }
    return std::unique_ptr<CommissioningRecord>(new CommissioningRecord(shown, std::move(file)));
}

CommissioningRecord::CommissioningRecord(const QString& path, std::unique_ptr<AppendFile> file)
    : path_(path), file_(std::move(file))
{
}

CommissioningRecord::~CommissioningRecord() { Finish(); }

void CommissioningRecord::OnFirstLoss(std::function<void(const QString& reason)> tell) { tell_ = std::move(tell); }

QString CommissioningRecord::LossLine(const QString& reason) const
{
    return QStringLiteral("cannot write to the record %1: %2").arg(path_, reason);
}

void CommissioningRecord::Sent(const QString& port, const SentRequest& request, const QDateTime& time)
{
    Finish();
    waiting_ = RecordRow{time, port, request.kind, request.frame, {}, {framing::Verdict::NoReply}, {}};
}

void CommissioningRecord::Judged(const SentRequest& request, const QByteArray& reply,
                                 const framing::Judgement& judgement, const framing::RegisterDecoding& decoding)
{
    if (!waiting_ || waiting_->kind != request.kind || waiting_->request != request.frame)
        return;
    RecordRow row = std::move(*waiting_);
    waiting_.reset();
    row.reply = reply;
    row.judgement = judgement;
    row.decoding = decoding;
    Write(row);
}

void CommissioningRecord::Finish()
{
    if (!waiting_)
        return;
    const RecordRow row = std::move(*waiting_);
    waiting_.reset();
    Write(row);
}

void CommissioningRecord::Write(const RecordRow& row) { Append(RecordLine(row)); }

void CommissioningRecord::Add(const RecordRow& row, const QString& outcome) { Append(RecordLine(row, outcome)); }

void CommissioningRecord::Append(const QString& line)
{
    const QString reason = file_->Append(line.toUtf8());
    if (reason.isEmpty())
        return;
    if (++lost_ == 1 && tell_)
        tell_(reason);
}
