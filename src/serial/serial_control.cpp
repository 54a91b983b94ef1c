#include "serial/serial_control.h"

#include "framing/line_timing.h"
#include "framing/reply_judgement.h"
#include "serial/port_backend.h"
#include "serial/port_names.h"
#include "serial/reply_wakeup.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The receive buffer holds at most this much. A flood beyond it (garbage on the
// line while nobody reads) drops the further bytes and raises comEventRxOver once;
// the episode ends when Input or a discard makes room again.
constexpr qsizetype kReceiveBufferCap = 64 * 1024;

// USB adapters hand bytes over in chunks, up to their latency timer apart (16
// ms by default on common chips), so part of a reply, or a stray burst, ends
// only after this much more than a frame's gap. Bytes as many as the whole
// reply but with no good CRC end after the frame gap alone: at 50 ms polling
// the longer wait would outlast the poll, and a spoilt reply would never be shown.
constexpr qint64 kAdapterLatencyUs = 20'000;

constexpr int kDefaultReplyTimeoutMs = 500;

constexpr int kFirstPort = 1;
constexpr int kLastPort = 255;

// The queue's entry for "look at what the receiver says", beside the events.
constexpr int kLook = 0;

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

Receiver::Timing TimingAt(qint32 baud)
{
    const qint64 gap = framing::FrameGapUs(baud);
    return {gap, gap + kAdapterLatencyUs};
}

}  // namespace

struct SerialControl::Impl {
    struct Queued {
        int event = kLook;
        QString reason;
    };

    explicit Impl(SerialControl* owner) : q(owner), port(MakePortBackend())
    {
        QObject::connect(port.get(), &PortBackend::Readable, q, [this] { OnReadable(); });
        QObject::connect(port.get(), &PortBackend::Vanished, q, [this](const QString& reason) {
            Closed();
            Enqueue(comEventDeviceLost, reason);
        });
        QObject::connect(port.get(), &PortBackend::LineError, q,
                         [this](const QString& reason) { Enqueue(comEventIoError, reason); });
        look.setSingleShot(true);
        look.setTimerType(Qt::PreciseTimer);
        QObject::connect(&look, &QTimer::timeout, q, [this] { OnLook(); });
        receiver.SetTiming(TimingAt(baud));
        clock.start();
    }

    qint64 NowUs() const { return clock.nsecsElapsed() / 1000; }

    // Every arrival goes to the receiver with its time, whatever the
    // threshold: the silence counts from the last byte's arrival.
    void OnReadable()
    {
        if (!Pull(NowUs()))
            return;
        // A reply now whole goes out first; the read minimum comes back
        // down after it has been handed over (see Pump).
        if (!receiver.AwaitedShape() || !framing::ReplyComplete(*receiver.AwaitedShape(), receiver.Bytes()))
            UpdateWakeCount();
        Schedule();
    }

    // While a reply is awaited the driver reports it readable only once enough
    // of it is in (ReplyWakeCount), where it can: a reply arriving byte by byte
    // then costs two wake-ups instead of one a byte. Bytes it holds meanwhile
    // are found by the looks (see OnLook).
    void UpdateWakeCount()
    {
        // A reply already whole is said at once: no count to raise for it.
        const std::optional<framing::ReplyShape> shape = receiver.AwaitedShape();
        const bool batch =
            shape && batching && rThreshold > 0 && !framing::ReplyComplete(*shape, receiver.Bytes());
        port->SetWakeCount(batch ? ReplyWakeCount(*shape, receiver.Bytes().size()) : 1);
    }

    // A fresh reply awaited: its first look comes once a reply begun at once
    // could be whole and silent, for one that stops short of the first wake
    // count and so never wakes the control.
    void StartBatching()
    {
        batching = true;
        const int silenceMs = int(framing::CeilDiv(receiver.GetTiming().silenceUs, 1000));
        firstLookUs = NowUs() + 1000 * FirstLookMs(silenceMs, framing::LineMs(receiver.AwaitedShape()->length, baud));
        UpdateWakeCount();
    }

