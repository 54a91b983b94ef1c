// The port backend on QSerialPort: every platform Qt Serial Port supports.
#include "serial/open_refusal.h"
#include "serial/port_backend.h"

#include <QSerialPort>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace {

// QSerialPort reports EAGAIN as a ResourceError: a full output queue during
// flush, or a read woken without data (after which it stops reading). On a device
// that is still there such an error is passed over and reading re-armed. A
// ReadError on a live device is passed over this many times in a row without a
// byte read in between; then the device counts as lost, so that a driver that
// keeps failing cannot make the port spin.
constexpr int kTransientErrorLimit = 100;

// Whether the open device has hung up or vanished.
bool DeviceGone(const QSerialPort& port)
{
#ifdef Q_OS_UNIX
    pollfd p{int(port.handle()), POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    return ready < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    Q_UNUSED(port);
    return true;
#endif
}

// Bytes the driver holds that QSerialPort has not read yet; they come with its
// next read notification.
qint64 DriverInputCount(const QSerialPort& port)
{
#ifdef Q_OS_UNIX
    int count = 0;
    if (::ioctl(int(port.handle()), FIONREAD, &count) == 0)
        return count;
#else
    Q_UNUSED(port);
#endif
    return 0;
}

// The errors of an open port that it survives: reported, the port stays open.
bool IsLineError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::WriteError:
    case QSerialPort::UnsupportedOperationError:
    case QSerialPort::UnknownError: return true;
    default: return false;
    }
}

// The terminal's read minimum (VMIN, with VTIME 0, which poll() honours);
// -1 where there is none to raise.
int ReadMinimum(const QSerialPort& port)
{
#ifdef Q_OS_UNIX
    termios t{};
    if (::tcgetattr(int(port.handle()), &t) == 0 && t.c_cc[VTIME] == 0)
        return t.c_cc[VMIN];
#else
    Q_UNUSED(port);
#endif
    return -1;
}

bool SetReadMinimum(const QSerialPort& port, int count)
{
#ifdef Q_OS_UNIX
    termios t{};
    if (::tcgetattr(int(port.handle()), &t) != 0)
        return false;
    t.c_cc[VMIN] = cc_t(count);
    t.c_cc[VTIME] = 0;
    return ::tcsetattr(int(port.handle()), TCSANOW, &t) == 0;
#else
    Q_UNUSED(port);
    Q_UNUSED(count);
    return false;
#endif
}

// The largest read minimum a terminal takes.
constexpr int kLargestReadMinimum = 255;

class QSerialPortBackend final : public PortBackend {
public:
    QSerialPortBackend()
    {
        connect(&port_, &QSerialPort::readyRead, this, [this] {
            transientErrors_ = 0;
            if (!draining_)
                Q_EMIT Readable();
        });
        connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { OnError(e); });
    }

    ~QSerialPortBackend() override
    {
        // Closing the port on the way out must not reach the half-destroyed state.
        disconnect(&port_, nullptr, this, nullptr);
    }

    bool Open(const QString& device, qint32 baud, QString& reason) override
    {
        port_.setPortName(device);
        port_.setBaudRate(baud);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        opening_ = true;
        const bool opened = port_.open(QIODevice::ReadWrite);
        opening_ = false;
        if (!opened) {
            ReportRefusedOpen(device, port_.error());
            reason = RefusalReason(device, port_.error(), port_.errorString());
            port_.clearError();
            return false;
        }
        ++generation_;
        transientErrors_ = 0;
        restingMinimum_ = readMinimum_ = ReadMinimum(port_);
        return true;
    }

    void Close() override
    {
        ++generation_;  // a loss still queued belongs to this opening
        port_.close();  // puts back the terminal settings it found at the open
        port_.clearError();
        restingMinimum_ = readMinimum_ = -1;
    }

    bool IsOpen() const override { return port_.isOpen(); }

    bool Write(const QByteArray& bytes) override
    {
        if (!port_.isOpen())
            return false;
        writeFailed_ = false;
        writing_ = true;
        writeFailure_.clear();
        const bool accepted = port_.write(bytes) == bytes.size();
        // Hands the bytes to the driver now rather than at the next write notification.
        port_.flush();
        writing_ = false;
        if (!accepted && writeFailure_.isEmpty())
            writeFailure_ = port_.errorString();
        return accepted && !writeFailed_;
    }

    QString WriteFailure() const override { return writeFailure_; }

    qint64 BytesToWrite() const override { return port_.isOpen() ? port_.bytesToWrite() : 0; }

    qint64 BytesWaiting() const override
    {
        return port_.isOpen() ? port_.bytesAvailable() + DriverInputCount(port_) : 0;
    }

    QByteArray Read(qint64 max) override
    {
        if (!port_.isOpen())
            return {};
        if (port_.bytesAvailable() < max && DriverInputCount(port_) > 0)
            Drain();
        // Exactly what QSerialPort holds: readAll() would grow its result by
        // 16 KiB to look for more, an allocation and a heap trim per reply.
        const qint64 buffered = std::min(max, port_.bytesAvailable());
        return buffered > 0 ? port_.read(buffered) : QByteArray();
    }

    void DiscardInput() override
    {
        if (!port_.isOpen())
            return;
        // Flushes the driver's queue, then drops what QSerialPort had read already.
        port_.clear(QSerialPort::Input);
        port_.skip(port_.bytesAvailable());
    }

    void DiscardOutput() override
    {
        if (port_.isOpen())
            port_.clear(QSerialPort::Output);
    }

    bool SetWakeCount(int count) override
    {
        if (!port_.isOpen() || restingMinimum_ < 0)
            return false;
        const int minimum = count <= 1 ? restingMinimum_ : std::min(count, kLargestReadMinimum);
        if (minimum == readMinimum_)
            return true;
        if (!SetReadMinimum(port_, minimum))
            return false;
        readMinimum_ = minimum;
        return true;
    }

