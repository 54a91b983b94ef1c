// co2sim: a simulated CO2 sensor on a pseudo-terminal.
#include "bus.h"
#include "framing/line_timing.h"
#include "drift.h"
#include "frame_detector.h"
#include "frame_log.h"
#include "options.h"
#include "pty.h"
#include "reply_faults.h"
#include "sensor.h"
#include "transmitter.h"
#include "uart_mismatch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <poll.h>
#include <random>
#include <termios.h>
#include <unistd.h>

using namespace co2sim;
using namespace std::chrono_literals;

namespace {

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t floodRequested = 0;

void OnStop(int) { stopRequested = 1; }
void OnFlood(int) { floodRequested = 1; }

// Signals are blocked except inside ppoll, so they can only end a wait.
sigset_t InstallSignals()
{
    struct sigaction stop {
    }, flood{};
    stop.sa_handler = OnStop;
    flood.sa_handler = OnFlood;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGHUP, &stop, nullptr);
    sigaction(SIGUSR1, &flood, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked, old;
    sigemptyset(&blocked);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        sigaddset(&blocked, s);
    sigprocmask(SIG_BLOCK, &blocked, &old);
    return old;
}

// A character's time on the line, and the silence that ends a frame, as the tool times them.
Clock::duration CharTime(int baud) { return std::chrono::microseconds(framing::LineUs(1, baud)); }
Clock::duration FrameGap(int baud) { return std::chrono::microseconds(framing::FrameGapUs(baud)); }

class Simulator {
public:
    explicit Simulator(const Options& o) : o_(o), detector_(FrameGap(o.baud)), log_(o.log), rng_(o.seed)
    {
        // Each sensor of a bus drifts on its own.
        for (std::size_t i = 0; i < o.addresses.size(); ++i) {
            Sensor sensor;
            sensor.address = o.addresses[i];
            sensors_.push_back(sensor);
            drifts_.emplace_back(o.seed + static_cast<unsigned>(i), 400);
            const auto delay = o.answerDelayMs.find(sensor.address);
            delays_.push_back(
                std::chrono::milliseconds(delay == o.answerDelayMs.end() ? o.turnaroundMs : delay->second));
        }
        if (o.lineTiming)
            pacing_.byteTime = CharTime(o.baud);
        pacing_.pieceBytes = o.splitBytes;
        pacing_.gap = std::chrono::milliseconds(o.splitGapMs);
        floodPending_ = o.floodAtStart;
    }

    bool LogOk() const { return log_.ok(); }

    int Run(int master, const sigset_t& waitMask)
    {
        master_ = master;
        auto nextStray = Clock::now() + std::chrono::milliseconds(o_.strayIntervalMs);
        auto nextDrift = Clock::now();
        while (!stopRequested) {
            auto now = Clock::now();
            Attach(NobodyAttached(master), master);
            if (floodRequested) {
                floodRequested = 0;
                floodPending_ = true;
            }
            if (floodPending_ && attached_) {
                floodPending_ = false;
                Flood(now);
            }
            if (o_.drift && now >= nextDrift) {
                for (std::size_t i = 0; i < sensors_.size(); ++i)
                    sensors_[i].registers[0] = drifts_[i].Next();
                nextDrift = now + 1s;
            }
            if (!o_.stray.empty() && now >= nextStray) {
                if (attached_ && tx_.Idle() && !detector_.Deadline())
                    tx_.Send(o_.stray, now, pacing_, [this] { log_.Bytes("stray", o_.stray); });
                nextStray = now + std::chrono::milliseconds(o_.strayIntervalMs);
            }

            // Wait for input, room to write, the next deadline or a signal.
            auto wake = now + 1s;
            if (!o_.stray.empty())
                wake = std::min(wake, nextStray);
            if (o_.drift)
                wake = std::min(wake, nextDrift);
            for (auto d : {detector_.Deadline(), tx_.Deadline()})
                if (d)
                    wake = std::min(wake, *d);
            if (!attached_)
                wake = std::min(wake, now + 2ms);  // recheck soon: a program opening the port sends at once
            pollfd p{master, static_cast<short>(POLLIN | (tx_.HasDue(now) ? POLLOUT : 0)), 0};
            const auto wait = std::max(Clock::duration::zero(), wake - now);
            const timespec ts{static_cast<time_t>(wait / 1s), static_cast<long>((wait % 1s) / 1ns)};
            const int ready = ::ppoll(&p, attached_ ? 1 : 0, &ts, &waitMask);
            if (ready < 0 && errno != EINTR)
                return 1;

            now = Clock::now();
            if (ready > 0 && (p.revents & POLLIN))
                Receive(master, now);
            if (auto chunk = detector_.Poll(now))
                Handle(*chunk, now);
            if (attached_)
                tx_.WriteDue(master, now);
            else
                tx_.Clear();  // a reply to a frame that ended after the port closed
        }
        return 0;
    }

private:
    // A port that nobody holds open has nobody listening: what was on its way is lost.
    void Attach(bool nobody, int master)
    {
        if (nobody && attached_) {
            tx_.Clear();
            tcflush(master, TCOFLUSH);  // drops what the closed port never read
        }
        attached_ = !nobody;
    }

