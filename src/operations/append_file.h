#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

// A file that lines are appended to, held under an exclusive advisory lock
// (flock, LockFileEx) for as long as it is open, so that two programs cannot
// both take it for new and both write its first line. Each line goes to the
// system in one write; one that the system takes only in part is cut off
// again, so the file ends with whole lines. A file that ends inside a line
// (written by a program killed mid-way, or by hand) gets a line break before
// the next line.
//
// Only a regular file or a character device (/dev/null, a terminal) is
// taken. A device is written without waiting: a line it cannot take at once
// is refused (the system's "Resource temporarily unavailable"), so a stalled
// reader never holds the program. A device is not locked.
class AppendFile {
public:
    enum class Refusal { None, InUse, Other };

    // Opens path, making it when it is missing. Without a file: refusal says
    // whether another program holds the lock, error the system's reason or
    // what the path is instead ("a FIFO, not a regular file or a device").
    static std::unique_ptr<AppendFile> Open(const QString& path, Refusal& refusal, QString& error);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // True when the file holds nothing: the moment for a header.
    bool Empty() const;
    // Appends line (which ends in a line break); empty when it went whole,
    // else the system's reason ("No space left on device", the file removed).
    QString Append(const QByteArray& line);

private:
    struct Impl;
    explicit AppendFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};
