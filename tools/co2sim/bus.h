#pragma once
#include "modbus.h"

#include <vector>

namespace co2sim {

// What the master hears when several sensors answer one request at once
// (a read at the configuration address 250). Replies that are the same bit
// for bit (the echo of a write at 250) drive the line alike and arrive as
// that frame. Otherwise the drivers fight: a bit is high only where every
// driver sends high (the wired AND of the bytes, the longer reply's tail
// alone), and the result is never a frame with a good CRC, since no
// receiver could have taken the clash for one device's reply.
Bytes Overlap(const std::vector<Bytes>& replies);

}  // namespace co2sim
