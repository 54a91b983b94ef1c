#pragma once
#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// A pipe whose reader has stopped reading: full from the start, its read end
// held open and never read, so a blocking write into it waits for ever (a
// pager left open, `| sleep 600`). The write end stays blocking, as a shell
// hands it over.
class StalledPipe {
public:
    StalledPipe()
    {
        if (::pipe2(fds_, O_CLOEXEC) != 0)
            return;
        ::fcntl(fds_[1], F_SETPIPE_SZ, 4096);  // the least a pipe holds: full sooner
        ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
        const QByteArray filler(4096, 'x');
        while (::write(fds_[1], filler.constData(), size_t(filler.size())) > 0 || errno == EINTR) {
        }
        full_ = errno == EAGAIN;
        ::fcntl(fds_[1], F_SETFL, 0);
    }
    ~StalledPipe()
    {
        for (const int fd : fds_)
            if (fd >= 0)
                ::close(fd);
    }
    StalledPipe(const StalledPipe&) = delete;
    StalledPipe& operator=(const StalledPipe&) = delete;

    bool isFull() const { return full_; }
    int readFd() const { return fds_[0]; }
    int writeFd() const { return fds_[1]; }

private:
    int fds_[2] = {-1, -1};
    bool full_ = false;
};
