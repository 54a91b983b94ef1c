#pragma once
#include <optional>
#include <string>

namespace co2sim {

// The master side of a fresh pseudo-terminal whose slave is in raw mode
// (no echo, no line editing, no character translation), non-blocking.
struct Pty {
    int master = -1;
    std::string slavePath;
    std::string error;
};

// The slave starts at `baud`, so a program that leaves the speed alone is
// served at the sensor's own.
Pty OpenPty(int baud);

// The line speed set on the terminal now, by whoever opened the slave last:
// a pseudo-terminal's master and slave share one set of settings. Nothing
// for a speed that cannot be read or has no number here.
std::optional<int> LineBaud(int master);

// True while no program has the slave open (the master then reports POLLHUP).
bool NobodyAttached(int master);

}  // namespace co2sim
