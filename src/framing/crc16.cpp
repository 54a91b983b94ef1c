/*
 * Computes the reflected CRC-16 one bit at a time, without a table, and checks a received frame by
 * recomputing it.
 */
#include "framing/crc16.h"

namespace framing {

Crc Crc16(std::span<const std::uint8_t> cmdstring)
{
    std::uint16_t acc = 0xFFFF;
    for (const std::uint8_t byte : cmdstring) {
        acc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            const bool lsb = acc & 1u;
            acc >>= 1;
            if (lsb)
                acc ^= 0xA001;
        }
    }
    return {static_cast<std::uint8_t>(acc & 0xFF), static_cast<std::uint8_t>(acc >> 8)};
}

bool CrcMatches(std::span<const std::uint8_t> frame)
{
    // At least one byte must precede the CRC pair; this also keeps size() - 2 from wrapping
    // around.
    if (frame.size() < 3)
        return false;
    const Crc crc = Crc16(frame.first(frame.size() - 2));
    return frame[frame.size() - 2] == crc.HiByte && frame[frame.size() - 1] == crc.LoByte;
}

}  // namespace framing
