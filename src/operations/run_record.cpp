/*
 * Prepares the optional record of a windowless run and words its complaints for the error stream.
 */
#include "operations/run_record.h"

bool OpenRunRecord(const QString& path, LineOutput& err, std::unique_ptr<CommissioningRecord>& record)
{
    record.reset();
    if (path.isEmpty())
        return true;
    QString problem;
    record = CommissioningRecord::Open(path, problem);
    if (!record) {
        err.Write(kRunComplaint + problem);
        return false;
    }
    CommissioningRecord* r = record.get();
    // The callback keeps err by reference and the record by raw pointer, so err must outlive the
    // record.
    r->OnFirstLoss([&err, r](const QString& reason) { err.Write(kRunComplaint + r->LossLine(reason)); });
    return true;
}

void TellOutputLost(const LineOutput& out, LineOutput& err)
{
    err.Write(kRunComplaint + QStringLiteral("cannot write to standard output: %1").arg(out.Reason()));
}
