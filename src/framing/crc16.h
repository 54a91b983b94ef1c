#pragma once
#include <cstdint>
#include <span>

namespace framing {

// CRC-16/MODBUS of a frame, split the way the frame carries it: HiByte holds
// bits 0-7 (sent first, frame byte 6), LoByte bits 8-15 (frame byte 7).
struct Crc {
    std::uint8_t HiByte = 0;
    std::uint8_t LoByte = 0;
};

// Bit by bit over cmdstring[0..j] inclusive; j = 5 for every request frame.
Crc Crc16(std::span<const std::uint8_t> cmdstring, int j);

}  // namespace framing
