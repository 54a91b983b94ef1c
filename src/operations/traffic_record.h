#pragma once
#include "operations/commissioning_record.h"

#include <QObject>
#include <QString>
#include <memory>

class SerialControl;
class Traffic;

// The commissioning record of the window's traffic: every request it writes,
// on the device the port was opened on (not what its number names now: the
// ports file may have changed since), and the judgement of
// its reply. Destroying it writes a request still waiting as no-reply. The
// first row the file does not take is told through FirstLoss, once; the
// window goes on polling.
class TrafficRecord : public QObject {
    Q_OBJECT
public:
    // Without a record: error says why, for a one-line message.
    static std::unique_ptr<TrafficRecord> Open(const QString& path, Traffic& traffic, const SerialControl& comm,
                                               QString& error);
    ~TrafficRecord() override;

Q_SIGNALS:
    // file as the user named it; line the one line for stderr.
    void FirstLoss(const QString& file, const QString& reason, const QString& line);

private:
    TrafficRecord(std::unique_ptr<CommissioningRecord> record, Traffic& traffic, const SerialControl& comm);

    std::unique_ptr<CommissioningRecord> record_;
};
