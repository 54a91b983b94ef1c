#include "serial/port_backend.h"

#include "serial/win32_error_text.h"

#include <QMetaObject>
#include <QWinEventNotifier>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include <windows.h>

namespace {

// The driver's queues; a reply is a few dozen bytes.
constexpr DWORD kQueueSize = 4096;

// A pending read ends when it has its bytes or after a pause this long between
// two of them (at least 3.5 characters, a Modbus frame's end), so a reply that
// stops short comes out of the read's buffer soon after its last byte.
constexpr DWORD kReadPauseMs = 10;

// Bytes in a pending read's buffer are in neither the driver's queue nor the
// backend's, so nobody sees them until the read ends. A read therefore asks
// for no more than this much of the line carries: it holds bytes unseen no
// longer than an adapter's latency, which the serial control's silence allows for.
constexpr int kLongestHoldMs = 20;

// How long a close or a discard waits for an operation under way to end. One
// that takes longer is left to the system with its buffer (see Abandon).
constexpr DWORD kEndWaitMs = 200;

// One overlapped operation: its OVERLAPPED, its buffer, the event the system
// signals when it ends and the notifier that brings that end to the event
// loop. The OVERLAPPED and the buffer stay put until the system is done with them.
struct Operation {
    Operation() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        ov.hEvent = event;
        notifier.setHandle(event);
    }
    ~Operation()
    {
        notifier.setEnabled(false);
        CloseHandle(event);
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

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
    QByteArray buffer;
    bool pending = false;
};

// The serial port on the Win32 communications API. One overlapped ReadFile is
// always pending while the port is open: of as many bytes as the serial
// control waits for (SetWakeCount), ending early at a pause in the line
// (ReadIntervalTimeout); when it ends, what else the driver's queue holds is
// taken too, and Readable follows. Line errors are collected from
// ClearCommError at each read's end: every line error comes with a byte.
// Writes are overlapped; bytes written while one is on its way go out after
// it, in order, unless it fails.
class Win32PortBackend final : public PortBackend {
public:
    Win32PortBackend()
    {
        read_ = MakeOperation([this] { OnReadDone(); });
        write_ = MakeOperation([this] { OnWriteDone(); });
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
        savedDcb_ = DCB{};
        savedDcb_.DCBlength = sizeof savedDcb_;
        if (!GetCommState(handle_, &savedDcb_) || !GetCommTimeouts(handle_, &savedTimeouts_)) {
            reason = QStringLiteral("not a serial device");
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
            return false;
        }
        if (!Configure(baud, reason)) {
            RestoreAndClose();
            return false;
        }
        baud_ = baud;
        wakeCount_ = 1;
        ++generation_;
        ArmLater();
        return true;
    }

    void Close() override
    {
        if (!IsOpen())
            return;
        // Every operation under way is ended before the handle goes; the
        // close waits for that a bounded time only.
        CancelIoEx(handle_, nullptr);
        const ULONGLONG deadline = GetTickCount64() + kEndWaitMs;
        for (std::unique_ptr<Operation>* op : {&read_, &write_})
            EndWithin(*op, deadline);
        RestoreAndClose();
        ++generation_;
        rx_.clear();
        out_.clear();
        lineErrors_ = 0;
    }

    bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

    bool Write(const QByteArray& bytes) override
    {
        if (!IsOpen())
            return false;
        out_.append(bytes);
        if (write_->pending)
            return true;
        const DWORD error = StartWrite();
        writeFailure_ = error == ERROR_SUCCESS ? QString() : ErrorText(error);
        return error == ERROR_SUCCESS;
    }

    QString WriteFailure() const override { return writeFailure_; }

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
        // Bytes the pending read took before the purge go with the rest; the
        // next read is armed from the event loop.
        CancelIoEx(handle_, &read_->ov);
        EndWithin(read_, GetTickCount64() + kEndWaitMs);
        PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR);
        ArmLater();
    }

    void DiscardOutput() override
    {
        out_.clear();
        if (IsOpen())
            PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
    }

    // The length of the next read. A pending read that asks for more is ended
    // (it ends aborted, with the bytes it had, which are kept) and armed again
    // with the new length; one that asks for fewer only wakes the control sooner.
    bool SetWakeCount(int count) override
    {
        if (!IsOpen())
            return false;
        wakeCount_ = std::max(count, 1);
        if (read_->pending && ReadLength() < armedLength_)
            CancelIoEx(handle_, &read_->ov);
        return true;
    }

