/*
 * Reads a configuration file into memory and returns the outcome as a value: the bytes, a refusal
 * with its reason, or the default Missing state. The function has two builds. On Unix it checks
 * the path, opens it, checks the open descriptor again and then reads in a loop; elsewhere it goes
 * through Qt's file classes. Both ask for one byte beyond the limit, so an oversized file is
 * recognised without being read to its end.
 */
#include "serial/small_file.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace {

SmallFile Refused(const QString& problem) { return {SmallFile::State::Refused, {}, problem}; }

QString TooLarge(qint64 maxBytes)
{
    return QStringLiteral("larger than %1 bytes").arg(maxBytes);
}

}  // namespace

#ifdef Q_OS_UNIX
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct KindName {
    mode_t kind;
    const char* name;
};

constexpr std::array kKinds{KindName{S_IFIFO, "a FIFO"}, KindName{S_IFDIR, "a folder"},
                            KindName{S_IFCHR, "a device"}, KindName{S_IFBLK, "a device"},
                            KindName{S_IFSOCK, "a socket"}};

QString NotRegular(mode_t mode)
{
    // The type field is a number, not a set of flags: a block device (octal 060000) contains the
    // bits of a folder (040000), so the masked value is compared whole.
    for (const KindName& kind : kKinds)
        if ((mode & S_IFMT) == kind.kind)
            return QStringLiteral("%1, not a regular file").arg(QLatin1String(kind.name));
    return QStringLiteral("not a regular file");
}

}  // namespace

SmallFile ReadSmallFile(const QString& path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened, so that nothing but a regular file is
    // opened at all; looked at again once open, in case it was swapped.
    struct stat info {};
    // stat follows links, so a link to a regular file is read like the file itself.
    if (::stat(name.constData(), &info) != 0) {
        if (errno != ENOENT)
            return Refused(qt_error_string(errno));
        // Missing, unless it is a link that leads nowhere: someone meant a file there.
        return ::lstat(name.constData(), &info) == 0 ? Refused(QStringLiteral("a link to nothing")) : SmallFile{};
    }
    if (!S_ISREG(info.st_mode))
        return Refused(NotRegular(info.st_mode));
    // O_NONBLOCK lets the open return even if a FIFO has taken the path since the check; O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // ENOENT here means the file went away after the first look, which counts as Missing.
    if (fd < 0)
        return errno == ENOENT ? SmallFile{} : Refused(qt_error_string(errno));
    SmallFile file{SmallFile::State::Read, {}, {}};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        file = Refused(NotRegular(info.st_mode));
    } else {
        // One byte more than allowed tells a file that is too large.
        file.bytes.resize(maxBytes + 1);
        qint64 done = 0;
        // A read may return less than asked, so each one continues at done. With maxBytes 100 the
        // buffer is 101 bytes: a 40-byte file ends at done 40, a longer one fills all 101 and is
        // refused below.
        while (done < file.bytes.size()) {
            const ssize_t n = ::read(fd, file.bytes.data() + done, size_t(file.bytes.size() - done));
            // Interrupted by a signal before any byte arrived: done is unchanged, so the same read
            // is repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                file = Refused(qt_error_string(errno));
                break;
            }
            if (n == 0)
                break;
            done += n;
        }
        // After a read error the result is already a refusal and must keep that reason.
        if (file.state == SmallFile::State::Read) {
            file.bytes.truncate(done);
            if (done > maxBytes)
                file = Refused(TooLarge(maxBytes));
        }
    }
    ::close(fd);
    return file;
}

#else

SmallFile ReadSmallFile(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (!info.isFile())
        return Refused(QStringLiteral("not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refused(file.errorString());
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return Refused(TooLarge(maxBytes));
    return {SmallFile::State::Read, bytes, {}};
}

#endif
