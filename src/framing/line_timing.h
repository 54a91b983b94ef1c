#pragma once
#include <cstdint>

// The serial line's timing at 8N1, in one place for the tool's receiver, the
// finder's pace and the simulated sensor. Times in microseconds unless named
// otherwise; durations are rounded up, so that a wait is never short.
namespace framing {

// A character on the line: start bit, eight data bits, stop bit.
inline constexpr int kBitsPerCharacter = 10;
// A frame ends after 3.5 characters of silence...
inline constexpr int kFrameGapHalfCharacters = 7;
// ...except above 19200 baud, where the Modbus serial line guide fixes it at
// 1.75 ms (the interrupt load of shorter gaps buys nothing on a real line).
inline constexpr std::int32_t kFixedGapAboveBaud = 19200;
inline constexpr std::int64_t kFixedFrameGapUs = 1750;

constexpr std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// How long `characters` take on the line at `baud`; 0 for a baud below 1.
constexpr std::int64_t LineUs(std::int64_t characters, std::int32_t baud)
{
    return baud > 0 ? CeilDiv(characters * kBitsPerCharacter * 1'000'000, baud) : 0;
}

// The quiet that ends a frame.
constexpr std::int64_t FrameGapUs(std::int32_t baud)
{
    if (baud > kFixedGapAboveBaud)
        return kFixedFrameGapUs;
    return baud > 0
               ? CeilDiv(std::int64_t(kFrameGapHalfCharacters) * kBitsPerCharacter * 1'000'000, 2 * std::int64_t(baud))
               : 0;
}

// The same in whole milliseconds, rounded up, for timers that count in them.
constexpr int LineMs(int characters, std::int32_t baud) { return int(CeilDiv(LineUs(characters, baud), 1000)); }
constexpr int FrameGapMs(std::int32_t baud) { return int(CeilDiv(FrameGapUs(baud), 1000)); }

static_assert(LineUs(1, 9600) == 1042 && LineUs(21, 9600) == 21875);
static_assert(FrameGapUs(9600) == 3646 && FrameGapUs(19200) == 1823 && FrameGapUs(38400) == 1750);
static_assert(FrameGapMs(9600) == 4 && FrameGapMs(19200) == 2 && LineMs(8, 9600) == 9);

}  // namespace framing
