#include "operations/scan.h"

#include "framing/line_timing.h"
#include "framing/register_decoding.h"
#include "operations/commissioning_record.h"
#include "operations/port_commands.h"
#include "serial/serial_control.h"

Scan::Scan(SerialControl& comm, int timeoutMs, QList<int> rates, CommissioningRecord* record, QObject* parent)
    : QObject(parent), comm_(comm), exchange_(comm), timeoutMs_(timeoutMs), rates_(std::move(rates)), record_(record)
{
    gap_.setSingleShot(true);
    gap_.setTimerType(Qt::PreciseTimer);
    connect(&gap_, &QTimer::timeout, this, &Scan::Send);
    connect(&exchange_, &Exchange::Settled, this, &Scan::OnSettled);
    connect(&exchange_, &Exchange::Stray, this, &Scan::OnStray);
    connect(&exchange_, &Exchange::PortLost, this, [this] {
        if (Running())
            Finish(End::PortFailed);
    });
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
    exchange_.ClosePort();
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
    // Bytes on the line: an answer that began after the timeout, which a
    // request sent now would spoil. The request waits for their end (see
    // OnStray), once, and at most as long as a whole answer and the silence
    // after it take, so that a line that never falls quiet cannot hold the
    // scan for long.
    if (!held_ && asked_ && comm_.InBufferCount() > 0) {
        held_ = true;
        const int answerMs = framing::LineMs(ReplyThreshold(asked_->request.kind, asked_->request.frame),
                                             rates_[asked_->step.rate]);
        gap_.start(answerMs + comm_.SilenceMs());
        return;
    }
    held_ = false;
    asked_.reset();
    ++sent_;
    if (!exchange_.Send(ScanRequest(*step_))) {
        if (Running())
            Finish(End::PortFailed);
        return;
    }
    Q_EMIT Stepped({rates_[step_->rate], step_->address, sent_, sent_ - 1 + ScanStepsLeft(*step_, int(rates_.size())),
                    ScanMsLeft(*step_, rates_, timeoutMs_)});
}

void Scan::OnSettled(const Settlement& settlement)
{
    // A request settled by the scan's own end, or by the port going, steps no further.
    const bool answered = settlement.by == SettledBy::Reply || settlement.by == SettledBy::Timeout;
    if (!Running() || !answered) {
        if (Running() && settlement.by == SettledBy::WriteFailed)
            Finish(End::PortFailed);
        return;
    }
    const framing::Judgement& judgement = settlement.judgement;
    const ScanStep step = *step_;
    const Asked asked{step, settlement.request, settlement.sentAt};
    Consider(asked, settlement.reply, judgement);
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
    asked_ = asked;
    gap_.start(comm_.FrameGapMs());
}

// Bytes that came after the request settled last, ended by the silence.
void Scan::OnStray(const QByteArray& bytes)
{
    if (!Running() || !asked_)
        return;
    const SentRequest& request = asked_->request;
    Consider(*asked_, bytes, framing::JudgeReply(request.kind, request.frame, bytes));
    // The line is quiet again: the next request 3.5 characters from now.
    if (Running() && held_)
        gap_.start(comm_.FrameGapMs());
}

void Scan::Consider(const Asked& asked, const QByteArray& reply, const framing::Judgement& judgement)
{
    const int baud = rates_[asked.step.rate];
    const auto finding = FindingOf(asked.step, baud, reply, judgement);
    if (!finding || !ListFinding(found_, *finding))
        return;
    if (record_) {
        // The request on the line and the reply that came; a late answer
        // is judged as the answer to its own read, so its CO2 is recorded.
        const SentRequest& request = asked.request;
        const RecordRow row{asked.sentAt.toLocalTime(), device_, request.kind, request.frame, reply, finding->judgement,
                            framing::DecodeRegisters(reply, u"0")};
        record_->Add(row, FoundOutcome(*finding));
    }
    Q_EMIT Listed(*finding);
}

void Scan::Finish(End end)
{
    gap_.stop();
    step_.reset();
    asked_.reset();
    held_ = false;
    end_ = end;
    exchange_.ClosePort();
    comm_.setReplyTimeoutMs(previousTimeoutMs_);
    Q_EMIT Finished(end);
}
