#include "framing/crc16.h"

namespace framing {

Crc Crc16(std::span<const std::uint8_t> cmdstring, int j)
{
    std::uint16_t acc = 0xFFFF;
    for (int i = 0; i <= j && i < static_cast<int>(cmdstring.size()); ++i) {
        acc ^= cmdstring[static_cast<std::size_t>(i)];
        for (int bit = 0; bit < 8; ++bit) {
            const bool lsb = acc & 1u;
            acc >>= 1;
            if (lsb)
                acc ^= 0xA001;
        }
    }
    return {static_cast<std::uint8_t>(acc & 0xFF), static_cast<std::uint8_t>(acc >> 8)};
}

}  // namespace framing
