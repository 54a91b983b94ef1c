#include "operations/commissioning_record.h"

std::unique_ptr<CommissioningRecord> CommissioningRecord::Open(const QString& path, QString& error)
{
    std::unique_ptr<CommissioningRecord> record(new CommissioningRecord);
    QFile& file = record->file_;
    file.setFileName(path);
    // Unbuffered: each row goes to the system in one write as soon as it is known.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error = QStringLiteral("cannot open the record %1: %2").arg(path, file.errorString());
        return nullptr;
    }
    if (file.size() == 0)
        file.write(RecordHeader().toUtf8());
    return record;
}

CommissioningRecord::~CommissioningRecord() { Finish(); }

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

void CommissioningRecord::Write(const RecordRow& row)
{
    file_.write(RecordLine(row).toUtf8());
    file_.flush();
}

void CommissioningRecord::Add(const RecordRow& row, const QString& outcome)
{
    file_.write(RecordLine(row, outcome).toUtf8());
    file_.flush();
}
