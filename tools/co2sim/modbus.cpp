/*
 * Appends and checks frame CRCs and builds exception replies.
 */
#include "modbus.h"

#include "framing/crc16.h"

namespace co2sim {

void AppendCrc(Bytes& bytes)
{
    const framing::Crc crc = framing::Crc16(bytes);
    bytes.push_back(crc.HiByte);  // bits 0-7 go first on the line
    bytes.push_back(crc.LoByte);
}

// The size is tested first, so CrcMatches gets no shorter frame.
bool HasGoodCrc(std::span<const std::uint8_t> frame) { return frame.size() >= 4 && framing::CrcMatches(frame); }

Bytes ExceptionReply(std::uint8_t address, std::uint8_t function, Exception code)
{
    // The top bit marks an exception: function 0x03 becomes 0x83.
    Bytes reply{address, static_cast<std::uint8_t>(function | 0x80), static_cast<std::uint8_t>(code)};
    AppendCrc(reply);
    return reply;
}

}  // namespace co2sim
