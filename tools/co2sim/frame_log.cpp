/*
 * Writes the log lines: Start prints time and kind, then Bytes or Count adds the rest, ends the
 * line and flushes.
 */
#include "frame_log.h"

#include <ctime>

namespace co2sim {

FrameLog::FrameLog(const std::string& path) : path_(path)
{
    // An empty path leaves file_ null, which turns Bytes and Count into no-ops.
    if (!path.empty())
        file_ = std::fopen(path.c_str(), "w");
}

FrameLog::~FrameLog()
{
    if (file_)
        std::fclose(file_);
}

void FrameLog::Start(const char* kind)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 345678901 ns print as 12345.678. Needs an open file, which the callers check first.
    std::fprintf(file_, "%lld.%03ld %s", static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                 (now.tv_nsec / 1000) % 1000, kind);
}

void FrameLog::Bytes(const char* kind, std::span<const std::uint8_t> bytes, std::size_t total)
{
    if (!file_)
        return;
    Start(kind);
    for (std::uint8_t b : bytes)
        std::fprintf(file_, " %02X", b);
    if (total > bytes.size())
        std::fprintf(file_, " +%zu", total - bytes.size());  // bytes that were not kept
    std::fputc('\n', file_);
    std::fflush(file_);
}

void FrameLog::Count(const char* kind, long count)
{
    if (!file_)
        return;
    Start(kind);
    std::fprintf(file_, " %ld\n", count);
    std::fflush(file_);
}

}  // namespace co2sim
