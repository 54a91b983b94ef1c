#pragma once
#include "modbus.h"

#include <array>
#include <cstdint>
#include <optional>

namespace co2sim {

// The sensor's registers and address, and its answer to one request frame.
// Holding registers 0-7: CO2 ppm, DA output, scaling x10000, offset (two's
// complement), range maximum, alarm upper limit, DA maximum, DA minimum.
// Parameter k (0-5) is written at 0x0A00 + 2k and lands in register k + 2;
// the device address is written at 0x0B00.
struct Sensor {
    static constexpr std::uint8_t kConfigAddress = 250;  // answered whatever the own address
    static constexpr std::uint8_t kBroadcast = 0;        // writes are carried out, never answered
    static constexpr std::uint8_t kHighestAddress = 250;
    static constexpr int kRegisters = 8;
    static constexpr int kMaxReadCount = 125;  // Modbus limit for function 3
    static constexpr std::uint16_t kParameterBase = 0x0A00;
    static constexpr int kParameters = 6;
    static constexpr std::uint16_t kAddressRegister = 0x0B00;

    std::uint8_t address = 1;
    std::array<std::uint16_t, kRegisters> registers{400, 0, 10000, 0xFF9C, 2000, 1000, 0, 0};

    bool Hears(std::uint8_t station) const
    {
        return station == address || station == kConfigAddress || station == kBroadcast;
    }
};

// Function 3/6 requests are exactly 8 bytes; with a good CRC they are complete.
bool IsCompleteRequest(std::span<const std::uint8_t> bytes);

// The reply to a frame with a good CRC that the sensor hears, or nothing
// (broadcast, or a frame it cannot parse). Carries out writes on `sensor`.
std::optional<Bytes> Answer(Sensor& sensor, std::span<const std::uint8_t> frame);

// Address that a reply to `frame` carries: reads at 250 report the own
// address; everything else echoes the address the request named.
std::uint8_t ReplyAddress(const Sensor& sensor, std::span<const std::uint8_t> frame);

}  // namespace co2sim
