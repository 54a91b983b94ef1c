#include "serial/serial_control.h"

#include "framing/reply_judgement.h"
#include "serial/line_driver.h"
#include "serial/open_refusal.h"
#include "serial/port_names.h"
#include "serial/read_pause.h"
#include "serial/reply_wakeup.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace {

// The receive buffer holds at most this much. A flood beyond it (garbage on the
// line while nobody reads) drops the further bytes and raises comEventRxOver once;
// the episode ends when Input or a discard makes room again.
constexpr qsizetype kReceiveBufferCap = 64 * 1024;

// QSerialPort reports EAGAIN as a ResourceError: a full output queue during
// flush, or a read woken without data (after which it stops reading). On a device
// that is still there such an error is passed over and reading re-armed. A
// ReadError on a live device is passed over this many times in a row without a
// byte read in between; then the device counts as lost, so that a driver that
// keeps failing cannot make the port spin.
constexpr int kTransientErrorLimit = 100;

// A frame ends after 3.5 characters of silence (10 bits each at 8N1). USB
// adapters hand bytes over in chunks, up to their latency timer apart (16 ms
// by default on common chips), so a partial reply waits this much longer.
// Bytes as many as the whole reply but with no good CRC wait only the frame
// gap: at 50 ms polling the longer wait would outlast the poll, and a spoilt
// reply would never be shown.
constexpr double kFrameGapCharacters = 3.5;
constexpr int kBitsPerCharacter = 10;
constexpr int kAdapterLatencyMs = 20;

// While a reply's rest is on its way the port is not watched; it is watched
// again this many characters before the rest can be whole.
constexpr int kResumeCharacters = 2;

// A reply that has not begun this long after its request is waited for byte by
// byte, so that a request left unanswered leaves no timer running.
constexpr int kReplyStartMs = 200;

constexpr int kDefaultReplyTimeoutMs = 500;

constexpr int kFirstPort = 1;
constexpr int kLastPort = 255;

// "<baud>,N,8,1" with a positive decimal baud; every other form is refused.
std::optional<qint32> BaudOf(const QString& settings)
{
    const QStringList fields = settings.split(QLatin1Char(','));
    if (fields.size() != 4 || fields[1].compare(QLatin1String("N"), Qt::CaseInsensitive) != 0
        || fields[2] != QLatin1String("8") || fields[3] != QLatin1String("1"))
        return std::nullopt;
    const QString& digits = fields[0];
    if (digits.isEmpty() || digits.size() > 9
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const qint32 baud = digits.toInt();
    if (baud <= 0)
        return std::nullopt;
    return baud;
}

// The event an error of the open port raises; 0 for none. Open failures are
// answered by setPortOpen's result, not by an event.
int EventOfError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ReadError:      // a read that failed or returned nothing
    case QSerialPort::ResourceError:  // the device was removed, or EAGAIN (see OnError)
        return SerialControl::comEventDeviceLost;
    case QSerialPort::WriteError:
    case QSerialPort::UnsupportedOperationError:
    case QSerialPort::UnknownError: return SerialControl::comEventIoError;
    default: return 0;
    }
}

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

}  // namespace

struct SerialControl::Impl {
    explicit Impl(SerialControl* owner) : q(owner)
    {
        QObject::connect(&port, &QSerialPort::readyRead, q, [this] { OnReadyRead(); });
        QObject::connect(&port, &QSerialPort::errorOccurred, q, [this](QSerialPort::SerialPortError e) { OnError(e); });
        watch.setSingleShot(true);
        watch.setTimerType(Qt::PreciseTimer);
        QObject::connect(&watch, &QTimer::timeout, q, [this] { OnWatch(); });
        resume.setSingleShot(true);
        resume.setTimerType(Qt::PreciseTimer);
        QObject::connect(&resume, &QTimer::timeout, q, [this] { Resume(); });
        noReply.setSingleShot(true);
        noReply.setTimerType(Qt::PreciseTimer);
        QObject::connect(&noReply, &QTimer::timeout, q, [this] { OnNoReply(); });
        clock.start();
    }

