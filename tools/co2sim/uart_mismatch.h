#pragma once
#include "modbus.h"

namespace co2sim {

// The bytes that a UART set to `readBaud` takes from `sent`, sent back to
// back at `sentBaud` (8N1: a start bit, eight data bits low bit first, a stop
// bit; the idle line is high). The receiver waits for a falling edge, checks
// the start bit at its middle, then samples each data bit and the stop bit
// at the middle of its own bit times; a byte whose stop bit reads low (a
// framing error) is still delivered, as most adapters do.
Bytes AsReadAt(const Bytes& sent, int sentBaud, int readBaud);

}  // namespace co2sim
