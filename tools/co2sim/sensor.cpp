/*
 * Turns a Modbus request frame into reply bytes and applies single-register writes to the sensor
 * passed in. Answer picks the path by function code: a read is range-checked before ReadReply
 * touches the registers, a write goes through Write, and a failure of either ends as an exception
 * reply. Answer reads the first two bytes before any size check, so its caller must pass at least
 * those.
 */
#include "sensor.h"

namespace co2sim {
namespace {

std::uint16_t Word(std::span<const std::uint8_t> frame, std::size_t at)
{
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

std::optional<Exception> ReadCheck(std::uint16_t first, std::uint16_t count)
{
    if (count == 0 || count > Sensor::kMaxReadCount)
        return Exception::IllegalDataValue;
    // The sum is an int, so first 0xFFFF with count 1 gives 65536 instead of wrapping to 0. First
    // 6 with count 2 just fits; count 3 is refused.
    if (first + count > Sensor::kRegisters)
        return Exception::IllegalDataAddress;
    return std::nullopt;
}

Bytes ReadReply(const Sensor& sensor, std::uint8_t address, std::uint16_t first, std::uint16_t count)
{
    Bytes reply{address, 3, static_cast<std::uint8_t>(2 * count)};
    for (std::uint16_t r = first; r < first + count; ++r) {
        reply.push_back(static_cast<std::uint8_t>(sensor.registers[r] >> 8));
        reply.push_back(static_cast<std::uint8_t>(sensor.registers[r] & 0xFF));
    }
    AppendCrc(reply);
    return reply;
}

// Carries out a single-register write, or says why not.
std::optional<Exception> Write(Sensor& sensor, std::uint16_t reg, std::uint16_t value)
{
    if (reg == Sensor::kAddressRegister) {
        if (value < 1 || value > Sensor::kHighestAddress)
            return Exception::IllegalDataValue;
        sensor.address = static_cast<std::uint8_t>(value);
        return std::nullopt;
    }
    // 0x0A06 gives offset 6, parameter 3, register 5. Odd offsets and those from 12 up are
    // refused, which keeps the index within 2 to 7.
    const int offset = reg - Sensor::kParameterBase;
    if (offset < 0 || offset % 2 != 0 || offset / 2 >= Sensor::kParameters)
        return Exception::IllegalDataAddress;
    sensor.registers[static_cast<std::size_t>(offset / 2 + 2)] = value;
    return std::nullopt;
}

}  // namespace

bool IsCompleteRequest(std::span<const std::uint8_t> bytes)
{
    return bytes.size() == 8 && (bytes[1] == 3 || bytes[1] == 6) && HasGoodCrc(bytes);
}

std::uint8_t ReplyAddress(const Sensor& sensor, std::span<const std::uint8_t> frame)
{
    return frame[0] == Sensor::kConfigAddress && frame[1] == 3 ? sensor.address : frame[0];
}

std::optional<Bytes> Answer(Sensor& sensor, std::span<const std::uint8_t> frame)
{
    const std::uint8_t function = frame[1];
    const bool broadcast = frame[0] == Sensor::kBroadcast;
    const bool known = function == 3 || function == 6;
    if (known && frame.size() != 8)
        return std::nullopt;  // not a request of that function: a device cannot parse it

    std::optional<Exception> failure;
    if (function == 3 && !broadcast) {
        failure = ReadCheck(Word(frame, 2), Word(frame, 4));
        if (!failure)
            return ReadReply(sensor, ReplyAddress(sensor, frame), Word(frame, 2), Word(frame, 4));
    } else if (function == 6) {
        // Reply address is fixed before an address change takes effect: the echo is the request.
        failure = Write(sensor, Word(frame, 2), Word(frame, 4));
        if (!failure && !broadcast)
            return Bytes(frame.begin(), frame.end());
    } else {
        // A broadcast read lands here too, but the broadcast test below drops its exception.
        failure = Exception::IllegalFunction;
    }
    if (broadcast)
        return std::nullopt;
    // failure is set here: successful reads and addressed writes have returned above, and
    // broadcasts just before.
    return ExceptionReply(ReplyAddress(sensor, frame), function, *failure);
}

}  // namespace co2sim
