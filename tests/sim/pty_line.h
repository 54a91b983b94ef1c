#pragma once
#include <QByteArray>
#include <QString>

// The test's end of the line: the sim's pseudo-terminal slave opened with
// plain POSIX calls, raw, non-blocking, at `baud` (9600 or 19200).
class PtyLine {
public:
    explicit PtyLine(const QString& path, int baud = 9600);
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool write(const QByteArray& bytes);
    // Reads until `count` bytes have arrived or `timeoutMs` has passed.
    QByteArray read(int count, int timeoutMs = 5000);
    QByteArray readAvailable();
    // True when the other side has gone (hang-up or error on the line).
    bool hungUp(int timeoutMs = 5000);

private:
    int fd_ = -1;
};
