#include "operations/scan.h"

#include "framing/register_decoding.h"
#include "operations/commissioning_record.h"
#include "operations/port_commands.h"
#include "operations/request.h"
#include "serial/serial_control.h"

Scan::Scan(SerialControl& comm, int timeoutMs, QList<int> rates, CommissioningRecord* record, QObject* parent)
    : QObject(parent), comm_(comm), timeoutMs_(timeoutMs), rates_(std::move(rates)), record_(record)
{
    gap_.setSingleShot(true);
    gap_.setTimerType(Qt::PreciseTimer);
    connect(&gap_, &QTimer::timeout, this, &Scan::Send);
    connect(&comm_, &SerialControl::OnComm, this, &Scan::OnComm);
}

Scan::~Scan()
{
    if (Running())
        Cancel();
}

bool Scan::Start()
{
    if (Running() || rates_.isEmpty())
        return false;
    found_.clear();
    end_.reset();
    sent_ = 0;
    previousTimeoutMs_ = comm_.ReplyTimeoutMs();
    comm_.setReplyTimeoutMs(timeoutMs_);
    if (!OpenAt(kFirstScanStep.rate)) {
        comm_.setReplyTimeoutMs(previousTimeoutMs_);
        return false;
    }
    step_ = kFirstScanStep;
    Send();
    return true;
}

void Scan::Cancel()
{
    if (Running())
        Finish(End::Cancelled);
}

bool Scan::OpenAt(int rate)
{
    if (comm_.PortOpen())
        comm_.setPortOpen(false);
    comm_.setSettings(SettingsString(rates_[rate]));
    if (!comm_.setPortOpen(true))
        return false;
    device_ = comm_.OpenedDevice();
    return true;
}

void Scan::Send()
{
    if (!step_)
        return;
    const SentRequest request = ScanRequest(*step_);
    ArmForReply(comm_, request.kind, request.frame);
    sentAt_ = QDateTime::currentDateTime();
    waiting_ = true;
    ++sent_;
    if (!comm_.Output(framing::FrameBytes(request.frame))) {
        Finish(End::PortFailed);
        return;
    }
    Q_EMIT Stepped({rates_[step_->rate], step_->address, sent_, sent_ - 1 + ScanStepsLeft(*step_, int(rates_.size())),
                    ScanMsLeft(*step_, rates_, timeoutMs_)});
}

void Scan::OnComm()
{
    const int event = comm_.CommEvent();
    if (event == SerialControl::comEventDeviceLost) {
        if (Running())
            Finish(End::PortFailed);
        return;
    }
    if (!waiting_)
        return;
    if (event == SerialControl::comEvReceive)
        Settle(comm_.Input());
    else if (event == SerialControl::comEventNoReply)
        Settle({});
}

void Scan::Settle(const QByteArray& reply)
{
    waiting_ = false;
    const ScanStep step = *step_;
    const SentRequest request = ScanRequest(step);
    const framing::Judgement judgement = framing::JudgeReply(request.kind, request.frame, reply);
    const int baud = rates_[step.rate];
    if (const auto finding = FindingOf(step, baud, reply, judgement); finding && ListFinding(found_, *finding)) {
        if (record_) {
            // The request on the line and the reply that came; a late answer
            // is judged as the answer to its own read, so its CO2 is recorded.
            const RecordRow row{sentAt_, device_, request.kind, request.frame, reply, finding->judgement,
                                framing::DecodeRegisters(reply, u"0")};
            record_->Add(row, FoundOutcome(*finding));
        }
        Q_EMIT Listed(*finding);
    }
    // A slot of Listed may have cancelled the scan.
    if (!Running())
        return;
    const std::optional<ScanStep> next = NextScanStep(step, judgement, int(rates_.size()));
    if (!next) {
        Finish(End::Completed);
        return;
    }
    step_ = next;
    if (next->rate != step.rate) {
        if (!OpenAt(next->rate)) {
            Finish(End::PortFailed);
            return;
        }
        Send();  // a fresh open: the line is quiet
        return;
    }
    // The line stays quiet for 3.5 characters before the next frame, after a
    // timeout too: a late answer may be on its way, and on a half-duplex line
    // a request sent into it would spoil both.
    gap_.start(comm_.FrameGapMs());
}

void Scan::Finish(End end)
{
    gap_.stop();
    waiting_ = false;
    step_.reset();
    end_ = end;
    if (comm_.PortOpen())
        comm_.setPortOpen(false);
    comm_.setReplyTimeoutMs(previousTimeoutMs_);
    Q_EMIT Finished(end);
}
