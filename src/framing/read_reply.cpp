/*
 * Judges a register-read reply by the byte count it carries, without needing the request.
 */
#include "framing/read_reply.h"

#include "framing/crc16.h"

#include <cstdint>
#include <span>

namespace framing {

bool IsSoundReadReply(QByteArrayView reply)
{
    if (reply.size() < 3)
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply.data());
    const int count = bytes[2];
    // A count of 16 needs 21 bytes; checking this first keeps the reads below in bounds.
    if (reply.size() < count + 5 || (bytes[1] & 0x80) != 0)
        return false;
    const Crc crc = Crc16(std::span(bytes, static_cast<std::size_t>(count + 3)), count + 2);
    return bytes[count + 3] == crc.HiByte && bytes[count + 4] == crc.LoByte;
}

}  // namespace framing
