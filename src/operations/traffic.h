#pragma once
#include "framing/register_decoding.h"
#include "framing/reply_judgement.h"
#include "operations/shared_state.h"

#include <QByteArray>
#include <QObject>

// What passes on the line, for whatever keeps account of it besides the
// window's own boxes (the commissioning record, the trend). The commands and
// the reply handler announce; they do not know who listens.
class Traffic : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // A request written to the open port. Nothing is announced for a request
    // that found the port closed.
    void RequestSent(const SentRequest& request);
    // What arrived after the last request, judged against it. decoding holds
    // the registers' values for a sound register read, nothing otherwise.
    void ReplyJudged(const SentRequest& request, const QByteArray& reply, const framing::Judgement& judgement,
                     const framing::RegisterDecoding& decoding);
};