    void Receive(int master, Clock::time_point now)
    {
        std::uint8_t buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i)
            if (auto chunk = detector_.Feed(buffer[i], now))
                Handle(*chunk, now);
    }

    void Handle(const FrameDetector::Chunk& chunk, Clock::time_point now)
    {
        if (!chunk.goodCrc) {
            log_.Bytes("drop", chunk.bytes, chunk.total);
            return;
        }
        log_.Bytes("rx", chunk.bytes);
        std::vector<std::size_t> hearing;
        for (std::size_t i = 0; i < sensors_.size(); ++i)
            if (sensors_[i].Hears(chunk.bytes[0]))
                hearing.push_back(i);
        if (hearing.empty())
            return;
        ++requests_;
        if (EveryNth(o_.noReplyEvery, requests_))
            return;
        const std::uint8_t own = sensors_[hearing.front()].address;  // before an address change the request makes
        // One request, one fate: every sensor that hears it fails it alike.
        const bool failed = EveryNth(o_.exceptionEvery, requests_);
        // The replies by when they start: those that start together clash.
        std::map<Clock::duration, std::vector<Bytes>> replies;
        for (std::size_t i : hearing) {
            std::optional<Bytes> reply;
            if (failed) {
                // The device failed the request: nothing is carried out, and a broadcast still gets no reply.
                if (chunk.bytes[0] != Sensor::kBroadcast)
                    reply = ExceptionReply(ReplyAddress(sensors_[i], chunk.bytes), chunk.bytes[1],
                                           static_cast<Exception>(o_.exceptionCode));
            } else {
                reply = Answer(sensors_[i], chunk.bytes);
            }
            if (reply)
                replies[delays_[i]].push_back(std::move(*reply));
        }
        if (replies.empty())
            return;
        Bytes trailing(static_cast<std::size_t>(o_.trailing));
        for (auto& b : trailing)
            b = static_cast<std::uint8_t>(rng_());
        // Each sensor sends its own reply, faults and all; the line carries their overlap.
        const ReplyFaults faults = FaultsFor(o_, requests_, own);
        for (auto& [delay, together] : replies) {
            for (Bytes& reply : together)
                reply = Spoil(std::move(reply), faults, trailing);
            Transmit(Overlap(together), now + delay);
        }
    }

    // A reply that is due while another is still going out follows it.
    void Transmit(Bytes sent, Clock::time_point start)
    {
        Transmitter::Pacing pacing = pacing_;
        // The port reads at its own speed: at another one the bits make other bytes.
        if (const std::optional<int> portBaud = LineBaud(master_); portBaud && *portBaud != o_.baud) {
            sent = AsReadAt(sent, o_.baud, *portBaud);
            if (o_.lineTiming)
                pacing.byteTime = CharTime(*portBaud);
        }
        tx_.Send(sent, start, pacing, [this, sent] { log_.Bytes("tx", sent); });
    }

    // Not paced: a flood is about volume, not timing.
    void Flood(Clock::time_point now)
    {
        Bytes noise(static_cast<std::size_t>(o_.floodBytes));
        for (auto& b : noise)
            b = static_cast<std::uint8_t>(rng_());
        const long count = o_.floodBytes;
        tx_.Send(noise, now, {}, [this, count] { log_.Count("flood", count); });
    }

    const Options o_;
    std::vector<Sensor> sensors_;
    std::vector<Drift> drifts_;
    std::vector<Clock::duration> delays_;  // each sensor's wait before its replies
    FrameDetector detector_;
    Transmitter tx_;
    Transmitter::Pacing pacing_;
    FrameLog log_;
    std::minstd_rand rng_;
    long requests_ = 0;
    int master_ = -1;
    bool attached_ = false;
    bool floodPending_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    const ParseResult parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "co2sim: %s\n%s", parsed.error.c_str(), kUsage);
        return 2;
    }
    const Options& o = *parsed.options;
    const sigset_t waitMask = InstallSignals();
    Simulator sim(o);
    if (!sim.LogOk()) {
        std::fprintf(stderr, "co2sim: cannot write the log %s\n", o.log.c_str());
        return 1;
    }
    const Pty pty = OpenPty(o.baud);
    if (pty.master < 0) {
        std::fprintf(stderr, "co2sim: %s\n", pty.error.c_str());
        return 1;
    }
    if (!o.link.empty()) {
        ::unlink(o.link.c_str());  // a link left by a sim that was killed
        if (::symlink(pty.slavePath.c_str(), o.link.c_str()) != 0) {
            std::fprintf(stderr, "co2sim: cannot link %s\n", o.link.c_str());
            return 1;
        }
    }
    std::printf("%s\n", pty.slavePath.c_str());
    std::fflush(stdout);

    const int rc = sim.Run(pty.master, waitMask);
    if (!o.link.empty())
        ::unlink(o.link.c_str());
    ::close(pty.master);
    return rc;
}
