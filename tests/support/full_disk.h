#pragma once
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

// A small file system of the test's own that can be filled up: a tmpfs of
// kBytes, mounted in a mount namespace of this thread's own (and of the
// processes it starts), so that nothing outside the test sees it and it goes
// when the test ends. Needs CAP_SYS_ADMIN (root); elsewhere isValid() is
// false and errorText() says why, for a QSKIP.
class FullDisk {
public:
    static constexpr qint64 kBytes = 64 * 1024;

    FullDisk()
    {
        if (!dir_.isValid()) {
            error_ = QStringLiteral("no temporary folder");
            return;
        }
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            error_ = QStringLiteral("no mount namespace of its own: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        const QByteArray size = "size=" + QByteArray::number(kBytes);
        if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, size.constData()) != 0) {
            error_ = QStringLiteral("no tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        mounted_ = true;
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isValid() const { return mounted_; }
    QString errorText() const { return error_; }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Fills it with a file of its own until no more than `room` bytes are
    // left (whole pages: tmpfs counts in them).
    bool Fill(qint64 room = 0)
    {
        QFile filler(filePath(kFiller));
        if (!filler.open(QIODevice::Append))
            return false;
        const QByteArray page(4096, 'x');
        while (filler.write(page) == page.size() && filler.flush()) {
            if (Room() <= room)
                return true;
        }
        filler.close();
        return Room() <= room;  // the last page did not go: as full as it gets
    }
    // Removes the filler: room again.
    void Free() { QFile::remove(filePath(kFiller)); }

    // The names in it, the filler's left out.
    QStringList Names() const
    {
        QStringList names = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(kFiller);
        return names;
    }

private:
    qint64 Room() const;

    inline static const QString kFiller = QStringLiteral(".filler");
    QTemporaryDir dir_;
    QString error_;
    bool mounted_ = false;
};

#include <sys/statvfs.h>

inline qint64 FullDisk::Room() const
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(dir_.path()).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}
