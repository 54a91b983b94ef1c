#pragma once
#include <QByteArray>
#include <QString>

// A small configuration file read whole, without waiting and without touching
// anything that is not a regular file: a FIFO would hold the read until a
// writer comes, a device (/dev/zero) never ends, and opening a terminal can
// change its lines.
struct SmallFile {
    enum class State { Read, Missing, Refused };
    State state = State::Missing;
    QByteArray bytes;  // Read: the whole file
    QString problem;   // Refused: why, for a message ("a FIFO, not a regular file", the system's reason)
};

// path's bytes, when it is a regular file of at most maxBytes.
SmallFile ReadSmallFile(const QString& path, qint64 maxBytes);
