#pragma once
#include "framing/reply_judgement.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <optional>

// What the bytes on the line amount to, told from the bytes, their arrival
// times and the clock alone: no port, no timer, no event loop. The caller
// feeds every arrival with its time, looks when NextLookUs says, and takes
// the bytes after each saying. Times are microseconds on the caller's clock.
class Receiver {
public:
    enum class Said {
        Nothing,           // nothing due yet
        WholeReply,        // the awaited reply is whole (or an exception reply is)
        SilenceAfterPart,  // part of the awaited reply, then the line fell silent
        NoReply,           // the awaited reply had not begun by its time
        StrayBurst,        // bytes no reply was awaited for, ended by the silence
    };

    // The quiet that ends bytes as many as the whole reply (a spoilt one), and
    // the longer quiet that ends part of a reply or a stray burst.
    struct Timing {
        qint64 frameGapUs = 0;
        qint64 silenceUs = 0;
    };

    void SetTiming(Timing timing) { timing_ = timing; }
    Timing GetTiming() const { return timing_; }

    // From now the reply of this shape is awaited; it has to begin by
    // noReplyAtUs. What had come is dropped.
    void Await(framing::ReplyShape shape, qint64 noReplyAtUs);
    // The time to begin moved (the request went out later than armed).
    void SetNoReplyAt(qint64 noReplyAtUs) { noReplyAtUs_ = noReplyAtUs; }
    // No reply awaited any more (the port closed); the bytes are dropped.
    void StopAwaiting();

    // Bytes that arrived at arrivalUs.
    void Feed(QByteArrayView bytes, qint64 arrivalUs);
    // What is due at nowUs. A reply said ends its wait: bytes after it are a
    // stray burst. Once said, the same bytes are not said again.
    Said Look(qint64 nowUs);
    // When a Look could next say something without more bytes; none when it cannot.
    std::optional<qint64> NextLookUs() const;

    // Every byte gathered, first arrived first; the gathering starts afresh.
    QByteArray Take();
    // Drops the bytes gathered; a reply still awaited is counted afresh.
    void Drop();

    bool Awaiting() const { return shape_.has_value(); }
    std::optional<framing::ReplyShape> AwaitedShape() const { return shape_; }
    const QByteArray& Bytes() const { return bytes_; }
    qint64 LastArrivalUs() const { return lastArrivalUs_; }

private:
    qint64 QuietNeededUs() const;

    Timing timing_;
    std::optional<framing::ReplyShape> shape_;
    qint64 noReplyAtUs_ = 0;
    QByteArray bytes_;
    qint64 lastArrivalUs_ = 0;
    bool said_ = false;  // the bytes gathered have been said
};
