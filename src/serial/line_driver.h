#pragma once
#include <QtGlobal>

// The terminal driver under QSerialPort's handle, where the system has one
// (POSIX terminals): its read minimum and the bytes it holds.

// The number of bytes that must wait before the device reports readable (the
// terminal's VMIN, with VTIME 0, which poll() honours); -1 where there is none.
int ReadMinimum(qintptr handle);

// Sets it; false where it cannot be set. Reading is not affected: a
// non-blocking read still returns whatever waits.
bool SetReadMinimum(qintptr handle, int count);

// Bytes received by the driver and not yet read; 0 where unknown.
qsizetype DriverInputCount(qintptr handle);
