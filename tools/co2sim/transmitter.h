#pragma once
#include "frame_detector.h"

#include <deque>
#include <functional>

namespace co2sim {

// Bytes waiting to go out on the pseudo-terminal master, each piece not
// before its time. A piece that the terminal cannot take yet waits for room.
class Transmitter {
public:
    struct Pacing {
        Clock::duration byteTime{};  // zero: as fast as the terminal takes them
        int pieceBytes = 0;          // 0: no split
        Clock::duration gap{};
    };

    // Queues `bytes` to start at `start` (or after what is queued). `done`
    // runs once the last byte has been written.
    void Send(const Bytes& bytes, Clock::time_point start, const Pacing& pacing, std::function<void()> done = {});
    // Writes what is due; false when the terminal reported an error.
    bool WriteDue(int fd, Clock::time_point now);
    bool Idle() const { return pieces_.empty(); }
    bool HasDue(Clock::time_point now) const { return !pieces_.empty() && pieces_.front().due <= now; }
    std::optional<Clock::time_point> Deadline() const;
    void Clear() { pieces_.clear(); }

private:
    struct Piece {
        Clock::time_point due;
        Bytes bytes;
        std::size_t written = 0;
        std::function<void()> done;
    };
    std::deque<Piece> pieces_;
    Clock::time_point end_{};  // when the last queued byte is due to be done
};

}  // namespace co2sim