    // The reply's time is up. Not a byte of it: the wait ends with its own
    // event, and later bytes go by RThreshold. A reply begun is left to the
    // silence rule.
    void OnNoReply()
    {
        if (!awaiting || !port.isOpen() || Arrived() > 0)
            return;
        awaiting.reset();
        watch.stop();
        Unbatch();
        noReplyDue = true;
        Enqueue(comEventNoReply);
    }

    // The reply's time counts from the end of its request on the line, or from
    // now when that has passed (a request not yet sent restarts it, see Output).
    void StartReplyTimeout()
    {
        const qint64 now = clock.elapsed();
        noReply.start(int(std::max(requestEndMs - now, qint64(0)) + replyTimeoutMs));
    }

    void OnReadyRead()
    {
        transientErrors = 0;
        // Below the threshold nothing is raised: a reply trickling in byte by
        // byte then costs no queued event per byte. (Setting the threshold
        // raises the event itself when enough bytes already wait.)
        if (!Pull())
            return;
        if (awaiting && rThreshold > 0 && !silent && !framing::ReplyComplete(*awaiting, rx)) {
            // Not whole yet: wait for more, or for the silence.
            if (batching) {
                const int rest = ReplyWakeCount(*awaiting, rx.size());
                SetWakeCount(rest);
                // The rest cannot come faster than the line carries it.
                if (rx.size() < awaiting->length && rest > kResumeCharacters) {
                    pause.Pause(port);
                    resume.start(LineMs(rest - kResumeCharacters, baud));
                }
            }
            Watch(SilenceAfter(rx.size()));
        } else if (ReceiveDue()) {
            Enqueue(comEvReceive);
        }
    }

    // While a reply is awaited. The driver may hold bytes it has not reported
    // (see batching), so the silence is told by its count standing still over
    // a whole SilenceMs: each look that finds more bytes starts the wait again.
    void OnWatch()
    {
        if (!awaiting || !port.isOpen())
            return;
        const qsizetype arrived = Arrived();
        if (arrived != watched) {
            Watch(SilenceAfter(arrived));
            return;
        }
        if (arrived == 0) {
            waitedMs += watch.interval();
            if (waitedMs < kReplyStartMs)
                watch.start(SilenceMs());
            else
                Unbatch();
            return;
        }
        silent = true;
        // With the read minimum back, QSerialPort reads what the driver holds
        // at once, and the receive event follows that read.
        const bool held = DriverInputCount(port.handle()) > 0;
        Unbatch();
        if (!held)
            Enqueue(comEvReceive);
    }

    void Watch(int ms)
    {
        watched = Arrived();
        watch.start(ms);
    }

    // Every byte since the reply was awaited or the last discard, read or not.
    qsizetype Arrived() const
    {
        if (!port.isOpen())
            return rx.size();
        return rx.size() + port.bytesAvailable() + DriverInputCount(port.handle());
    }

    // While a reply is awaited the driver wakes the tool only once enough of it
    // is in (ReplyWakeCount): a reply arriving byte by byte then costs two
    // wake-ups instead of one a byte. Needs a read minimum the driver honours.
    void Batch()
    {
        Resume();
        batching = port.isOpen() && rThreshold > 0 && restingWakeCount >= 0;
        if (!batching) {
            watch.stop();  // byte by byte: the silence is watched from the first byte
            return;
        }
        SetWakeCount(ReplyWakeCount(*awaiting, rx.size() + port.bytesAvailable()));
        waitedMs = 0;
        Watch(FirstLookMs(SilenceMs(), LineMs(awaiting->length, baud)));
    }

    void Resume()
    {
        resume.stop();
        pause.Resume();
    }

    // Every byte wakes the tool again, as outside a reply.
    void Unbatch()
    {
        Resume();
        batching = false;
        if (restingWakeCount >= 0)
            SetWakeCount(restingWakeCount);
    }

    void SetWakeCount(int count)
    {
        if (count == wakeCount || !port.isOpen())
            return;
        if (SetReadMinimum(port.handle(), count))
            wakeCount = count;
        else
            batching = false;
    }

    int FrameGapMs() const
    {
        return static_cast<int>(std::ceil(kFrameGapCharacters * kBitsPerCharacter * 1000.0 / baud));
    }

