#include "operations/traffic_record.h"

#include "operations/traffic.h"
#include "serial/serial_control.h"

#include <QPointer>

std::unique_ptr<TrafficRecord> TrafficRecord::Open(const QString& path, Traffic& traffic, const SerialControl& comm,
                                                   QString& error)
{
    std::unique_ptr<CommissioningRecord> record = CommissioningRecord::Open(path, error);
    if (!record)
        return nullptr;
    return std::unique_ptr<TrafficRecord>(new TrafficRecord(std::move(record), traffic, comm));
}

TrafficRecord::TrafficRecord(std::unique_ptr<CommissioningRecord> record, Traffic& traffic, const SerialControl& comm)
    : record_(std::move(record))
{
    // This object is the receiver: whichever side goes first, the connections go with it.
    CommissioningRecord* r = record_.get();
    r->OnFirstLoss([this, r](const QString& reason) { Q_EMIT FirstLoss(r->Path(), reason, r->LossLine(reason)); });
    const QPointer<const SerialControl> port(&comm);
    connect(&traffic, &Traffic::RequestSent, this, [r, port](const SentRequest& request) {
        r->Sent(port ? port->OpenedDevice() : QString(), request, QDateTime::currentDateTime());
    });
    connect(&traffic, &Traffic::ReplyJudged, this,
            [r](const SentRequest& request, const QByteArray& reply, const framing::Judgement& judgement,
                const framing::RegisterDecoding& decoding) { r->Judged(request, reply, judgement, decoding); });
}

// The last row while this object is whole, so that its loss can still be told.
TrafficRecord::~TrafficRecord() { record_->Finish(); }
