#include "operations/exchange.h"

#include "framing/frames.h"
#include "serial/serial_control.h"

using framing::RequestKind;

int ReplyThreshold(RequestKind kind, const framing::Frame& frame)
{
    switch (kind) {
    case RequestKind::RegisterRead: return framing::RegisterReadReplyLength(frame[5]);
    case RequestKind::ParameterWrite: return framing::kParameterWriteReplyLength;
    case RequestKind::AddressChange: return framing::kAddressChangeReplyLength;
    case RequestKind::AddressRead: return framing::kAddressReadReplyLength;
    }
    return 0;
}

Exchange::Exchange(SerialControl& comm, QObject* parent) : QObject(parent), comm_(comm)
{
    connect(&comm_, &SerialControl::OnComm, this, &Exchange::OnComm);
}

bool Exchange::Send(const SentRequest& request)
{
    Settle(SettledBy::Superseded);
    // Waiting input is discarded with receive events off while the request
    // is prepared, so that a stale byte cannot pass for its reply.
    comm_.setInBufferCount(0);
    comm_.setInputLen(0);
    comm_.setInputMode(1);
    comm_.setRThreshold(0);
    comm_.setRThreshold(ReplyThreshold(request.kind, request.frame));
    if (!comm_.PortOpen())
        return false;
    comm_.AwaitReply(framing::ShapeOf(request.kind, request.frame));
    // In UTC: the local time zone is looked up only where a time is shown.
    pending_ = Waiting{request, QDateTime::currentDateTimeUtc(), {}};
    pending_->since.start();
    if (comm_.Output(framing::FrameBytes(request.frame)))
        return true;
    // Said at once, with the system's reason, rather than waited out as no reply.
    Finish(SettledBy::WriteFailed, {}, framing::NoReplyAfter(0), comm_.LastWriteFailure());
    return false;
}

void Exchange::Settle(SettledBy by)
{
    if (!pending_)
        return;
    const QByteArray reply = comm_.Input();
    Finish(by, reply,
           framing::JudgeSoFar(pending_->request.kind, pending_->request.frame, reply,
                               static_cast<int>(pending_->since.elapsed())));
}

void Exchange::ClosePort()
{
    Settle(SettledBy::PortClosed);
    comm_.setPortOpen(false);
}

void Exchange::OnComm()
{
    switch (comm_.CommEvent()) {
    case SerialControl::comEvReceive: {
        const QByteArray bytes = comm_.Input();
        // What comes in the same breath after a reply is dropped with it.
        comm_.setInBufferCount(0);
        if (!pending_ || comm_.Received() == Receiver::Said::StrayBurst) {
            Q_EMIT Stray(bytes);
            return;
        }
        Finish(SettledBy::Reply, bytes, framing::JudgeReply(pending_->request.kind, pending_->request.frame, bytes));
        return;
    }
    case SerialControl::comEventNoReply:
        if (pending_)
            Finish(SettledBy::Timeout, {}, framing::NoReplyAfter(comm_.ReplyTimeoutMs()));
        return;
    case SerialControl::comEventDeviceLost: {
        const QString reason = comm_.EventReason();
        if (pending_) {
            const QByteArray reply = comm_.Input();
            Finish(SettledBy::PortLost, reply,
                   framing::JudgeSoFar(pending_->request.kind, pending_->request.frame, reply,
                                       static_cast<int>(pending_->since.elapsed())),
                   reason);
        }
        Q_EMIT PortLost(reason);
        return;
    }
    case SerialControl::comEventIoError: Q_EMIT LineError(comm_.EventReason()); return;
    default: return;
    }
}

void Exchange::Finish(SettledBy by, const QByteArray& reply, const framing::Judgement& judgement, const QString& reason)
{
    Settlement settlement{pending_->request, pending_->sentAt, by, reply, judgement, reason};
    pending_.reset();
    // From here every byte is a stray burst, however few.
    if (comm_.PortOpen())
        comm_.setRThreshold(1);
    Q_EMIT Settled(settlement);
}
