#include "operations/run_record.h"

#include <QIODevice>

bool OpenRunRecord(const QString& path, QTextStream& err, std::unique_ptr<CommissioningRecord>& record)
{
    record.reset();
    if (path.isEmpty())
        return true;
    QString problem;
    record = CommissioningRecord::Open(path, problem);
    if (!record) {
        err << kRunComplaint << problem << Qt::endl;
        return false;
    }
    CommissioningRecord* r = record.get();
    r->OnFirstLoss([&err, r](const QString& reason) { err << kRunComplaint << r->LossLine(reason) << Qt::endl; });
    return true;
}

void TellOutputLost(QTextStream& out, QTextStream& err)
{
    const QString reason = out.device() ? out.device()->errorString() : QString();
    err << kRunComplaint << QStringLiteral("cannot write to standard output: %1").arg(reason) << Qt::endl;
}
