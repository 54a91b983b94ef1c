#include "serial/port_backend.h"

#include "serial/win32_error_text.h"

#include <QMetaObject>
#include <QWinEventNotifier>

#include <algorithm>
#include <memory>
#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// The driver's queues; a reply is a few dozen bytes.
constexpr DWORD kQueueSize = 4096;

// One overlapped operation: its OVERLAPPED, the event the system signals when
// it ends and the notifier that brings that end to the event loop. The
// OVERLAPPED and the buffer must stay put until the system is done with them.
struct Overlapped {
    Overlapped() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        ov.hEvent = event;
        notifier.setHandle(event);
    }
    ~Overlapped()
    {
        notifier.setEnabled(false);
        CloseHandle(event);
    }
    Overlapped(const Overlapped&) = delete;
    Overlapped& operator=(const Overlapped&) = delete;

    // Ready for the next operation.
    void Reset()
    {
        ResetEvent(event);
        const HANDLE keep = ov.hEvent;
        ov = OVERLAPPED{};
        ov.hEvent = keep;
    }

    HANDLE event;
    OVERLAPPED ov{};
    QWinEventNotifier notifier;
    bool pending = false;
};

// The serial port on the Win32 communications API. Bytes are pulled from the
// driver as they arrive: a WaitCommEvent for a received character, then a
// ReadFile of what the driver's queue holds (read timeouts set to return at
// once with what waits), so Readable follows each arrival. Writes are
// overlapped; bytes written while one is on its way go out after it, in order.
class Win32PortBackend final : public PortBackend {
public:
    Win32PortBackend()
    {
        connect(&wait_.notifier, &QWinEventNotifier::activated, this, [this] { OnWaitDone(); });
        connect(&read_.notifier, &QWinEventNotifier::activated, this, [this] { OnReadDone(); });
        connect(&write_.notifier, &QWinEventNotifier::activated, this, [this] { OnWriteDone(); });
    }
    ~Win32PortBackend() override { Close(); }

    bool Open(const QString& device, qint32 baud, QString& reason) override
    {
        if (IsOpen())
            Close();
        const QString path = QStringLiteral("\\\\.\\") + device;
        handle_ = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            reason = OpenFailureText(GetLastError());
            return false;
        }
        if (!Configure(baud, reason)) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
            return false;
        }
        ++generation_;
        // The first look at the queue runs from the event loop, like every signal.
        const quint64 generation = generation_;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == generation_ && IsOpen())
                    Service();
            },
            Qt::QueuedConnection);
        return true;
    }

    void Close() override
    {
        if (!IsOpen())
            return;
        // Every operation under way ends before the handle and its buffers go.
        CancelIoEx(handle_, nullptr);
        for (Overlapped* op : {&wait_, &read_, &write_})
            Finish(*op);
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        ++generation_;
        rx_.clear();
        out_.clear();
        writing_.clear();
        lineErrors_ = 0;
    }

    bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

    bool Write(const QByteArray& bytes) override
    {
        if (!IsOpen())
            return false;
        out_.append(bytes);
        return write_.pending || StartWrite();
    }

    qint64 BytesToWrite() const override
    {
        COMSTAT stat{};
        return IsOpen() ? out_.size() + (Stat(stat) ? qint64(stat.cbOutQue) : 0) : 0;
    }

    qint64 BytesWaiting() const override { return rx_.size() + DriverQueue(); }

    // Only what has been fetched, never straight from the driver: bytes come
    // in with a Readable after them, so whoever reads after a Readable has
    // seen every arrival.
    QByteArray Read(qint64 max) override
    {
        const qsizetype n = std::min<qsizetype>(qsizetype(max), rx_.size());
        QByteArray bytes = rx_.left(n);
        rx_.remove(0, n);
        return bytes;
    }

    void DiscardInput() override
    {
        if (IsOpen()) {
            PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR);
            Finish(read_);  // an aborted read's bytes are dropped with the rest
        }
        rx_.clear();
    }

    void DiscardOutput() override
    {
        out_.clear();
        if (IsOpen())
            PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
    }

