#pragma once
#include "modbus.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace co2sim {

struct Options {
    std::vector<std::uint8_t> addresses{1};  // one sensor at each, all on the same line
    int baud = 9600;
    bool lineTiming = false;  // pace reply bytes at the baud rate's byte time
    int turnaroundMs = 0;     // wait before a reply starts
    std::map<std::uint8_t, int> answerDelayMs;  // instead of turnaroundMs, for the sensor at that address
    int splitBytes = 0;       // 0: a reply goes out in one piece
    int splitGapMs = 0;
    int badCrcEvery = 0;  // 0: never
    int noReplyEvery = 0;
    int exceptionEvery = 0;
    int exceptionCode = 4;  // server device failure
    int otherDeviceEvery = 0;
    int otherFunctionEvery = 0;
    int wrongCountEvery = 0;  // read replies only
    int cutAfter = 0;         // 0: replies go out whole
    int cutEvery = 1;
    Bytes noiseBefore;  // sent right before a reply, every noiseEvery
    int noiseEvery = 1;
    Bytes stray;  // sent while idle, every strayIntervalMs
    int strayIntervalMs = 1000;
    int trailing = 0;           // random bytes after each reply
    long floodBytes = 1 << 20;  // on SIGUSR1, or at start with floodAtStart
    bool floodAtStart = false;
    bool drift = false;
    unsigned seed = 1;
    std::string link;
    std::string log;
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;  // empty with options, or for --help (then `usage` is printed)
    bool help = false;
};

ParseResult ParseOptions(const std::vector<std::string>& args);
extern const char* const kUsage;

}  // namespace co2sim
