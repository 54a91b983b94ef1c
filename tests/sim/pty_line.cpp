/*
 * Opens a terminal device raw and moves bytes over it. The descriptor never blocks, so read() and
 * hungUp() wait in poll() against a deadline, while readAvailable() takes what is there and
 * returns. The constructor opens the descriptor and the destructor closes it.
 */
#include "pty_line.h"

#include <QDeadlineTimer>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyLine::PtyLine(const QString& path, int baud)
{
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    if (fd_ >= 0 && tcgetattr(fd_, &t) == 0) {
        cfmakeraw(&t);
        cfsetspeed(&t, baud == 19200 ? B19200 : B9600);
        tcsetattr(fd_, TCSANOW, &t);
    }
}

PtyLine::~PtyLine()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool PtyLine::write(const QByteArray& bytes)
{
    return ::write(fd_, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

QByteArray PtyLine::read(int count, int timeoutMs)
{
    QByteArray got;
    const QDeadlineTimer deadline(timeoutMs);
    while (got.size() < count && !deadline.hasExpired()) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0 || !(p.revents & POLLIN))
            continue;
        char buffer[65536];
        // Asks for no more than is missing, so surplus bytes stay queued and a later read() can
        // find them.
        const ssize_t n = ::read(fd_, buffer, size_t(qMin<qsizetype>(sizeof buffer, count - got.size())));
        if (n > 0)
            got.append(buffer, n);
    }
    return got;
}

QByteArray PtyLine::readAvailable()
{
    QByteArray got;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
        got.append(buffer, n);
    return got;
}

bool PtyLine::hungUp(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) > 0) {
            if (p.revents & (POLLHUP | POLLERR))
                return true;
            // Pending input has to be drained, or poll() would return at once on it and the loop
            // would spin until the deadline.
            readAvailable();
        }
    }
    return false;
}
