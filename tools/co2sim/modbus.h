#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace co2sim {

using Bytes = std::vector<std::uint8_t>;

// CRC-16/MODBUS of the whole of `bytes`, appended low byte first.
void AppendCrc(Bytes& bytes);
bool HasGoodCrc(std::span<const std::uint8_t> frame);  // at least 4 bytes, last two the CRC of the rest

// Standard Modbus exception codes.
enum class Exception : std::uint8_t {
    IllegalFunction = 0x01,
    IllegalDataAddress = 0x02,
    IllegalDataValue = 0x03,
    DeviceFailure = 0x04,
};

Bytes ExceptionReply(std::uint8_t address, std::uint8_t function, Exception code);

}  // namespace co2sim
