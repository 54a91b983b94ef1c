#pragma once
#include "framing/reply_judgement.h"
#include "serial/receiver.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

// The serial communications control the tool drives: the members of the old
// control and their effects, on the platform's port backend. Properties are a
// getter named like the member and a setter "set" + member.
class SerialControl : public QObject {
    Q_OBJECT
public:
    // Values of CommEvent. Receive is the one the tool acts on; the others are
    // other kinds of events of the control.
    enum Event : int {
        comEvReceive = 2,
        comEventFrame = 1004,
        comEventOverrun = 1006,
        comEventRxOver = 1008,
        comEventRxParity = 1009,
        comEventDeviceLost = 1100,  // the device vanished or failed; the port is closed
        comEventIoError = 1101,     // any other error the port reported
        comEventNoReply = 1102,     // an awaited reply had no byte within ReplyTimeoutMs; the wait ends
    };

    // The device and the system's reason of a failed open, in a few words.
    struct OpenFailure {
        QString device;
        QString reason;
    };

    explicit SerialControl(QObject* parent = nullptr);
    ~SerialControl() override;

    // Port number (1 is COM1). Refused (returns false, value kept) outside 1-255.
    int CommPort() const;
    bool setCommPort(int port);

    // "<baud>,N,8,1"; applies from the next open. Refused when malformed.
    QString Settings() const;
    bool setSettings(const QString& settings);

    // Set true opens CommPort with Settings: false when the device is missing or
    // held by another program (the port stays closed). Set false closes.
    bool PortOpen() const;
    bool setPortOpen(bool open);

    int InputMode() const;
    void setInputMode(int mode);
    int InputLen() const;
    void setInputLen(int len);

    // Bytes waiting; set to 0 discards them.
    int InBufferCount() const;
    void setInBufferCount(int count);
    int OutBufferCount() const;
    void setOutBufferCount(int count);

    int SThreshold() const;
    void setSThreshold(int threshold);
    // Above 0: OnComm with comEvReceive once that many or more bytes wait. 0: none.
    int RThreshold() const;
    void setRThreshold(int threshold);

    // Writes the bytes in order; false when the port is closed or the write
    // fails, with the system's reason in LastWriteFailure.
    bool Output(const QByteArray& bytes);
    QString LastWriteFailure() const;
    // Every byte waiting, first received first (InputLen 0).
    QByteArray Input();

    // Beyond the old control: after a request, its reply is handed over whole.
    // Until the receive event that follows, that event waits for the whole
    // reply of this shape (or a complete exception reply) rather than for
    // RThreshold bytes, or, when the reply stops short or is garbled, for the
    // line to fall silent past a frame's end (the Receiver decides, from each
    // byte's arrival time). Bytes no reply is awaited for are gathered the
    // same way, into a burst ended by the silence, and raise the receive
    // event once RThreshold or more of them wait. Needs RThreshold above 0,
    // like every receive event.
    void AwaitReply(framing::ReplyShape shape);
    // How long the line must be quiet before a partial reply is handed over;
    // FrameGapMs when as many bytes as the whole reply are in (a spoilt one).
    int SilenceMs() const;
    int FrameGapMs() const;

    // How long an awaited reply may take to begin, counted from the end of its
    // request (the last Output's time plus its line time at the port's baud).
    // When no byte has come by then, OnComm delivers comEventNoReply. A reply
    // that has begun is left to the silence rule. Values below 1 are refused.
    int ReplyTimeoutMs() const;
    void setReplyTimeoutMs(int ms);
    // From AwaitReply until the event that ends that wait (its receive event
    // or comEventNoReply) has been delivered, or the port closes.
    bool ReplyAwaited() const;

    // The kind of the event being delivered through OnComm.
    int CommEvent() const;
    // For a receive event: the awaited reply whole, or cut by the silence, or
    // a stray burst that no reply was awaited for.
    Receiver::Said Received() const;
    // For comEventDeviceLost and comEventIoError: the system's reason.
    QString EventReason() const;

    // The system's name of the device that CommPort stands for.
    QString DeviceName() const;
    // The device of the last successful open, kept until the next one; empty
    // before any.
    QString OpenedDevice() const;
    // The last failed open; both empty after a successful open.
    OpenFailure LastOpenFailure() const;

Q_SIGNALS:
    void OnComm();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
