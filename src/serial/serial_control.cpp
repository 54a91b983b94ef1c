#include "serial/serial_control.h"

#include "framing/reply_judgement.h"
#include "serial/port_backend.h"
#include "serial/port_names.h"
#include "serial/reply_wakeup.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// The receive buffer holds at most this much. A flood beyond it (garbage on the
// line while nobody reads) drops the further bytes and raises comEventRxOver once;
// the episode ends when Input or a discard makes room again.
constexpr qsizetype kReceiveBufferCap = 64 * 1024;

// A frame ends after 3.5 characters of silence (10 bits each at 8N1). USB
// adapters hand bytes over in chunks, up to their latency timer apart (16 ms
// by default on common chips), so a partial reply waits this much longer.
// Bytes as many as the whole reply but with no good CRC wait only the frame
// gap: at 50 ms polling the longer wait would outlast the poll, and a spoilt
// reply would never be shown.
constexpr double kFrameGapCharacters = 3.5;
constexpr int kBitsPerCharacter = 10;
constexpr int kAdapterLatencyMs = 20;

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

}  // namespace

struct SerialControl::Impl {
    explicit Impl(SerialControl* owner) : q(owner), port(MakePortBackend())
    {
        QObject::connect(port.get(), &PortBackend::Readable, q, [this] { OnReadable(); });
        QObject::connect(port.get(), &PortBackend::Vanished, q, [this] {
            Closed();
            Enqueue(comEventDeviceLost);
        });
        QObject::connect(port.get(), &PortBackend::LineError, q, [this] { Enqueue(comEventIoError); });
        silence.setSingleShot(true);
        silence.setTimerType(Qt::PreciseTimer);
        QObject::connect(&silence, &QTimer::timeout, q, [this] { OnSilence(); });
        noReply.setSingleShot(true);
        noReply.setTimerType(Qt::PreciseTimer);
        QObject::connect(&noReply, &QTimer::timeout, q, [this] { OnNoReply(); });
        clock.start();
    }

    void OnReadable()
    {
        // Below the threshold nothing is raised: a reply trickling in byte by
        // byte then costs no queued event per byte. (Setting the threshold
        // raises the event itself when enough bytes already wait.)
        if (!Pull())
            return;
        lastArrivalMs = clock.elapsed();
        lookedAt = rx.size();
        if (RestAwaited()) {
            UpdateWakeCount();
            WatchSilence();
        } else if (DueNow()) {
            Enqueue(comEvReceive);
        }
    }

    // While a reply is awaited the driver reports it readable only once enough
    // of it is in (ReplyWakeCount), where it can: a reply arriving byte by byte
    // then costs two wake-ups instead of one a byte. Bytes it holds meanwhile
    // are seen by BytesWaiting, and by the looks of the silence watch.
    void UpdateWakeCount()
    {
        const bool batch = awaiting && batching && rThreshold > 0 && !silent;
        port->SetWakeCount(batch ? ReplyWakeCount(*awaiting, rx.size()) : 1);
    }

    // A fresh reply awaited: its first look comes once a reply begun at once
    // could be whole and silent, for one that stops short of the first wake
    // count and so never wakes the control.
    void StartAwaiting()
    {
        batching = true;
        silent = false;
        lookedAt = rx.size();
        lastArrivalMs = clock.elapsed();
        UpdateWakeCount();
        silence.start(FirstLookMs(SilenceMs(), LineMs(awaiting->length, baud)));
    }

    // An awaited reply of which part is in, not yet whole nor ended by the silence.
    bool RestAwaited() const
    {
        return awaiting && rThreshold > 0 && !silent && !framing::ReplyComplete(*awaiting, rx);
    }

    // Brought forward when the bytes in could end sooner, never pushed back:
    // when it runs out it looks at how long the line has really been quiet.
    void WatchSilence()
    {
        const int neededMs = SilenceAfter(rx.size());
        if (!silence.isActive() || silence.remainingTime() > neededMs)
            silence.start(neededMs);
    }

