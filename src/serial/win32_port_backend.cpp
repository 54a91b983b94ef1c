#include "serial/port_backend.h"

#include "serial/win32_error_text.h"

#include <QMetaObject>
#include <QTimer>
#include <QWinEventNotifier>

#include <algorithm>
#include <memory>
#include <utility>

#include <windows.h>

namespace {

// The driver's queues; a reply is a few dozen bytes.
constexpr DWORD kQueueSize = 4096;

// The wait for line errors, when the system ended it without an event
// (ERROR_OPERATION_ABORTED), is armed again only after this pause. Wine ends
// every wait on a pseudo-terminal within a millisecond (it cannot read the
// modem lines there), and each wait costs it a thread: re-armed at once, the
// waits took 60 % of a core with the line idle. Line errors are also picked
// up with every byte read, so the pause delays nothing a reply needs.
constexpr int kAbortedWaitPauseMs = 100;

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

    // Started: its end is handled from the event loop, also when the system
    // finished it at once.
    void Started(bool finishedAtOnce)
    {
        if (finishedAtOnce)
            SetEvent(event);
        pending = true;
        notifier.setEnabled(true);
    }

    // Its result once it has ended: false while it runs, else `ok` and `error`
    // (ERROR_SUCCESS when ok) are set and it is no longer pending.
    bool Ended(HANDLE handle, DWORD& bytes, bool& ok, DWORD& error)
    {
        ok = GetOverlappedResult(handle, &ov, &bytes, FALSE);
        error = ok ? ERROR_SUCCESS : GetLastError();
        if (!ok && error == ERROR_IO_INCOMPLETE)
            return false;
        pending = false;
        notifier.setEnabled(false);
        return true;
    }

    HANDLE event;
    OVERLAPPED ov{};
    QWinEventNotifier notifier;
    bool pending = false;
};

// The serial port on the Win32 communications API. An overlapped ReadFile of
// one byte is always pending while the port is open (no read timeouts: it
// ends when a byte comes); when it ends, the rest of what the driver's queue
// holds is read at once, and Readable follows. An overlapped WaitCommEvent
// watches for line errors. Writes are overlapped; bytes written while one is
// on its way go out after it, in order.
class Win32PortBackend final : public PortBackend {
public:
    Win32PortBackend()
    {
        rewait_.setSingleShot(true);
        rewait_.setInterval(kAbortedWaitPauseMs);
        connect(&rewait_, &QTimer::timeout, this, [this] {
            if (IsOpen() && !wait_.pending)
                ArmWait();
        });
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
        ArmLater();
        return true;
    }

