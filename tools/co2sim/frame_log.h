#pragma once
#include "frame_detector.h"

#include <cstdio>
#include <string>

namespace co2sim {

// "<monotonic ms> <kind> <hex bytes>", one line per event, flushed at once so
// that a test can read the file while the sim runs. Without a file, nothing.
class FrameLog {
public:
    explicit FrameLog(const std::string& path);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    bool ok() const { return path_.empty() || file_ != nullptr; }
    void Bytes(const char* kind, std::span<const std::uint8_t> bytes, std::size_t total);
    void Bytes(const char* kind, std::span<const std::uint8_t> bytes) { Bytes(kind, bytes, bytes.size()); }
    void Count(const char* kind, long count);

private:
    void Start(const char* kind);

    std::string path_;
    std::FILE* file_ = nullptr;
};

}  // namespace co2sim
