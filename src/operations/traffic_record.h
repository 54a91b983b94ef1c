#pragma once
#include "operations/commissioning_record.h"

#include <QObject>
#include <QString>
#include <memory>

class SerialControl;
class Traffic;

// The commissioning record of the window's traffic: every request it writes,
// on the device the serial control names at that moment, and the judgement of
// its reply. Destroying it writes a request still waiting as no-reply.
class TrafficRecord : public QObject {
    Q_OBJECT
public:
    // Without a record: error says why, for a one-line message.
    static std::unique_ptr<TrafficRecord> Open(const QString& path, Traffic& traffic, const SerialControl& comm,
                                               QString& error);

private:
    TrafficRecord(std::unique_ptr<CommissioningRecord> record, Traffic& traffic, const SerialControl& comm);

    std::unique_ptr<CommissioningRecord> record_;
};
