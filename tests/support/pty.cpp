#include "support/pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Short poll slices, so the event loop runs between them.
constexpr int kSliceMs = 5;

void PumpEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
}  // namespace

Pty::Pty()
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0)
        return;
    char name[128];
    // Close-on-exec: a child process holding the master would keep the line alive.
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(fd, F_SETFL, O_NONBLOCK) != 0 || ::grantpt(fd) != 0
        || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
        if (slave >= 0)
            ::close(slave);
        ::close(fd);
        return;
    }
    // Raw from the start: no echo or line editing while no port has it open.
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    master_ = fd;
    slave_ = slave;
    slavePath_ = QString::fromLocal8Bit(name);
}

Pty::~Pty()
{
    closeMaster();
    if (slave_ >= 0)
        ::close(slave_);
}

void Pty::closeMaster()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

bool Pty::write(const QByteArray& bytes, int timeoutMs)
{
    qsizetype done = 0;
    QDeadlineTimer deadline(timeoutMs);
    while (done < bytes.size() && master_ >= 0) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            deadline.setRemainingTime(timeoutMs);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, kSliceMs);
        PumpEvents();
    }
    return done == bytes.size();
}

QByteArray Pty::read(qsizetype count, int timeoutMs)
{
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (got.size() < count && master_ >= 0 && !deadline.hasExpired()) {
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, n);
            continue;
        }
        // EIO: nobody holds the slave open right now; wait, it may come back.
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO)
            break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, kSliceMs) > 0 && (p.revents & POLLHUP))
            ::usleep(kSliceMs * 1000);  // a hung-up master polls ready at once
        PumpEvents();
    }
    return got;
}
