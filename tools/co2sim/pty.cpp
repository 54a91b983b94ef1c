#include "pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace co2sim {

Pty OpenPty()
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
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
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

}  // namespace co2sim
