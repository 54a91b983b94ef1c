#include "operations/append_file.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <optional>

namespace {
const QString kRemoved = QStringLiteral("the file has been removed");
const QString kNeither = QStringLiteral("not a regular file or a device");

// What one look at the open file tells: whether it has been removed, and its
// size (none when the system could not say).
struct FileState {
    bool removed = false;
    std::optional<qint64> size;
};
}  // namespace

#ifdef Q_OS_WIN
#include <windows.h>

// Windows locks are mandatory: the lock is on one byte far past any data, so
// that readers of the file (a spreadsheet) are not kept out.
constexpr DWORD kLockLow = 0xFFFFFFFE;
constexpr DWORD kLockHigh = 0x7FFFFFFF;

struct AppendFile::Impl {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool device = false;

    ~Impl()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
    FileState Look() const
    {
        if (device)
            return {false, 0};  // a device (NUL) has no end to look at
        FILE_STANDARD_INFO info{};
        if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info))
            return {};
        return {bool(info.DeletePending), qint64(info.EndOfFile.QuadPart)};
    }
    bool EndsInsideLine(qint64 size) const
    {
        if (size == 0)
            return false;
        OVERLAPPED at{};
        at.Offset = DWORD(size - 1);
        at.OffsetHigh = DWORD((size - 1) >> 32);
        char last = 0;
        DWORD read = 0;
        return ::ReadFile(handle, &last, 1, &read, &at) && read == 1 && last != '\n';
    }
    // Everything at the end, or the system's reason.
    QString Write(const QByteArray& bytes)
    {
        LARGE_INTEGER zero{};
        DWORD written = 0;
        if (!::SetFilePointerEx(handle, zero, nullptr, FILE_END)
            || !::WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr))
            return qt_error_string(int(::GetLastError()));
        return written == DWORD(bytes.size()) ? QString() : qt_error_string(ERROR_DISK_FULL);
    }
    void CutTo(qint64 size)
    {
        LARGE_INTEGER at{};
        at.QuadPart = size;
        if (::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN))
            ::SetEndOfFile(handle);
    }
};

std::unique_ptr<AppendFile> AppendFile::Open(const QString& path, Refusal& refusal, QString& error)
{
    auto impl = std::make_unique<Impl>();
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    impl->handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (impl->handle == INVALID_HANDLE_VALUE) {
        refusal = Refusal::Other;
        error = qt_error_string(int(::GetLastError()));
        return nullptr;
    }
    // A pipe would hold every row until its reader takes it.
    const DWORD type = ::GetFileType(impl->handle);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
        refusal = Refusal::Other;
        error = type == FILE_TYPE_PIPE ? QStringLiteral("a pipe, %1").arg(kNeither) : kNeither;
        return nullptr;
    }
    impl->device = type == FILE_TYPE_CHAR;
    if (impl->device) {
        refusal = Refusal::None;  // nothing to share: no lock
        return std::unique_ptr<AppendFile>(new AppendFile(std::move(impl)));
    }
    OVERLAPPED at{};
    at.Offset = kLockLow;
    at.OffsetHigh = kLockHigh;
    if (!::LockFileEx(impl->handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD code = ::GetLastError();
        refusal = code == ERROR_LOCK_VIOLATION ? Refusal::InUse : Refusal::Other;
        error = qt_error_string(int(code));
        return nullptr;
    }
    refusal = Refusal::None;
    return std::unique_ptr<AppendFile>(new AppendFile(std::move(impl)));
}

#else
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct KindName {
    mode_t kind;
    const char* name;
};

constexpr std::array kRefusedKinds{KindName{S_IFIFO, "a FIFO"}, KindName{S_IFSOCK, "a socket"},
                                   KindName{S_IFDIR, "a folder"}, KindName{S_IFBLK, "a block device"}};

// A regular file, or a character device such as /dev/null or a terminal. A
// FIFO would hold every row until a reader comes and lose them all when none
// does; a socket or a folder is not a file to append to.
bool Appendable(mode_t mode) { return S_ISREG(mode) || S_ISCHR(mode); }

QString NotAppendable(mode_t mode)
{
    for (const KindName& kind : kRefusedKinds)
        if ((mode & S_IFMT) == kind.kind)
            return QStringLiteral("%1, %2").arg(QLatin1String(kind.name), kNeither);
    return kNeither;
}

}  // namespace

struct AppendFile::Impl {
    int fd = -1;

    ~Impl()
    {
        if (fd >= 0)
            ::close(fd);  // and with it the lock
    }
    FileState Look() const
    {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return {};
        if (!S_ISREG(info.st_mode))
            return {false, 0};  // a device (/dev/null, /dev/full) has no end to look at
        return {info.st_nlink == 0, qint64(info.st_size)};
    }
    bool EndsInsideLine(qint64 size) const
    {
        char last = 0;
        return size > 0 && ::pread(fd, &last, 1, off_t(size - 1)) == 1 && last != '\n';
    }
    // Everything at the end, or the system's reason. One write for the whole
    // line; only one the system takes in part is followed by more.
    QString Write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return qt_error_string(n < 0 ? errno : ENOSPC);
            done += n;
        }
        return {};
    }
    void CutTo(qint64 size)
    {
        if (::ftruncate(fd, off_t(size)) != 0) {
            // The next line starts on a line of its own all the same.
        }
    }
};

std::unique_ptr<AppendFile> AppendFile::Open(const QString& path, Refusal& refusal, QString& error)
{
    const QByteArray name = QFile::encodeName(path);
    refusal = Refusal::Other;
    // Looked at before it is opened, and again once open in case it was swapped.
    struct stat info {};
    if (::stat(name.constData(), &info) == 0 && !Appendable(info.st_mode)) {
        error = NotAppendable(info.st_mode);
        return nullptr;
    }
    // Non-blocking, and so it stays: a device that would hold a row loses it
    // instead (EAGAIN), and the event loop goes on.
    auto impl = std::make_unique<Impl>();
    impl->fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (impl->fd < 0) {
        error = qt_error_string(errno);
        return nullptr;
    }
    if (::fstat(impl->fd, &info) != 0 || !Appendable(info.st_mode)) {
        error = NotAppendable(info.st_mode);
        return nullptr;
    }
    // A device has nothing to share and no header to guard: two runs may
    // both write to /dev/null.
    if (S_ISCHR(info.st_mode)) {
        refusal = Refusal::None;
        return std::unique_ptr<AppendFile>(new AppendFile(std::move(impl)));
    }
    if (::flock(impl->fd, LOCK_EX | LOCK_NB) != 0) {
        refusal = errno == EWOULDBLOCK ? Refusal::InUse : Refusal::Other;
        error = qt_error_string(errno);
        return nullptr;
    }
    refusal = Refusal::None;
    return std::unique_ptr<AppendFile>(new AppendFile(std::move(impl)));
}

#endif

AppendFile::AppendFile(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

AppendFile::~AppendFile() = default;

bool AppendFile::Empty() const { return d->Look().size.value_or(-1) == 0; }

QString AppendFile::Append(const QByteArray& line)
{
    const FileState state = d->Look();
    if (state.removed)
        return kRemoved;
    const std::optional<qint64> size = state.size;
    if (!size)
        return qt_error_string();
    const QByteArray bytes = d->EndsInsideLine(*size) ? QByteArrayLiteral("\r\n") + line : line;
    const QString reason = d->Write(bytes);
    if (!reason.isEmpty())
        d->CutTo(*size);
    return reason;
}