    int SilenceMs() const { return FrameGapMs() + kAdapterLatencyMs; }

    // The quiet that ends a reply of which `arrived` bytes are in.
    int SilenceAfter(qsizetype arrived) const
    {
        return awaiting && arrived >= awaiting->length ? FrameGapMs() : SilenceMs();
    }

    // Moves what QSerialPort has read into the receive buffer, up to its cap.
    bool Pull()
    {
        if (!port.isOpen())
            return false;
        // Exactly what QSerialPort holds: readAll() would grow its result by
        // 16 KiB to look for more, an allocation and a heap trim per reply.
        const qint64 buffered = port.bytesAvailable();
        if (buffered <= 0)
            return false;
        const QByteArray data = port.read(buffered);
        if (data.isEmpty())
            return false;
        const qsizetype room = kReceiveBufferCap - rx.size();
        rx.append(data.left(room));
        if (data.size() > room && !overflowed) {
            overflowed = true;
            Enqueue(comEventRxOver);
        }
        return true;
    }

    void OnError(QSerialPort::SerialPortError error)
    {
        if (opening)
            return;
        const int event = EventOfError(error);
        if (event == comEventDeviceLost) {
            // QSerialPort keeps its read notifier armed after a ReadError and
            // reports it again at once, forever; the close below ends that. It runs
            // queued because closing from inside QSerialPort's own notification is
            // not safe; the flag swallows the repeats until then.
            if (lossPending || !port.isOpen())
                return;
            if (!DeviceGone(port)) {
                if (error == QSerialPort::ResourceError) {
                    port.clearError();
                    port.setReadBufferSize(port.readBufferSize());  // restarts reading
                    return;
                }
                if (++transientErrors < kTransientErrorLimit) {
                    port.clearError();
                    return;
                }
            }
            lossPending = true;
            const quint64 generation = openGeneration;
            QMetaObject::invokeMethod(
                q,
                [this, generation] {
                    lossPending = false;
                    if (generation != openGeneration || !port.isOpen())
                        return;
                    Close();
                    Enqueue(comEventDeviceLost);
                },
                Qt::QueuedConnection);
            return;
        }
        if (error == QSerialPort::WriteError) {
            writeFailed = true;
            // A write that keeps failing would be retried by QSerialPort on every
            // write notification; dropping the pending output stops that.
            if (port.isOpen())
                port.clear(QSerialPort::Output);
        }
        if (event != 0)
            Enqueue(event);
    }

    void Close()
    {
        resume.stop();
        noReply.stop();
        replyAwaited = noReplyDue = false;
        pause.Forget();
        port.close();  // puts back the terminal settings it found at the open
        port.clearError();
        awaiting.reset();
        batching = false;
        wakeCount = restingWakeCount = -1;
        Discarded();
    }

    // While a reply is awaited: once it is whole, or the line has fallen silent
    // after part of it. Otherwise once RThreshold bytes wait.
    bool ReceiveDue()
    {
        if (rThreshold <= 0 || !port.isOpen())
            return false;
        if (awaiting) {
            Pull();
            return !rx.isEmpty() && (silent || framing::ReplyComplete(*awaiting, rx));
        }
        return Waiting() >= rThreshold;
    }

    qsizetype Waiting() const
    {
        if (!port.isOpen())
            return rx.size();
        // Bytes below the raised read minimum wait in the driver.
        const qsizetype held = wakeCount > restingWakeCount ? DriverInputCount(port.handle()) : 0;
        return rx.size() + port.bytesAvailable() + held;
    }

    void Discarded()
    {
        rx.clear();
        overflowed = false;
        silent = false;
        if (awaiting && batching)
            Batch();  // the reply is counted afresh
        else
            watch.stop();
    }

    // Events are delivered from the event loop, never from inside a setter or a
    // QSerialPort signal: a command that sets RThreshold runs to its end before its
    // receive event, the handler may reopen or close the port, and QSerialPort
    // does not report readyRead again while its own readyRead is still being
    // handled (a modal box in the handler would otherwise miss the bytes).
    void Enqueue(int event)
    {
        if (event == comEvReceive && queue.contains(comEvReceive))
            return;
        queue.append(event);
        SchedulePump();
    }