    void Close() override
    {
        if (!IsOpen())
            return;
        rewait_.stop();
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

    qint64 BytesWaiting() const override
    {
        COMSTAT stat{};
        return rx_.size() + (IsOpen() && Stat(stat) ? qint64(stat.cbInQue) : 0);
    }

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
        rx_.clear();
        if (!IsOpen())
            return;
        // A byte the pending read took before the purge goes with the rest;
        // the next read is armed from the event loop.
        CancelIoEx(handle_, &read_.ov);
        Finish(read_);
        PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR);
        ArmLater();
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
        // No timeouts: a read ends when it has its bytes, a write when they are out.
        COMMTIMEOUTS timeouts{};
        if (!SetupComm(handle_, kQueueSize, kQueueSize) || !SetCommState(handle_, &dcb)
            || !SetCommTimeouts(handle_, &timeouts) || !SetCommMask(handle_, EV_ERR)
            || !PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR)) {
            reason = ErrorText(GetLastError());
            return false;
        }
        return true;
    }

    // The driver's queues. ClearCommError also clears the line's error flags,
    // so they are kept until they are reported.
    bool Stat(COMSTAT& stat) const
    {
        DWORD errors = 0;
        if (!ClearCommError(handle_, &errors, &stat))
            return false;
        lineErrors_ |= errors;
        return true;
    }

    void ReportLineErrors()
    {
        if (const QString line = LineErrorText(std::exchange(lineErrors_, 0)); !line.isEmpty())
            Q_EMIT LineError(line);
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

    // The read and the wait are armed from the event loop, so that a failure
    // they meet is announced from there, never from inside a member call.
    void ArmLater()
    {
        const quint64 generation = generation_;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation != generation_ || !IsOpen())
                    return;
                if (!read_.pending && !ArmRead())
                    return;
                if (!wait_.pending && !rewait_.isActive())
                    ArmWait();
            },
            Qt::QueuedConnection);
    }

    // The next byte. False when the device is gone (it is then closed).
    bool ArmRead()
    {
        read_.Reset();
        DWORD n = 0;
        const bool done = ReadFile(handle_, &first_, 1, &n, &read_.ov);
        if (!done) {
            if (const DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
                Lose(error);
                return false;
            }
        }
        read_.Started(done);
        return true;
    }

    void OnReadDone()
    {
        DWORD n = 0;
        bool ok = false;
        DWORD error = ERROR_SUCCESS;
        if (!read_.pending || !read_.Ended(handle_, n, ok, error))
            return;
        // A discard or the close take the read's end themselves: an abort
        // seen here came from elsewhere, and the read goes on.
        if (!ok) {
            if (error != ERROR_OPERATION_ABORTED)
                Lose(error);
            else
                ArmRead();
            return;
        }
        if (n == 1)
            rx_.append(first_);
        if (!ReadRest())
            return;
        const quint64 generation = generation_;
        ReportLineErrors();
        if (generation != generation_)
            return;  // a slot closed the port
        if (n == 1)
            Q_EMIT Readable();
        if (generation == generation_ && IsOpen() && !read_.pending)
            ArmRead();
    }

    // What the driver's queue holds after the first byte: that many bytes are
    // there, so the read ends at once. False when the device is gone.
    bool ReadRest()
    {
        COMSTAT stat{};
        if (!Stat(stat)) {
            Lose(GetLastError());
            return false;
        }
        if (stat.cbInQue == 0)
            return true;
        QByteArray rest(qsizetype(stat.cbInQue), Qt::Uninitialized);
        rest_.Reset();
        DWORD n = 0;
        if (!ReadFile(handle_, rest.data(), stat.cbInQue, &n, &rest_.ov)) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING || !GetOverlappedResult(handle_, &rest_.ov, &n, TRUE)) {
                Lose(error == ERROR_IO_PENDING ? GetLastError() : error);
                return false;
            }
        }
        rx_.append(rest.constData(), qsizetype(n));
        return true;
    }

    void ArmWait()
    {
        wait_.Reset();
        mask_ = 0;
        const bool done = WaitCommEvent(handle_, &mask_, &wait_.ov);
        if (!done) {
            if (const DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
                Lose(error);
                return;
            }
        }
        wait_.Started(done);
    }

    void OnWaitDone()
    {
        DWORD n = 0;
        bool ok = false;
        DWORD error = ERROR_SUCCESS;
        if (!wait_.pending || !wait_.Ended(handle_, n, ok, error))
            return;
        if (!ok && error != ERROR_OPERATION_ABORTED) {
            Lose(error);
            return;
        }
        // Wine ends a wait with ERROR_OPERATION_ABORTED all the time, errors
        // or not: the error flags are looked at all the same.
        COMSTAT stat{};
        if (!Stat(stat)) {
            Lose(GetLastError());
            return;
        }
        const quint64 generation = generation_;
        ReportLineErrors();
        if (generation != generation_ || !IsOpen())
            return;
        if (ok)
            ArmWait();
        else
            rewait_.start();
    }

    bool StartWrite()
    {
        if (out_.isEmpty())
            return true;
        writing_ = std::exchange(out_, {});
        write_.Reset();
        DWORD n = 0;
        const bool done = WriteFile(handle_, writing_.constData(), DWORD(writing_.size()), &n, &write_.ov);
        if (!done && GetLastError() != ERROR_IO_PENDING) {
            writing_.clear();
            return false;
        }
        write_.Started(done);
        return true;
    }

    void OnWriteDone()
    {
        DWORD n = 0;
        bool ok = false;
        DWORD error = ERROR_SUCCESS;
        if (!write_.pending || !write_.Ended(handle_, n, ok, error))
            return;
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
    Overlapped rest_;  // its end is waited for at once; the notifier stays off
    Overlapped write_;
    QTimer rewait_;  // the pause after an aborted wait
    DWORD mask_ = 0;
    char first_ = 0;                // the pending read's byte
    mutable DWORD lineErrors_ = 0;  // CE_* flags not yet reported
    QByteArray rx_;                 // fetched, not yet read
    QByteArray out_;                // written while another write was on its way
    QByteArray writing_;            // the buffer of the write under way
};

}  // namespace

std::unique_ptr<PortBackend> MakePortBackend() { return std::make_unique<Win32PortBackend>(); }