private:
    std::unique_ptr<Operation> MakeOperation(std::function<void()> onEnd)
    {
        auto op = std::make_unique<Operation>();
        connect(&op->notifier, &QWinEventNotifier::activated, this, std::move(onEnd));
        return op;
    }

    bool Configure(qint32 baud, QString& reason)
    {
        DCB dcb = savedDcb_;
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
        // No total timeouts: a read waits for its first byte as long as it
        // takes, a write until its bytes are out.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout =
            std::max(kReadPauseMs, DWORD(std::ceil(3.5 * 10 * 1000.0 / std::max(baud, qint32(1)))));
        if (!SetupComm(handle_, kQueueSize, kQueueSize) || !SetCommState(handle_, &dcb)
            || !SetCommTimeouts(handle_, &timeouts) || !SetCommMask(handle_, 0)
            || !PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR)) {
            reason = ErrorText(GetLastError());
            return false;
        }
        return true;
    }

    // The port as the system had it before the open, for the next program.
    void RestoreAndClose()
    {
        SetCommState(handle_, &savedDcb_);
        SetCommTimeouts(handle_, &savedTimeouts_);
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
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

    // Waits until `deadline` for an operation under way (already cancelled)
    // to end, and forgets its result.
    void EndWithin(std::unique_ptr<Operation>& op, ULONGLONG deadline)
    {
        if (!op->pending)
            return;
        const ULONGLONG now = GetTickCount64();
        WaitForSingleObject(op->event, now < deadline ? DWORD(deadline - now) : 0);
        DWORD n = 0;
        if (!GetOverlappedResult(handle_, &op->ov, &n, FALSE) && GetLastError() == ERROR_IO_INCOMPLETE) {
            Abandon(op);
            return;
        }
        op->pending = false;
        op->notifier.setEnabled(false);
        op->Reset();
    }

    // A driver that does not end a cancelled operation may still write into
    // its OVERLAPPED and buffer: they are left to it, never freed, and a new
    // operation takes their place.
    void Abandon(std::unique_ptr<Operation>& op)
    {
        op->notifier.setEnabled(false);
        disconnect(&op->notifier, nullptr, this, nullptr);
        const bool reading = &op == &read_;
        (void)op.release();
        op = reading ? MakeOperation([this] { OnReadDone(); }) : MakeOperation([this] { OnWriteDone(); });
    }

    // The read is armed from the event loop, so that a failure it meets is
    // announced from there, never from inside a member call.
    void ArmLater()
    {
        const quint64 generation = generation_;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == generation_ && IsOpen() && !read_->pending)
                    ArmRead();
            },
            Qt::QueuedConnection);
    }

    // The wake count, but never more than kLongestHoldMs of the line.
    DWORD ReadLength() const
    {
        const int longest = std::max(1, int(qint64(baud_) * kLongestHoldMs / 10000));
        return DWORD(std::clamp(wakeCount_, 1, longest));
    }

    // The next read. False when the device is gone (it is then closed).
    bool ArmRead()
    {
        Operation& op = *read_;
        op.Reset();
        armedLength_ = ReadLength();
        op.buffer.resize(qsizetype(armedLength_));
        DWORD n = 0;
        const bool done = ReadFile(handle_, op.buffer.data(), armedLength_, &n, &op.ov);
        if (!done) {
            if (const DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
                Lose(error);
                return false;
            }
        }
        op.Started(done);
        return true;
    }

    void OnReadDone()
    {
        DWORD n = 0;
        bool ok = false;
        DWORD error = ERROR_SUCCESS;
        if (!read_->pending || !read_->Ended(handle_, n, ok, error))
            return;
        // A discard and the close end the read themselves; an abort seen here
        // is a shorter wake count's, and what the read had is kept.
        if (!ok && error != ERROR_OPERATION_ABORTED) {
            Lose(error);
            return;
        }
        const qsizetype before = rx_.size();
        rx_.append(read_->buffer.constData(), qsizetype(n));
        if (!TakeQueued())
            return;
        const quint64 generation = generation_;
        ReportLineErrors();
        if (generation != generation_)
            return;  // a slot closed the port
        if (rx_.size() > before)
            Q_EMIT Readable();
        if (generation == generation_ && IsOpen() && !read_->pending)
            ArmRead();
    }

    // What the driver's queue holds besides, and the line errors: those bytes
    // are there, so the read ends at once. False when the device is gone.
    bool TakeQueued()
    {
        COMSTAT stat{};
        if (!Stat(stat)) {
            Lose(GetLastError());
            return false;
        }
        if (stat.cbInQue == 0)
            return true;
        QByteArray rest(qsizetype(stat.cbInQue), Qt::Uninitialized);
        Operation& op = *read_;
        op.Reset();
        DWORD n = 0;
        if (!ReadFile(handle_, rest.data(), stat.cbInQue, &n, &op.ov)) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING || !GetOverlappedResult(handle_, &op.ov, &n, TRUE)) {
                Lose(error == ERROR_IO_PENDING ? GetLastError() : error);
                return false;
            }
        }
        rx_.append(rest.constData(), qsizetype(n));
        return true;
    }

    // ERROR_SUCCESS when the write is on its way or nothing waits, else the
    // reason it could not start.
    DWORD StartWrite()
    {
        if (out_.isEmpty())
            return ERROR_SUCCESS;
        Operation& op = *write_;
        op.Reset();
        op.buffer = std::exchange(out_, {});
        DWORD n = 0;
        const bool done = WriteFile(handle_, op.buffer.constData(), DWORD(op.buffer.size()), &n, &op.ov);
        if (!done) {
            if (const DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
                op.buffer.clear();
                return error;
            }
        }
        op.Started(done);
        return ERROR_SUCCESS;
    }

    void OnWriteDone()
    {
        DWORD n = 0;
        bool ok = false;
        DWORD error = ERROR_SUCCESS;
        if (!write_->pending || !write_->Ended(handle_, n, ok, error))
            return;
        write_->buffer.clear();
        if (ok || error == ERROR_OPERATION_ABORTED)
            error = StartWrite();
        if (error == ERROR_SUCCESS)
            return;
        // What was queued behind a failed write would go out ahead of the
        // next request, where the device takes it for part of that one.
        out_.clear();
        Q_EMIT LineError(QStringLiteral("write failed: %1").arg(ErrorText(error)));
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
    DCB savedDcb_{};
    COMMTIMEOUTS savedTimeouts_{};
    qint32 baud_ = 9600;
    QString writeFailure_;  // the last Write's, when it could not start
    int wakeCount_ = 1;
    DWORD armedLength_ = 0;  // the pending read's length
    std::unique_ptr<Operation> read_;
    std::unique_ptr<Operation> write_;
    mutable DWORD lineErrors_ = 0;  // CE_* flags not yet reported
    QByteArray rx_;                 // fetched, not yet read
    QByteArray out_;                // written while another write was on its way
};

}  // namespace

std::unique_ptr<PortBackend> MakePortBackend() { return std::make_unique<Win32PortBackend>(); }