    void SchedulePump()
    {
        if (pumpScheduled)
            return;
        pumpScheduled = true;
        QMetaObject::invokeMethod(
            q,
            [this] {
                pumpScheduled = false;
                Pump();
            },
            Qt::QueuedConnection);
    }

    // One event at a time: an event that comes up while a handler runs (in a
    // nested event loop) waits until that handler has returned. A receive event
    // is raised only if enough bytes still wait when its turn comes.
    // Events raised by the handlers themselves (say, setting RThreshold while
    // bytes wait) go to the next turn of the event loop, so a handler that keeps
    // raising them cannot hold the loop.
    void Pump()
    {
        if (delivering)
            return;
        const QList<int> due = std::exchange(queue, {});
        for (const int event : due) {
            if (event == comEvReceive && !ReceiveDue())
                continue;
            if (event == comEventNoReply && !std::exchange(noReplyDue, false))
                continue;  // the wait it ended was closed or superseded
            const QPointer<SerialControl> alive(q);
            if (event == comEvReceive) {
                // The awaited reply is handed over with this event; what comes
                // after it goes by RThreshold.
                awaiting.reset();
                silent = false;
                watch.stop();
                noReply.stop();
                Unbatch();
            }
            if (event == comEvReceive || event == comEventNoReply)
                replyAwaited = false;
            commEvent = event;
            delivering = true;
            Q_EMIT q->OnComm();
            if (!alive)
                return;  // the handler destroyed the control
            delivering = false;
        }
        if (!queue.isEmpty())
            SchedulePump();
    }

    SerialControl* q;
    QSerialPort port;
    int commPort = 1;
    QString settings = QStringLiteral("9600,N,8,1");
    qint32 baud = 9600;
    int inputMode = 0;
    int inputLen = 0;
    int sThreshold = 0;
    int rThreshold = 0;
    int commEvent = 0;
    int transientErrors = 0;
    QByteArray rx;
    QList<int> queue;
    std::optional<framing::ReplyShape> awaiting;
    QTimer watch;
    QTimer resume;  // ends the pause of the port's read watch
    QTimer noReply;  // the awaited reply's time to begin
    QElapsedTimer clock;
    qint64 requestEndMs = 0;  // on clock: when the last Output has left the line
    int replyTimeoutMs = kDefaultReplyTimeoutMs;
    bool replyAwaited = false;
    bool noReplyDue = false;  // a comEventNoReply queued for the current wait
    QString openedDevice;
    OpenFailure openFailure;
    ReadPause pause;
    qsizetype watched = 0;  // Arrived() when the watch was started
    int waitedMs = 0;       // for the reply's first byte
    bool silent = false;
    bool batching = false;
    int restingWakeCount = -1;  // the read minimum found at the open; -1: none to raise
    int wakeCount = -1;         // the read minimum now set
    quint64 openGeneration = 0;
    bool overflowed = false;
    bool opening = false;
    bool lossPending = false;
    bool pumpScheduled = false;
    bool delivering = false;
    bool writeFailed = false;
};

