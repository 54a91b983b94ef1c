#include "modbus.h"

#include "framing/crc16.h"

namespace co2sim {

void AppendCrc(Bytes& bytes)
{
    const framing::Crc crc = framing::Crc16(bytes, static_cast<int>(bytes.size()) - 1);
    bytes.push_back(crc.HiByte);  // bits 0-7 go first on the line
    bytes.push_back(crc.LoByte);
}

bool HasGoodCrc(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 4)
        return false;
    const auto n = static_cast<int>(frame.size());
    const framing::Crc crc = framing::Crc16(frame, n - 3);
    return crc.HiByte == frame[frame.size() - 2] && crc.LoByte == frame[frame.size() - 1];
}

Bytes ExceptionReply(std::uint8_t address, std::uint8_t function, Exception code)
{
    Bytes reply{address, static_cast<std::uint8_t>(function | 0x80), static_cast<std::uint8_t>(code)};
    AppendCrc(reply);
    return reply;
}

}  // namespace co2sim