    // The driver may hold bytes it has not reported, so the silence is told by
    // the count of every byte in standing still: a look that finds more starts
    // the wait again.
    void OnSilence()
    {
        if (!RestAwaited())
            return;
        const qsizetype arrived = rx.size() + port->BytesWaiting();
        if (arrived == 0) {
            // Not begun by the first look: from here every byte wakes the
            // control, and the first one starts the watch.
            batching = false;
            UpdateWakeCount();
            return;
        }
        if (arrived != lookedAt) {
            lookedAt = arrived;
            lastArrivalMs = clock.elapsed();
        }
        const qint64 quietMs = clock.elapsed() - lastArrivalMs;
        const int neededMs = SilenceAfter(arrived);
        if (quietMs < neededMs) {
            silence.start(int(neededMs - quietMs));
            return;
        }
        silent = true;
        // Bytes the driver still holds come with the next Readable, which
        // raises the event now that the line is silent.
        const bool held = arrived > rx.size();
        UpdateWakeCount();
        if (!held)
            Enqueue(comEvReceive);
    }

    // The reply's time is up. Not a byte of it: the wait ends with its own
    // event, and later bytes go by RThreshold. A reply begun is left to the
    // silence rule.
    void OnNoReply()
    {
        if (!awaiting || !port->IsOpen())
            return;
        if (!rx.isEmpty() || port->BytesWaiting() > 0) {
            WatchSilence();
            return;
        }
        awaiting.reset();
        silence.stop();
        UpdateWakeCount();
        noReplyDue = true;
        Enqueue(comEventNoReply);
    }