    // The timer runs to the receiver's next look, or, while the driver may
    // hold a reply that has not begun to wake the control, to the first look.
    void Schedule()
    {
        std::optional<qint64> next = receiver.NextLookUs();
        if (batching && receiver.Awaiting() && receiver.Bytes().isEmpty())
            next = std::min(next.value_or(firstLookUs), firstLookUs);
        if (!next) {
            look.stop();
            return;
        }
        const qint64 inUs = *next - NowUs();
        if (inUs <= 0) {
            look.stop();
            Enqueue(kLook);
            return;
        }
        look.start(int(framing::CeilDiv(inUs, 1000)));
    }

    // Bytes the driver held below a raised wake count come in here, timed by
    // this look; from then every byte of the reply wakes the control, so that
    // the silence after them is measured from their own arrival.
    void OnLook()
    {
        const qint64 now = NowUs();
        if (Pull(now) || (receiver.Awaiting() && now >= firstLookUs))
            batching = false;
        UpdateWakeCount();
        Schedule();
    }

    // Moves what the backend has read into the receiver, up to the buffer's cap.
    bool Pull(qint64 now)
    {
        if (!port->IsOpen())
            return false;
        bool pulled = false;
        QByteArray data;
        do {
            data = port->Read(kReceiveBufferCap);
            pulled = pulled || !data.isEmpty();
            const qsizetype room = kReceiveBufferCap - receiver.Bytes().size();
            receiver.Feed(QByteArrayView(data).first(std::min(room, data.size())), now);
            if (data.size() > room && !overflowed) {
                overflowed = true;
                Enqueue(comEventRxOver);
            }
        } while (data.size() == kReceiveBufferCap);  // a flood: the rest is dropped too
        return pulled;
    }

    // The port closed, by a call or because its device vanished. What had
    // come stays for Input until the next open.
    void Closed()
    {
        receiver.StopAwaiting();
        replyAwaited = false;
        batching = false;
        look.stop();
    }

    void Discarded()
    {
        receiver.Drop();
        overflowed = false;
        if (receiver.Awaiting())
            StartBatching();  // the reply is counted afresh
        Schedule();
    }

