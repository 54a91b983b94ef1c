#pragma once
#include "modbus.h"

#include <chrono>
#include <cstddef>
#include <optional>

namespace co2sim {

using Clock = std::chrono::steady_clock;

// Splits the incoming byte stream into frames the way an RTU device does: a
// frame ends at a silence of 3.5 characters, or as soon as its bytes form a
// complete function 3/6 request. Whatever a silence ends that is not a frame
// with a good CRC is garbage and is discarded whole.
class FrameDetector {
public:
    struct Chunk {
        Bytes bytes;            // at most kMaxFrame bytes kept
        std::size_t total = 0;  // bytes that belonged to it, kept or not
        bool goodCrc = false;
    };

    static constexpr std::size_t kMaxFrame = 256;  // Modbus RTU's largest frame

    explicit FrameDetector(Clock::duration silence) : silence_(silence) {}

    // Feeds one received byte; returns a frame that it completed.
    std::optional<Chunk> Feed(std::uint8_t byte, Clock::time_point now);
    // Ends the chunk in progress once the line has been silent long enough.
    std::optional<Chunk> Poll(Clock::time_point now);
    // When Poll() next has something to do, if anything is pending.
    std::optional<Clock::time_point> Deadline() const;

private:
    std::optional<Chunk> Take();

    Clock::duration silence_;
    Chunk pending_;
    Clock::time_point last_{};
};

}  // namespace co2sim
