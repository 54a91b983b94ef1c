/*
 * Cuts received bytes into chunks: Feed adds a byte and may complete one, Poll ends one by
 * silence, and both finish through Take, which judges the CRC.
 */
#include "frame_detector.h"

#include "sensor.h"

namespace co2sim {

std::optional<FrameDetector::Chunk> FrameDetector::Feed(std::uint8_t byte, Clock::time_point now)
{
    std::optional<Chunk> ended;
    if (pending_.total > 0 && now - last_ >= silence_)
        ended = Take();  // the caller polls often enough that this is rare
    last_ = now;
    // Counts past the cap too: after 300 bytes total is 300 with 256 kept, and the mismatch rules
    // out a good CRC.
    ++pending_.total;
    if (pending_.bytes.size() < kMaxFrame)
        pending_.bytes.push_back(byte);
    if (!ended && pending_.total == pending_.bytes.size() && IsCompleteRequest(pending_.bytes))
        ended = Take();
    return ended;
}

std::optional<FrameDetector::Chunk> FrameDetector::Poll(Clock::time_point now)
{
    if (pending_.total == 0 || now - last_ < silence_)
        return std::nullopt;
    return Take();
}

std::optional<Clock::time_point> FrameDetector::Deadline() const
{
    if (pending_.total == 0)
        return std::nullopt;
    return last_ + silence_;
}

std::optional<FrameDetector::Chunk> FrameDetector::Take()
{
    Chunk chunk = std::move(pending_);
    // Moving leaves total as it was, so this reset is needed.
    pending_ = {};
    chunk.goodCrc = chunk.total == chunk.bytes.size() && HasGoodCrc(chunk.bytes);
    return chunk;
}

}  // namespace co2sim