    // Events are delivered from the event loop, never from inside a setter or a
    // backend signal: a command that sets RThreshold runs to its end before its
    // receive event, and the handler may reopen or close the port, or open a
    // modal box while more bytes arrive.
    void Enqueue(int event, const QString& reason = {})
    {
        if (event == kLook && std::any_of(queue.begin(), queue.end(), [](const Queued& e) { return e.event == kLook; }))
            return;
        queue.append({event, reason});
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

    // What the receiver says now, as the event it raises: 0 for none. A
    // receive event needs RThreshold above 0, and a stray burst RThreshold
    // bytes or more.
    int Due()
    {
        if (rThreshold <= 0 || !port->IsOpen())
            return 0;
        // Every arrival has been fed already, by Readable or by a look.
        const qint64 now = NowUs();
        if (!receiver.Awaiting() && receiver.Bytes().size() < rThreshold)
            return 0;
        received = receiver.Look(now);
        switch (received) {
        case Receiver::Said::Nothing: Schedule(); return 0;
        case Receiver::Said::NoReply: return comEventNoReply;
        default: return comEvReceive;
        }
    }

    // One event at a time: an event that comes up while a handler runs (in a
    // nested event loop) waits until that handler has returned. What the
    // receiver says is asked when its turn comes, so that bytes discarded or
    // taken meanwhile raise nothing.
    // Events raised by the handlers themselves (say, setting RThreshold while
    // bytes wait) go to the next turn of the event loop, so a handler that keeps
    // raising them cannot hold the loop.
    void Pump()
    {
        if (delivering)
            return;
        const QList<Queued> due = std::exchange(queue, {});
        for (const Queued& entry : due) {
            int event = entry.event;
            if (event == kLook) {
                event = Due();
                if (event == 0)
                    continue;
                // The awaited reply is handed over with this event; what
                // comes after it is a stray burst.
                if (received != Receiver::Said::StrayBurst)
                    replyAwaited = false;
                batching = false;
                Schedule();
            }
            const QPointer<SerialControl> alive(q);
            commEvent = event;
            eventReason = entry.reason;
            delivering = true;
            Q_EMIT q->OnComm();
            if (!alive)
                return;  // the handler destroyed the control
            delivering = false;
            // After the handler, so that the reply reaches it first.
            UpdateWakeCount();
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
    QString eventReason;
    Receiver::Said received = Receiver::Said::Nothing;
    Receiver receiver;
    QList<Queued> queue;
    QTimer look;  // the receiver's next look, or the first look for a reply held by the driver
    QElapsedTimer clock;
    qint64 requestEndUs = 0;  // on clock: when the last Output has left the line
    qint64 firstLookUs = 0;
    int replyTimeoutMs = kDefaultReplyTimeoutMs;
    QString openedDevice;
    OpenFailure openFailure;
    QString writeFailure;
    bool batching = false;  // the awaited reply wakes the control by ReplyWakeCount
    bool replyAwaited = false;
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
    d->receiver.SetTiming(TimingAt(*baud));
    return true;
}

bool SerialControl::PortOpen() const { return d->port->IsOpen(); }

bool SerialControl::setPortOpen(bool open)
{
    if (!open) {
        if (d->port->IsOpen()) {
            d->port->Close();
            d->Closed();
            d->receiver.Drop();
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
    const qsizetype gathered = d->receiver.Bytes().size();
    const qsizetype room = kReceiveBufferCap - gathered;
    return static_cast<int>(gathered + std::min<qint64>(d->port->BytesWaiting(), room));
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
    // Bytes that already wait count as arrived for the new threshold: a look
    // when the receiver may have something to say, none on an empty line.
    if (d->rThreshold > 0)
        d->Schedule();
}

bool SerialControl::Output(const QByteArray& bytes)
{
    d->writeFailure.clear();
    if (!d->port->IsOpen())
        return false;
    // The reply's time to begin counts from the end of its request on the line.
    const qint64 now = d->NowUs();
    d->requestEndUs = now + framing::LineUs(bytes.size(), d->baud);
    if (d->receiver.Awaiting() && d->receiver.Bytes().isEmpty()) {
        d->receiver.SetNoReplyAt(d->requestEndUs + 1000 * qint64(d->replyTimeoutMs));
        d->Schedule();
    }
    if (d->port->Write(bytes))
        return true;
    d->writeFailure = d->port->WriteFailure();
    return false;
}

QString SerialControl::LastWriteFailure() const { return d->writeFailure; }

QByteArray SerialControl::Input()
{
    d->Pull(d->NowUs());
    QByteArray bytes = d->receiver.Take();
    d->Discarded();
    return bytes;
}

void SerialControl::AwaitReply(framing::ReplyShape shape)
{
    d->replyAwaited = true;
    // From the end of the last request, or from now when that has passed (a
    // request not yet sent restarts it, see Output).
    const qint64 from = std::max(d->requestEndUs, d->NowUs());
    d->receiver.Await(shape, from + 1000 * qint64(d->replyTimeoutMs));
    d->overflowed = false;
    d->StartBatching();
    d->Schedule();
}

int SerialControl::SilenceMs() const { return int(framing::CeilDiv(d->receiver.GetTiming().silenceUs, 1000)); }

int SerialControl::FrameGapMs() const { return framing::FrameGapMs(d->baud); }

int SerialControl::ReplyTimeoutMs() const { return d->replyTimeoutMs; }

void SerialControl::setReplyTimeoutMs(int ms)
{
    if (ms >= 1)
        d->replyTimeoutMs = ms;
}

bool SerialControl::ReplyAwaited() const { return d->replyAwaited; }

int SerialControl::CommEvent() const { return d->commEvent; }

Receiver::Said SerialControl::Received() const { return d->received; }

QString SerialControl::EventReason() const { return d->eventReason; }

QString SerialControl::DeviceName() const { return PortDeviceName(d->commPort); }

QString SerialControl::OpenedDevice() const { return d->openedDevice; }

SerialControl::OpenFailure SerialControl::LastOpenFailure() const { return d->openFailure; }
