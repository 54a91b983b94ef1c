#include "serial/line_driver.h"

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#endif

#ifdef Q_OS_UNIX

int ReadMinimum(qintptr handle)
{
    termios t{};
    if (tcgetattr(int(handle), &t) != 0 || t.c_cc[VTIME] != 0)
        return -1;
    return t.c_cc[VMIN];
}

bool SetReadMinimum(qintptr handle, int count)
{
    termios t{};
    if (count < 0 || count > 255 || tcgetattr(int(handle), &t) != 0)
        return false;
    t.c_cc[VMIN] = cc_t(count);
    t.c_cc[VTIME] = 0;
    return tcsetattr(int(handle), TCSANOW, &t) == 0;
}

qsizetype DriverInputCount(qintptr handle)
{
    int count = 0;
    if (ioctl(int(handle), FIONREAD, &count) != 0)
        return 0;
    return count;
}

#else

int ReadMinimum(qintptr) { return -1; }
bool SetReadMinimum(qintptr, int) { return false; }
qsizetype DriverInputCount(qintptr) { return 0; }

#endif