    // The reply's time counts from the end of its request on the line, or from
    // now when that has passed (a request not yet sent restarts it, see Output).
    void StartReplyTimeout()
    {
        noReply.start(int(std::max(requestEndMs - clock.elapsed(), qint64(0)) + replyTimeoutMs));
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

    // Moves what the backend has read into the receive buffer, up to its cap.
    bool Pull()
    {
        bool pulled = false;
        QByteArray data;
        do {
            data = port->Read(kReceiveBufferCap);
            pulled = pulled || !data.isEmpty();
            const qsizetype room = kReceiveBufferCap - rx.size();
            rx.append(data.left(room));
            if (data.size() > room && !overflowed) {
                overflowed = true;
                Enqueue(comEventRxOver);
            }
        } while (data.size() == kReceiveBufferCap);  // a flood: the rest is dropped too
        return pulled;
    }

    // The port closed, by a call or because its device vanished.
    void Closed()
    {
        noReply.stop();
        awaiting.reset();
        replyAwaited = noReplyDue = false;
        Discarded();
    }

    // While a reply is awaited: once it is whole, or the line has fallen silent
    // after part of it. Otherwise once RThreshold bytes wait.
    bool ReceiveDue()
    {
        if (rThreshold <= 0 || !port->IsOpen())
            return false;
        Pull();
        return DueNow();
    }

    // The same, on what has been pulled already.
    bool DueNow() const
    {
        if (rThreshold <= 0 || !port->IsOpen())
            return false;
        if (awaiting)
            return !rx.isEmpty() && (silent || framing::ReplyComplete(*awaiting, rx));
        return rx.size() >= rThreshold;
    }

    void Discarded()
    {
        rx.clear();
        overflowed = false;
        silent = false;
        silence.stop();
        if (awaiting)
            StartAwaiting();  // the reply is counted afresh
    }

    // Events are delivered from the event loop, never from inside a setter or a
    // backend signal: a command that sets RThreshold runs to its end before its
    // receive event, and the handler may reopen or close the port, or open a
    // modal box while more bytes arrive.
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
                silence.stop();
                noReply.stop();
                UpdateWakeCount();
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
    std::unique_ptr<PortBackend> port;
    int commPort = 1;
    QString settings = QStringLiteral("9600,N,8,1");
    qint32 baud = 9600;
    int inputMode = 0;
    int inputLen = 0;
    int sThreshold = 0;
    int rThreshold = 0;
    int commEvent = 0;
    QByteArray rx;
    QList<int> queue;
    std::optional<framing::ReplyShape> awaiting;
    QTimer silence;  // the quiet that ends a partial reply
    QTimer noReply;  // the awaited reply's time to begin
    QElapsedTimer clock;
    qint64 lastArrivalMs = 0;  // on clock: when the count of bytes in last grew
    qsizetype lookedAt = 0;    // that count, read or held by the driver
    qint64 requestEndMs = 0;   // on clock: when the last Output has left the line
    int replyTimeoutMs = kDefaultReplyTimeoutMs;
    QString openedDevice;
    OpenFailure openFailure;
    bool silent = false;
    bool batching = false;  // the awaited reply wakes the control by ReplyWakeCount
    bool replyAwaited = false;
    bool noReplyDue = false;  // a comEventNoReply queued for the current wait
    bool overflowed = false;
    bool pumpScheduled = false;
    bool delivering = false;
};

SerialControl::SerialControl(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

SerialControl::~SerialControl()
{
    // Closing the port on the way out must not reach the half-destroyed state.
    QObject::disconnect(d->port.get(), nullptr, this, nullptr);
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

bool SerialControl::PortOpen() const { return d->port->IsOpen(); }

bool SerialControl::setPortOpen(bool open)
{
    if (!open) {
        if (d->port->IsOpen()) {
            d->port->Close();
            d->Closed();
        }
        return true;
    }
    if (d->port->IsOpen())
        return true;  // already open: stays as it is, settings included
    const QString device = DeviceName();
    QString reason;
    if (!d->port->Open(device, d->baud, reason)) {
        d->openFailure = {device, reason};
        return false;
    }
    d->openedDevice = device;
    d->openFailure = {};
    d->Discarded();
    return true;
}

int SerialControl::InputMode() const { return d->inputMode; }
void SerialControl::setInputMode(int mode) { d->inputMode = mode; }
int SerialControl::InputLen() const { return d->inputLen; }
void SerialControl::setInputLen(int len) { d->inputLen = len; }

int SerialControl::InBufferCount() const
{
    // What waits beyond the receive buffer's room will be dropped, not received.
    const qsizetype room = kReceiveBufferCap - d->rx.size();
    return static_cast<int>(d->rx.size() + std::min<qint64>(d->port->BytesWaiting(), room));
}

void SerialControl::setInBufferCount(int count)
{
    if (count != 0)
        return;  // only a discard is meaningful
    d->port->DiscardInput();
    d->Discarded();
}

int SerialControl::OutBufferCount() const { return static_cast<int>(d->port->BytesToWrite()); }

void SerialControl::setOutBufferCount(int count)
{
    if (count == 0)
        d->port->DiscardOutput();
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
    if (!d->port->IsOpen())
        return false;
    d->requestEndMs = d->clock.elapsed() + LineMs(int(bytes.size()), d->baud);
    if (d->awaiting)
        d->StartReplyTimeout();
    return d->port->Write(bytes);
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
    d->replyAwaited = true;
    d->noReplyDue = false;
    d->StartReplyTimeout();
    d->StartAwaiting();
}

int SerialControl::SilenceMs() const { return d->SilenceMs(); }

int SerialControl::FrameGapMs() const { return d->FrameGapMs(); }

int SerialControl::ReplyTimeoutMs() const { return d->replyTimeoutMs; }

void SerialControl::setReplyTimeoutMs(int ms)
{
    if (ms >= 1)
        d->replyTimeoutMs = ms;
}

bool SerialControl::ReplyAwaited() const { return d->replyAwaited; }

int SerialControl::CommEvent() const { return d->commEvent; }

QString SerialControl::DeviceName() const { return PortDeviceName(d->commPort); }

QString SerialControl::OpenedDevice() const { return d->openedDevice; }

SerialControl::OpenFailure SerialControl::LastOpenFailure() const { return d->openFailure; }
