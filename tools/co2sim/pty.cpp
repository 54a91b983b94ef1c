#include "pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace co2sim {

namespace {

struct SpeedRow {
    speed_t speed;
    int baud;
};

constexpr SpeedRow kSpeeds[] = {
    {B1200, 1200},   {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
    {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
};

speed_t SpeedOf(int baud)
{
    for (const SpeedRow& row : kSpeeds)
        if (row.baud == baud)
            return row.speed;
    return B9600;
}

}  // namespace

Pty OpenPty(int baud)
{
    Pty pty;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        pty.error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return pty;
    }
    const char* name = ptsname(master);
    // The slave keeps its settings while the master is open, so raw mode set
    // once here holds for every program that opens it later.
    const int slave = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
    termios t{};
    if (slave < 0 || tcgetattr(slave, &t) != 0) {
        pty.error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
        ::close(master);
        return pty;
    }
    cfmakeraw(&t);
    cfsetispeed(&t, SpeedOf(baud));
    cfsetospeed(&t, SpeedOf(baud));
    tcsetattr(slave, TCSANOW, &t);
    ::close(slave);
    // From here until a program opens the slave, the master reports a hang-up.
    pty.master = master;
    pty.slavePath = name;
    return pty;
}

bool NobodyAttached(int master)
{
    pollfd p{master, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
}

std::optional<int> LineBaud(int master)
{
    termios t{};
    if (tcgetattr(master, &t) != 0)
        return std::nullopt;
    const speed_t speed = cfgetospeed(&t);
    for (const SpeedRow& row : kSpeeds)
        if (row.speed == speed)
            return row.baud;
    return std::nullopt;
}

}  // namespace co2sim