private:
    // Has QSerialPort read what the driver holds now, below a raised read
    // minimum too; the read is this call's, so it raises no Readable.
    void Drain()
    {
        if (readMinimum_ != restingMinimum_ && SetReadMinimum(port_, restingMinimum_))
            readMinimum_ = restingMinimum_;
        draining_ = true;
        port_.waitForReadyRead(0);
        draining_ = false;
    }

    void OnError(QSerialPort::SerialPortError error)
    {
        if (opening_ || error == QSerialPort::NoError)
            return;
        // Inside Write: the write itself failed (on a device gone, as a
        // resource error; a full output queue is one too, and no failure),
        // told by Write's result and WriteFailure at once.
        if (writing_
            && (error == QSerialPort::WriteError || (error == QSerialPort::ResourceError && DeviceGone(port_)))) {
            writeFailed_ = true;
            writeFailure_ = port_.errorString();
        }
        if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError) {
            OnReadFailure(error);
            return;
        }
        if (!IsLineError(error))
            return;  // not an error of the open port (a timeout of a wait, a call while closed)
        if (error == QSerialPort::WriteError) {
            writeFailed_ = true;
            // A write that keeps failing would be retried by QSerialPort on every
            // write notification; dropping the pending output stops that.
            if (port_.isOpen())
                port_.clear(QSerialPort::Output);
        }
        const QString reason = port_.errorString();
        port_.clearError();
        // One that fails later is a line error, told from the event loop.
        if (writing_)
            return;
        QMetaObject::invokeMethod(this, [this, reason] { Q_EMIT LineError(reason); }, Qt::QueuedConnection);
    }

    // A read that failed or returned nothing, or the device removed.
    void OnReadFailure(QSerialPort::SerialPortError error)
    {
        // QSerialPort keeps its read notifier armed after a ReadError and
        // reports it again at once, forever; the close below ends that. It runs
        // queued because closing from inside QSerialPort's own notification is
        // not safe; the flag swallows the repeats until then.
        if (lossPending_ || !port_.isOpen())
            return;
        if (!DeviceGone(port_)) {
            if (error == QSerialPort::ResourceError) {
                port_.clearError();
                port_.setReadBufferSize(port_.readBufferSize());  // restarts reading
                return;
            }
            if (++transientErrors_ < kTransientErrorLimit) {
                port_.clearError();
                return;
            }
        }
        lossPending_ = true;
        const QString reason = port_.errorString();
        QMetaObject::invokeMethod(
            this,
            [this, reason, generation = generation_] {
                lossPending_ = false;
                if (generation != generation_ || !port_.isOpen())
                    return;
                Close();
                Q_EMIT Vanished(reason);
            },
            Qt::QueuedConnection);
    }

    QSerialPort port_;
    quint64 generation_ = 0;  // openings and closes, to tell a queued loss is stale
    int transientErrors_ = 0;
    int restingMinimum_ = -1;  // the read minimum found at the open; -1: none to raise
    int readMinimum_ = -1;     // the read minimum now set
    bool opening_ = false;
    bool draining_ = false;
    bool lossPending_ = false;
    bool writeFailed_ = false;
    bool writing_ = false;
    QString writeFailure_;
};

}  // namespace

std::unique_ptr<PortBackend> MakePortBackend() { return std::make_unique<QSerialPortBackend>(); }
