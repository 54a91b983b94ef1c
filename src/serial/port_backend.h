#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

// One serial device as the system offers it: the small surface SerialControl
// is built on. One implementation a platform: QSerialPort on Linux, the Win32
// communications API on Windows. Signals are emitted from the event loop,
// never from inside a call to one of these members.
class PortBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PortBackend() override = default;

    // Opens the device at `baud`, 8 data bits, no parity, one stop bit, no flow
    // control. When it cannot, false, the port stays closed and `reason` holds
    // the system's reason in a few words ("No such file or directory",
    // "held by another program", "not a serial device", ...).
    virtual bool Open(const QString& device, qint32 baud, QString& reason) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Hands the bytes to the driver now; false when the port is closed or the
    // write fails.
    virtual bool Write(const QByteArray& bytes) = 0;
    // The system's reason when the last Write failed, in a few words; empty
    // where the backend cannot tell.
    virtual QString WriteFailure() const { return {}; }
    // Output written but not yet taken by the driver.
    virtual qint64 BytesToWrite() const = 0;

    // Bytes received and not yet read, wherever they wait (in the backend or
    // the driver).
    virtual qint64 BytesWaiting() const = 0;
    // Up to `max` of the waiting bytes, first received first.
    virtual QByteArray Read(qint64 max) = 0;
    // Drops every waiting byte, in the driver too.
    virtual void DiscardInput() = 0;
    virtual void DiscardOutput() = 0;

    // Where the driver can (a POSIX terminal's read minimum), Readable comes
    // only once `count` bytes wait rather than at every byte; 1 is every byte
    // again, as after Open. Reading and BytesWaiting are not affected. False
    // where the backend cannot; then every byte is reported as it comes.
    virtual bool SetWakeCount(int count)
    {
        Q_UNUSED(count);
        return false;
    }

Q_SIGNALS:
    // New bytes wait. Emitted after every arrival, also for bytes that a
    // Read has already fetched: the serial control starts its silence watch
    // from this signal, so an arrival without it would pass unnoticed.
    void Readable();
    // The device is gone (unplugged, hung up, failed for good); the backend has
    // already closed the port.
    void Vanished(const QString& reason);
    // A line error the port reported (framing, parity, overrun) or a failed
    // write; the port stays open.
    void LineError(const QString& reason);
};

// The platform's backend.
std::unique_ptr<PortBackend> MakePortBackend();