SerialControl::SerialControl(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

SerialControl::~SerialControl()
{
    // Closing the port on the way out must not reach the half-destroyed state.
    QObject::disconnect(&d->port, nullptr, this, nullptr);
}

int SerialControl::CommPort() const { return d->commPort; }

bool SerialControl::setCommPort(int port)
{
    if (port < kFirstPort || port > kLastPort)
        return false;
    d->commPort = port;
    return true;
}

QString SerialControl::Settings() const { return d->settings; }

bool SerialControl::setSettings(const QString& settings)
{
    const std::optional<qint32> baud = BaudOf(settings);
    if (!baud)
        return false;
    d->settings = settings;
    d->baud = *baud;
    return true;
}

bool SerialControl::PortOpen() const { return d->port.isOpen(); }

bool SerialControl::setPortOpen(bool open)
{
    if (!open) {
        if (d->port.isOpen())
            d->Close();
        return true;
    }
    if (d->port.isOpen())
        return true;  // already open: stays as it is, settings included
    const QString device = DeviceName();
    d->port.setPortName(device);
    d->port.setBaudRate(d->baud);
    d->port.setDataBits(QSerialPort::Data8);
    d->port.setParity(QSerialPort::NoParity);
    d->port.setStopBits(QSerialPort::OneStop);
    d->port.setFlowControl(QSerialPort::NoFlowControl);
    d->opening = true;
    const bool opened = d->port.open(QIODevice::ReadWrite);
    d->opening = false;
    if (!opened) {
        ReportRefusedOpen(device, d->port.error());
        d->openFailure = {device, RefusalReason(device, d->port.error(), d->port.errorString())};
        d->port.clearError();
        return false;
    }
    d->openedDevice = device;
    d->openFailure = {};
    ++d->openGeneration;
    d->transientErrors = 0;
    d->restingWakeCount = d->wakeCount = ReadMinimum(d->port.handle());
    d->Discarded();
    return true;
}

int SerialControl::InputMode() const { return d->inputMode; }
void SerialControl::setInputMode(int mode) { d->inputMode = mode; }
int SerialControl::InputLen() const { return d->inputLen; }
void SerialControl::setInputLen(int len) { d->inputLen = len; }

int SerialControl::InBufferCount() const { return static_cast<int>(d->Waiting()); }

void SerialControl::setInBufferCount(int count)
{
    if (count != 0)
        return;  // only a discard is meaningful
    if (d->port.isOpen()) {
        // Flushes the driver's queue too, then drops whatever QSerialPort had read already.
        d->port.clear(QSerialPort::Input);
        d->port.skip(d->port.bytesAvailable());
    }
    d->Discarded();
}

int SerialControl::OutBufferCount() const { return d->port.isOpen() ? static_cast<int>(d->port.bytesToWrite()) : 0; }

void SerialControl::setOutBufferCount(int count)
{
    if (count == 0 && d->port.isOpen())
        d->port.clear(QSerialPort::Output);
}

int SerialControl::SThreshold() const { return d->sThreshold; }
void SerialControl::setSThreshold(int threshold) { d->sThreshold = std::max(threshold, 0); }

int SerialControl::RThreshold() const { return d->rThreshold; }

void SerialControl::setRThreshold(int threshold)
{
    d->rThreshold = std::max(threshold, 0);
    // Bytes that already wait count as arrived for the new threshold.
    if (d->rThreshold > 0)
        d->Enqueue(comEvReceive);
}

bool SerialControl::Output(const QByteArray& bytes)
{
    if (!d->port.isOpen())
        return false;
    d->writeFailed = false;
    d->requestEndMs = d->clock.elapsed() + LineMs(int(bytes.size()), d->baud);
    if (d->replyAwaited && d->awaiting)
        d->StartReplyTimeout();
    const bool accepted = d->port.write(bytes) == bytes.size();
    // Hands the bytes to the driver now rather than at the next write notification.
    d->port.flush();
    return accepted && !d->writeFailed;
}

QByteArray SerialControl::Input()
{
    d->Pull();
    QByteArray bytes = std::move(d->rx);
    d->Discarded();
    return bytes;
}

void SerialControl::AwaitReply(framing::ReplyShape shape)
{
    d->awaiting = shape;
    d->silent = false;
    d->replyAwaited = true;
    d->noReplyDue = false;
    d->StartReplyTimeout();
    d->Batch();
}

int SerialControl::SilenceMs() const { return d->SilenceMs(); }

int SerialControl::FrameGapMs() const { return d->FrameGapMs(); }

int SerialControl::CommEvent() const { return d->commEvent; }

QString SerialControl::DeviceName() const { return PortDeviceName(d->commPort); }

QString SerialControl::OpenedDevice() const { return d->openedDevice; }

SerialControl::OpenFailure SerialControl::LastOpenFailure() const { return d->openFailure; }

int SerialControl::ReplyTimeoutMs() const { return d->replyTimeoutMs; }

void SerialControl::setReplyTimeoutMs(int ms)
{
    if (ms >= 1)
        d->replyTimeoutMs = ms;
}

bool SerialControl::ReplyAwaited() const { return d->replyAwaited; }
