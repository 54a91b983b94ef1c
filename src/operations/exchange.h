#pragma once
#include "framing/reply_judgement.h"
#include "operations/shared_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <optional>

class SerialControl;

// How the wait for a request's reply ended.
enum class SettledBy {
    Reply,        // its reply judged: whole, or after the silence
    Timeout,      // no reply began within the timeout
    PortLost,     // the device vanished
    WriteFailed,  // the request could not be written
    Superseded,   // the next request went out first
    PortClosed,   // the port was closed first
};

// One request's end, as the lamp, the status line, the counters, the boxes,
// the record and the finder all take it.
struct Settlement {
    SentRequest request;
    QDateTime sentAt;  // UTC
    SettledBy by = SettledBy::Reply;
    QByteArray reply;              // every byte that came for it
    framing::Judgement judgement;  // of those bytes, against the request
    QString reason;                // PortLost, WriteFailed: the system's words
};

// The one place where a request waits for its reply, for the window, --poll
// and the finder alike. Each request sent is settled exactly once, through
// Settled. Bytes no request awaits (a late reply, noise on the idle line,
// bytes before any request) come as Stray, never as a request's reply.
class Exchange : public QObject {
    Q_OBJECT
public:
    explicit Exchange(SerialControl& comm, QObject* parent = nullptr);

    SerialControl& Comm() const { return comm_; }

    // The request still waiting is settled as superseded, on what has come of
    // it; then waiting input is discarded with receive events off, the
    // receive threshold and the whole reply's shape handed to the control,
    // and the frame written. False when nothing was written: the port is
    // closed (nothing to settle) or the write failed (settled at once).
    bool Send(const SentRequest& request);
    // Settles the request still waiting, on what has come of it.
    void Settle(SettledBy by);
    // Settles the request still waiting as closed, then closes the port.
    void ClosePort();

    bool Pending() const { return pending_.has_value(); }

    // The serial control's OnComm, connected by the constructor.
    void OnComm();

Q_SIGNALS:
    void Settled(const Settlement& settlement);
    // A burst of bytes no request awaited, gathered by the silence rule.
    void Stray(const QByteArray& bytes);
    // After the request waiting, if any, is settled as PortLost.
    void PortLost(const QString& reason);
    void LineError(const QString& reason);

private:
    struct Waiting {
        SentRequest request;
        QDateTime sentAt;
        QElapsedTimer since;
    };

    void Finish(SettledBy by, const QByteArray& reply, const framing::Judgement& judgement, const QString& reason = {});

    SerialControl& comm_;
    std::optional<Waiting> pending_;
};

// The bytes of the reply the reply handler uses, handed to the receive
// threshold: the two writes are echoed in eight bytes, of which only the
// first six are used.
int ReplyThreshold(framing::RequestKind kind, const framing::Frame& frame);
