#pragma once
#include "modbus.h"
#include "options.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace co2sim {

// What happens to one reply on its way out, decided per request.
struct ReplyFaults {
    bool wrongCount = false;                  // read data replies: byte count one more than the data
    bool otherFunction = false;               // function byte XOR 0x01
    std::optional<std::uint8_t> otherDevice;  // byte 0 replaced by this address
    bool badCrc = false;                      // last byte XOR 0xFF, after everything above
    std::optional<std::size_t> cutAfter;      // only the first N bytes of the reply, nothing after
    Bytes noiseBefore;                        // sent right before the reply, in the same burst
};

// True for every nth of the counted requests (`request` counts from 1); n = 0: never.
bool EveryNth(int n, long request);

// Another device for --other-device-every: the own address + 1, back to 1 above 247.
std::uint8_t NeighbourAddress(std::uint8_t own);

// The faults that the options put on the reply to request number `request`;
// `own` is the sensor's address when the request arrived.
ReplyFaults FaultsFor(const Options& o, long request, std::uint8_t own);

// The bytes that go on the line for `reply` (with its CRC): the faults
// applied, the CRC recomputed over changed bytes unless it is to be bad, then
// `trailing` unless the reply was cut.
Bytes Spoil(Bytes reply, const ReplyFaults& faults, const Bytes& trailing);

}  // namespace co2sim