private:
    bool Configure(qint32 baud, QString& reason)
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(handle_, &dcb)) {
            reason = QStringLiteral("not a serial device");
            return false;
        }
        dcb.BaudRate = DWORD(baud);
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fAbortOnError = FALSE;
        // Read: return at once with whatever waits, also nothing. Write: no limit.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        if (!SetupComm(handle_, kQueueSize, kQueueSize) || !SetCommState(handle_, &dcb)
            || !SetCommTimeouts(handle_, &timeouts) || !SetCommMask(handle_, EV_RXCHAR | EV_ERR)
            || !PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR)) {
            reason = ErrorText(GetLastError());
            return false;
        }
        return true;
    }

    // The driver's queues. ClearCommError also clears the line's error flags,
    // so they are kept until Service reports them.
    bool Stat(COMSTAT& stat) const
    {
        DWORD errors = 0;
        if (!ClearCommError(handle_, &errors, &stat))
            return false;
        lineErrors_ |= errors;
        return true;
    }

    // Bytes in the driver's receive queue; 0 when closed or unknown.
    qint64 DriverQueue() const
    {
        COMSTAT stat{};
        return IsOpen() && Stat(stat) ? qint64(stat.cbInQue) : 0;
    }

    // Waits for an operation under way to end, and forgets its result.
    void Finish(Overlapped& op)
    {
        if (!op.pending)
            return;
        DWORD n = 0;
        GetOverlappedResult(handle_, &op.ov, &n, TRUE);
        op.pending = false;
        op.notifier.setEnabled(false);
        op.Reset();
    }

    // After a wake-up: the line's errors, then what waits is fetched, then the
    // next wait is armed. Ends early when the device is gone (it is then closed).
    void Service()
    {
        const quint64 generation = generation_;
        COMSTAT stat{};
        if (!Stat(stat)) {
            Lose(GetLastError());
            return;
        }
        if (const QString line = LineErrorText(std::exchange(lineErrors_, 0)); !line.isEmpty())
            Q_EMIT LineError(line);
        if (generation != generation_)
            return;  // a slot closed the port
        if (stat.cbInQue > 0 && !read_.pending && !ReadQueued())
            return;
        if (generation != generation_ || !IsOpen())
            return;
        if (!wait_.pending)
            ArmWait();
    }

    void ArmWait()
    {
        wait_.Reset();
        mask_ = 0;
        if (WaitCommEvent(handle_, &mask_, &wait_.ov)) {
            // Ended at once: handled from the event loop, like a pending one.
            SetEvent(wait_.event);
        } else if (const DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
            Lose(error);
            return;
        }
        wait_.pending = true;
        wait_.notifier.setEnabled(true);
    }

    void OnWaitDone()
    {
        if (!wait_.pending)
            return;
        DWORD n = 0;
        const bool ok = GetOverlappedResult(handle_, &wait_.ov, &n, FALSE);
        const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
        if (!ok && error == ERROR_IO_INCOMPLETE)
            return;
        wait_.pending = false;
        wait_.notifier.setEnabled(false);
        // Wine ends a pending wait with ERROR_OPERATION_ABORTED whenever another
        // operation touches the port, and often with bytes just arrived: the
        // queue is looked at all the same.
        if (!ok && error != ERROR_OPERATION_ABORTED) {
            Lose(error);
            return;
        }
        Service();
    }

    // Fetches what the driver's queue holds into the buffer; Readable follows.
    // False when the device is gone.
    bool ReadQueued()
    {
        const qint64 queued = DriverQueue();
        if (queued <= 0)
            return true;
        reading_.resize(qsizetype(queued));
        read_.Reset();
        DWORD n = 0;
        if (ReadFile(handle_, reading_.data(), DWORD(queued), &n, &read_.ov)) {
            Received(n);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) {
            Lose(error);
            return false;
        }
        read_.pending = true;
        read_.notifier.setEnabled(true);
        return true;
    }

    void OnReadDone()
    {
        if (!read_.pending)
            return;
        DWORD n = 0;
        const bool ok = GetOverlappedResult(handle_, &read_.ov, &n, FALSE);
        const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
        if (!ok && error == ERROR_IO_INCOMPLETE)
            return;
        read_.pending = false;
        read_.notifier.setEnabled(false);
        if (!ok && error != ERROR_OPERATION_ABORTED) {
            Lose(error);
            return;
        }
        const quint64 generation = generation_;
        Received(n);
        if (generation == generation_ && IsOpen())
            Service();
    }

    void Received(DWORD n)
    {
        if (n == 0)
            return;
        rx_.append(reading_.constData(), qsizetype(n));
        Q_EMIT Readable();
    }

    bool StartWrite()
    {
        if (out_.isEmpty())
            return true;
        writing_ = std::exchange(out_, {});
        write_.Reset();
        DWORD n = 0;
        if (WriteFile(handle_, writing_.constData(), DWORD(writing_.size()), &n, &write_.ov)) {
            SetEvent(write_.event);  // done; the next part goes from the event loop
        } else if (const DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
            writing_.clear();
            return false;
        }
        write_.pending = true;
        write_.notifier.setEnabled(true);
        return true;
    }

    void OnWriteDone()
    {
        if (!write_.pending)
            return;
        DWORD n = 0;
        const bool ok = GetOverlappedResult(handle_, &write_.ov, &n, FALSE);
        const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
        if (!ok && error == ERROR_IO_INCOMPLETE)
            return;
        write_.pending = false;
        write_.notifier.setEnabled(false);
        writing_.clear();
        if (!ok && error != ERROR_OPERATION_ABORTED) {
            Q_EMIT LineError(QStringLiteral("write failed: %1").arg(ErrorText(error)));
            return;
        }
        if (!StartWrite())
            Q_EMIT LineError(QStringLiteral("write failed: %1").arg(ErrorText(GetLastError())));
    }

    // The device failed for good: closed, then announced. Only the event
    // loop's handlers get here.
    void Lose(DWORD error)
    {
        Close();
        Q_EMIT Vanished(ErrorText(error));
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    quint64 generation_ = 0;  // one an open, and one a close
    Overlapped wait_;
    Overlapped read_;
    Overlapped write_;
    DWORD mask_ = 0;
    mutable DWORD lineErrors_ = 0;  // CE_* flags not yet reported
    QByteArray rx_;       // fetched, not yet read
    QByteArray reading_;  // the buffer of the read under way
    QByteArray out_;      // written while another write was on its way
    QByteArray writing_;  // the buffer of the write under way
};

}  // namespace

std::unique_ptr<PortBackend> MakePortBackend() { return std::make_unique<Win32PortBackend>(); }
