#pragma once
#include <QSerialPort>
#include <QString>

// The line written on stderr for a device refused for permissions.
QString PermissionRemedy(const QString& device);

// After a failed open of `device`: the remedy on stderr when the device itself
// refuses this user; nothing otherwise (the window reports failed opens in its
// own way). Qt reports a lock held by another program as PermissionError too,
// so the error alone does not tell; access(2) does.
void ReportRefusedOpen(const QString& device, QSerialPort::SerialPortError error);

// Why `device` could not be opened, in a few words: "No such file or
// directory", "not a serial device", "Permission denied", "held by another
// program", or else the system's text QSerialPort gave (`systemText`).
QString RefusalReason(const QString& device, QSerialPort::SerialPortError error, const QString& systemText);
