// From a reply's last byte to its pixels on the X server: the tool's real
// window on an X server (DISPLAY), polling every 50 ms against co2sim
// emulating the line's byte timing. A second connection to the server watches
// the window with the DAMAGE extension; whenever the server reports drawing
// over the success counter (it counts every decoded reply and is painted in
// the same frame as the value boxes and the received bytes), it reads the
// counter's pixels back from the window and stamps the moment they differ
// from the last ones read. Each change is set against the sim's stamp of the
// reply's last byte (CLOCK_MONOTONIC, the same clock).
#include "bench_options.h"
#include "monotonic.h"
#include "sim_log.h"
#include "stats.h"
#include "report.h"
#include "tool_setup.h"

#include "operations/port_commands.h"
#include "support/recorded_boxes.h"
#include "support/sim_process.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The watching connection, on a thread of its own so that the tool's event
// loop is not what wakes it.
class PixelWatch {
public:
    PixelWatch(xcb_window_t window, const QRect& region) : window_(window), region_(region) {}
    ~PixelWatch() { Stop(); }

    // Connects, subscribes to the window's damage and starts watching.
    bool Start(QString* error)
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            *error = QStringLiteral("cannot connect to the X server");
            return false;
        }
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) {
            *error = QStringLiteral("the X server has no DAMAGE extension");
            return false;
        }
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        Reply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        if (!version) {
            *error = QStringLiteral("DAMAGE did not answer");
            return false;
        }
        // Raw rectangles: one event for each drawing, with its place, nothing
        // to acknowledge.
        xcb_damage_create(connection_, xcb_generate_id(connection_), window_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        last_ = ReadRegion();
        if (last_.empty()) {
            *error = QStringLiteral("cannot read the window's pixels");
            return false;
        }
        if (pipe(stopPipe_) != 0) {
            *error = QStringLiteral("no pipe");
            return false;
        }
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Stop()
    {
        if (thread_.joinable()) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t written = write(stopPipe_[1], &byte, 1);
            thread_.join();
        }
        for (int& fd : stopPipe_) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
        if (connection_)
            xcb_disconnect(connection_);
        connection_ = nullptr;
    }

    // When the counter's pixels changed (read back), and when the server
    // reported the drawing that changed them.
    struct Change {
        double damagedMs;
        double readBackMs;
    };
    std::vector<Change> Changes()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return changes_;
    }

private:
    std::vector<std::uint8_t> ReadRegion()
    {
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, static_cast<std::int16_t>(region_.x()),
                          static_cast<std::int16_t>(region_.y()), static_cast<std::uint16_t>(region_.width()),
                          static_cast<std::uint16_t>(region_.height()), ~0u),
            nullptr));
        if (!image)
            return {};
        const std::uint8_t* data = xcb_get_image_data(image.get());
        return {data, data + xcb_get_image_data_length(image.get())};
    }

    bool Covers(const xcb_damage_notify_event_t& e) const
    {
        return QRect(e.area.x, e.area.y, e.area.width, e.area.height).intersects(region_);
    }

    void Run()
    {
        pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        while (true) {
            // Events already read off the socket wait in xcb's queue: take
            // them before sleeping on the socket again.
            xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_);
            if (!event) {
                if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) || xcb_connection_has_error(connection_))
                    return;
                event = xcb_poll_for_event(connection_);
                if (!event)
                    continue;
            }
            const double damagedMs = MonotonicMs();
            const bool ours = (event->response_type & 0x7f) == damageEvent_
                              && Covers(*reinterpret_cast<xcb_damage_notify_event_t*>(event));
            std::free(event);
            if (!ours)
                continue;
            std::vector<std::uint8_t> now = ReadRegion();
            const double readBackMs = MonotonicMs();
            if (now.empty() || now == last_)
                continue;
            last_ = std::move(now);
            const std::lock_guard<std::mutex> lock(mutex_);
            changes_.push_back({damagedMs, readBackMs});
        }
    }

    xcb_window_t window_;
    QRect region_;
    xcb_connection_t* connection_ = nullptr;
    std::uint8_t damageEvent_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    std::vector<std::uint8_t> last_;
    std::mutex mutex_;
    std::vector<Change> changes_;
};

