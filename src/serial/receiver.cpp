#include "serial/receiver.h"

void Receiver::Await(framing::ReplyShape shape, qint64 noReplyAtUs)
{
    shape_ = shape;
    noReplyAtUs_ = noReplyAtUs;
    Drop();
}

void Receiver::StopAwaiting()
{
    shape_.reset();
    Drop();
}

void Receiver::Feed(QByteArrayView bytes, qint64 arrivalUs)
{
    if (bytes.isEmpty())
        return;
    bytes_.append(bytes);
    lastArrivalUs_ = arrivalUs;
    said_ = false;
}

// Part of a reply, or a stray burst, ends after the longer silence: adapters
// hand bytes over in chunks up to their latency apart. As many bytes as the
// whole reply with no good CRC end after the frame gap alone.
qint64 Receiver::QuietNeededUs() const
{
    return shape_ && bytes_.size() >= shape_->length ? timing_.frameGapUs : timing_.silenceUs;
}

Receiver::Said Receiver::Look(qint64 nowUs)
{
    if (said_)
        return Said::Nothing;
    Said said = Said::Nothing;
    if (shape_ && bytes_.isEmpty()) {
        if (nowUs >= noReplyAtUs_)
            said = Said::NoReply;
    } else if (shape_) {
        if (framing::ReplyComplete(*shape_, bytes_))
            said = Said::WholeReply;
        else if (nowUs - lastArrivalUs_ >= QuietNeededUs())
            said = Said::SilenceAfterPart;
    } else if (!bytes_.isEmpty() && nowUs - lastArrivalUs_ >= timing_.silenceUs) {
        said = Said::StrayBurst;
    }
    if (said != Said::Nothing) {
        said_ = true;
        if (said != Said::StrayBurst)
            shape_.reset();
    }
    return said;
}

std::optional<qint64> Receiver::NextLookUs() const
{
    if (said_)
        return std::nullopt;
    if (shape_ && bytes_.isEmpty())
        return noReplyAtUs_;
    if (shape_ && framing::ReplyComplete(*shape_, bytes_))
        return lastArrivalUs_;
    if (bytes_.isEmpty())
        return std::nullopt;
    return lastArrivalUs_ + QuietNeededUs();
}

QByteArray Receiver::Take()
{
    QByteArray bytes = std::move(bytes_);
    bytes_ = {};
    said_ = false;
    return bytes;
}

void Receiver::Drop()
{
    bytes_.clear();
    said_ = false;
}
