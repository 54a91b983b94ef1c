#pragma once
#include <string>

namespace co2sim {

// The master side of a fresh pseudo-terminal whose slave is in raw mode
// (no echo, no line editing, no character translation), non-blocking.
struct Pty {
    int master = -1;
    std::string slavePath;
    std::string error;
};

Pty OpenPty();

// True while no program has the slave open (the master then reports POLLHUP).
bool NobodyAttached(int master);

}  // namespace co2sim