// The window's frames as the tool paints them: when the update request for
// a frame is taken up, and when it has been painted and handed to the server.
class FrameWatch : public QObject {
public:
    struct Frame {
        double startMs;
        double flushedMs;
        bool window;
    };
    std::vector<Frame> frames;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || busy_)
            return false;
        busy_ = true;
        const double start = MonotonicMs();
        watched->event(event);
        frames.push_back({start, MonotonicMs(), watched->isWindowType()});
        busy_ = false;
        return true;
    }

private:
    bool busy_ = false;
};

// The latest of times before t, if it lies within limit of t.
bool LatestBefore(const std::vector<double>& times, double t, double limit, double* found)
{
    auto after = std::upper_bound(times.begin(), times.end(), t);
    if (after == times.begin() || t - *(after - 1) >= limit)
        return false;
    *found = *(after - 1);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    const BenchOptions options(argc, argv);
    // Qt's shared-memory images, as the tool uses them; --mitshm 0 sends the
    // frames over the socket instead (QT_XCB_NO_MITSHM).
    if (options.Int(QStringLiteral("--mitshm"), 1) == 0)
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "pixel_latency_bench needs an X server (DISPLAY) and the xcb platform\n");
        return 1;
    }
    const int baud = options.Int(QStringLiteral("--baud"), 9600);
    const int ticks = options.Int(QStringLiteral("--ticks"), 1200);
    const int interval = options.Int(QStringLiteral("--interval"), 50);
    const int turnaround = options.Int(QStringLiteral("--turnaround"), 2);
    const QByteArray scenario = "pixels@" + QByteArray::number(baud);

    SimProcess sim({QStringLiteral("--baud"), QString::number(baud), QStringLiteral("--turnaround"),
                    QString::number(turnaround), QStringLiteral("--drift"), QStringLiteral("--line-timing")});
    if (!ServeCom1(sim))
        return 1;

    RecordedBoxes boxes;
    MainWindow w(boxes);
    if (!ShowWithCom1(w))
        return 1;
    if (baud != 9600 && !ChooseBaud(w, baud)) {
        std::fprintf(stderr, "the window could not switch to %d baud\n", baud);
        return 1;
    }
    QTest::qWait(200);  // the first frame drawn and settled

    QLabel* counter = w.ui().lblErrCounter;
    const qreal ratio = w.devicePixelRatio();
    const QRect region(
        QRectF(QPointF(counter->mapTo(&w, QPoint(0, 0))) * ratio, QSizeF(counter->size()) * ratio).toAlignedRect());
    PixelWatch watch(static_cast<xcb_window_t>(w.winId()), region);
    QString error;
    if (!watch.Start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    std::vector<double> tickTimes;
    std::vector<double> widgetTimes;
    QEventLoop loop;
    QObject::connect(&w.Timer2(), &PollTimer::Tick, [&] {
        tickTimes.push_back(MonotonicMs());
        if (static_cast<int>(tickTimes.size()) == ticks)
            QTest::mouseClick(w.ui().cmdStopOnce, Qt::LeftButton);
    });
    // Connected after the window's exchange, which shows the settlement: the counter's text is set.
    QString lastCount = counter->text();
    double cpuAtLastReply = 0;
    QObject::connect(&w.MSComm1(), &SerialControl::OnComm, [&] {
        if (counter->text() == lastCount)
            return;
        lastCount = counter->text();
        widgetTimes.push_back(MonotonicMs());
        cpuAtLastReply = OwnCpuMs();
        if (static_cast<int>(tickTimes.size()) >= ticks)
            QTimer::singleShot(300, &loop, &QEventLoop::quit);  // the last frame drawn
    });

    FrameWatch frames;
    w.installEventFilter(&frames);
    w.windowHandle()->installEventFilter(&frames);

    w.ui().txtTimerSet->setText(QString::number(interval));
    const double cpuAtStart = OwnCpuMs();
    PollUntilDone(w, loop, tickTimes, ticks);
    watch.Stop();

    QTest::qWait(100);  // the sim's last log line
    const std::vector<double> tx = TimesOf(ReadSimLog(sim.logPath()), "tx");
    const std::vector<PixelWatch::Change> changes = watch.Changes();

    // Every reply is decoded and changes the counter once: when the watcher
    // saw as many changes as the sim sent replies, and the window set as many
    // counter texts, the i-th change is the i-th reply's. Otherwise each
    // change belongs to the latest reply the sim finished before it. Either
    // way, when the sim lost the processor between its write and its stamp,
    // the stamp comes after the change: that change is left unmatched (and
    // counted), not paired with an earlier reply.
    const bool byOrder = changes.size() == tx.size() && widgetTimes.size() == tx.size();
    std::vector<double> toPixels, toDamage, toWidget, widgetToPixels;
    long unmatched = 0;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const PixelWatch::Change& c = changes[i];
        double sent = 0, widget = 0;
        if (byOrder) {
            sent = tx[i];
            widget = widgetTimes[i];
        }
        const bool matched = byOrder ? sent <= c.damagedMs : LatestBefore(tx, c.damagedMs, interval, &sent);
        if (!matched) {
            ++unmatched;
            continue;
        }
        toPixels.push_back(c.readBackMs - sent);
        toDamage.push_back(c.damagedMs - sent);
        if (!byOrder && !LatestBefore(widgetTimes, c.damagedMs, interval, &widget))
            continue;
        if (widget >= sent && widget <= c.damagedMs) {
            toWidget.push_back(widget - sent);
            widgetToPixels.push_back(c.damagedMs - widget);
        }
    }

    const char* s = scenario.constData();
    Print(s, "ticks", static_cast<double>(tickTimes.size()));
    Print(s, "replies_sent", static_cast<double>(tx.size()));
    Print(s, "counter_changes", static_cast<double>(changes.size()));
    Print(s, "pixels_samples", static_cast<double>(toPixels.size()));
    Print(s, "pixels_unmatched", static_cast<double>(unmatched));
    Print(s, "pixels_paired_by_order", byOrder ? 1 : 0);
    // The whole process, the watching thread included (it reads the counter
    // back once a reply): for comparing builds, not against mbpoll.
    Print(s, "cpu_per_1000_polls", (cpuAtLastReply - cpuAtStart) * 1000.0 / std::max<double>(1, tx.size()), "ms");
    Print(s, "reply_to_pixels_median", Median(toPixels), "ms");
    Print(s, "reply_to_pixels_p99", Percentile(toPixels, 99), "ms");
    Print(s, "reply_to_pixels_max", Percentile(toPixels, 100), "ms");
    Print(s, "reply_to_damage_median", Median(toDamage), "ms");
    Print(s, "reply_to_damage_p99", Percentile(toDamage, 99), "ms");
    Print(s, "reply_to_widget_median", Median(toWidget), "ms");
    Print(s, "reply_to_widget_p99", Percentile(toWidget, 99), "ms");
    Print(s, "widget_to_damage_median", Median(widgetToPixels), "ms");
    Print(s, "widget_to_damage_p99", Percentile(widgetToPixels, 99), "ms");
    // The frame that shows a reply is the first one begun after its texts
    // were set.
    std::vector<double> widgetToFrame, frameDuration, frameToDamage;
    long windowRequests = 0;
    for (const FrameWatch::Frame& f : frames.frames)
        windowRequests += f.window ? 1 : 0;
    for (double widget : widgetTimes) {
        auto frame = std::find_if(frames.frames.begin(), frames.frames.end(),
                                  [widget](const FrameWatch::Frame& f) { return f.startMs >= widget; });
        if (frame == frames.frames.end() || frame->startMs - widget >= interval)
            continue;
        widgetToFrame.push_back(frame->startMs - widget);
        frameDuration.push_back(frame->flushedMs - frame->startMs);
        auto change = std::find_if(changes.begin(), changes.end(),
                                   [&](const PixelWatch::Change& c) { return c.damagedMs >= frame->startMs; });
        if (change != changes.end() && change->damagedMs - frame->flushedMs < interval)
            frameToDamage.push_back(change->damagedMs - frame->flushedMs);
    }
    Print(s, "frames", static_cast<double>(frames.frames.size()));
    Print(s, "frames_via_window", static_cast<double>(windowRequests));
    Print(s, "widget_to_frame_start_median", Median(widgetToFrame), "ms");
    Print(s, "widget_to_frame_start_p99", Percentile(widgetToFrame, 99), "ms");
    Print(s, "frame_paint_flush_median", Median(frameDuration), "ms");
    Print(s, "frame_paint_flush_p99", Percentile(frameDuration, 99), "ms");
    Print(s, "flush_to_damage_median", Median(frameToDamage), "ms");
    Print(s, "flush_to_damage_p99", Percentile(frameToDamage, 99), "ms");
    Print(s, "message_boxes", static_cast<double>(boxes.boxes.size()));
    return 0;
}
