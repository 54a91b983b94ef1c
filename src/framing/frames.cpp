/*
 * Builds the eight-byte requests: each builder lays out only the six leading bytes and leaves the
 * CRC to Sealed.
 */
#include "framing/frames.h"

#include "framing/crc16.h"

namespace framing {

Frame Sealed(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5)
{
    Frame frame{b0, b1, b2, b3, b4, b5, 0, 0};
    const Crc crc = Crc16(std::span(frame).first(6));
    frame[6] = crc.HiByte;
    frame[7] = crc.LoByte;
    return frame;
}

Frame RegisterReadFrame(std::uint8_t station, std::uint8_t function, std::uint8_t firstRegister, std::uint8_t count)
{
    return Sealed(station, function, 0, firstRegister, 0, count);
}

Frame ParameterWriteFrame(int row, std::uint16_t value)
{
    // Rows are two registers apart: row 3 with value 400 (0x0190) gives 06 0A 06 01 90 after the
    // address.
    return Sealed(kConfigAddress, 6, kParameterRegisterHi, static_cast<std::uint8_t>(2 * row),
                  static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF));
}

Frame AddressChangeFrame(std::uint8_t presentAddress, std::uint8_t newAddress)
{
    // Goes to the address the device has now; the new one travels as the low data byte.
    return Sealed(presentAddress, 6, kAddressRegisterHi, 0, 0, newAddress);
}

Frame AddressReadFrame() { return Sealed(kConfigAddress, 3, 0, 0, 0, 1); }

QByteArray FrameBytes(const Frame& frame)
{
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

}  // namespace framing
