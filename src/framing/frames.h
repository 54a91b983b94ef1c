#pragma once
#include <QByteArray>
#include <array>
#include <cstdint>

namespace framing {

// One Modbus RTU request: address, function, four data bytes (high byte first),
// then the CRC-16 of bytes 0-5, low-order byte first.
using Frame = std::array<std::uint8_t, 8>;

// The sensors answer configuration requests at this address whatever their own.
inline constexpr std::uint8_t kConfigAddress = 250;
inline constexpr std::uint8_t kParameterRegisterHi = 0x0A;  // parameter k at 0x0A00 + 2k
inline constexpr std::uint8_t kAddressRegisterHi = 0x0B;    // the device address at 0x0B00
inline constexpr int kParameterRows = 6;

// Fills bytes 6 and 7 with the CRC of bytes 0-5.
Frame Sealed(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5);

Frame RegisterReadFrame(std::uint8_t station, std::uint8_t function, std::uint8_t firstRegister, std::uint8_t count);
Frame ParameterWriteFrame(int row, std::uint16_t value);  // row 0-5
Frame AddressChangeFrame(std::uint8_t presentAddress, std::uint8_t newAddress);
Frame AddressReadFrame();

// The frame as the bytes written to the line.
QByteArray FrameBytes(const Frame& frame);

// Bytes the receive threshold waits for after each request. The two writes wait
// for six bytes although the device echoes eight: only the first six are used.
constexpr int RegisterReadReplyLength(std::uint8_t count) { return 2 * count + 5; }
inline constexpr int kParameterWriteReplyLength = 6;
inline constexpr int kAddressChangeReplyLength = 6;
inline constexpr int kAddressReadReplyLength = 7;

}  // namespace framing
