#pragma once
#include <cstdint>
#include <span>

namespace framing {

// CRC-16/MODBUS of a frame, split the way the frame carries it: HiByte holds
// bits 0-7 (sent first, frame byte 6), LoByte bits 8-15 (frame byte 7).
struct Crc {
    std::uint8_t HiByte = 0;
    std::uint8_t LoByte = 0;
    bool operator==(const Crc&) const = default;
};

// Bit by bit over every byte of cmdstring; a request frame passes its bytes 0-5.
Crc Crc16(std::span<const std::uint8_t> cmdstring);

// Whether the last two of the bytes are the CRC of the ones before them.
bool CrcMatches(std::span<const std::uint8_t> frame);

}  // namespace framing
