#include "uart_mismatch.h"

#include "framing/line_timing.h"

#include <cstdint>

namespace co2sim {

namespace {

using framing::kBitsPerCharacter;

// The line's level during bit `index` of the sent stream; high before and after.
bool Level(const Bytes& sent, long long index)
{
    if (index < 0 || index >= static_cast<long long>(sent.size()) * kBitsPerCharacter)
        return true;
    const int bit = static_cast<int>(index % kBitsPerCharacter);
    if (bit == 0)
        return false;  // start bit
    if (bit == kBitsPerCharacter - 1)
        return true;  // stop bit
    return (sent[static_cast<std::size_t>(index / kBitsPerCharacter)] >> (bit - 1)) & 1;
}

}  // namespace

Bytes AsReadAt(const Bytes& sent, int sentBaud, int readBaud)
{
    // Time in units of 1 / (sentBaud * readBaud) s: a sent bit lasts readBaud
    // units, a received one sentBaud units, so every instant below is whole.
    const long long sentBit = readBaud;
    const long long readBit = sentBaud;
    const long long end = static_cast<long long>(sent.size()) * kBitsPerCharacter * sentBit;
    const auto levelAt = [&](long long t) { return Level(sent, t / sentBit); };

    Bytes heard;
    long long searchFrom = 0;
    while (searchFrom < end) {
        // Falling edges lie on the sent stream's bit boundaries.
        long long edge = (searchFrom + sentBit - 1) / sentBit * sentBit;
        while (edge < end && !(levelAt(edge - 1) && !levelAt(edge)))
            edge += sentBit;
        if (edge >= end)
            break;
        if (levelAt(edge + readBit / 2)) {  // a glitch, not a start bit
            searchFrom = edge + 1;
            continue;
        }
        std::uint8_t byte = 0;
        for (int i = 0; i < 8; ++i)
            if (levelAt(edge + readBit * (2 * i + 3) / 2))
                byte |= static_cast<std::uint8_t>(1 << i);
        heard.push_back(byte);
        searchFrom = edge + readBit * (2 * (kBitsPerCharacter - 1) + 1) / 2;  // the stop bit's middle
    }
    return heard;
}

}  // namespace co2sim
