#include "serial/open_refusal.h"

#include "serial/port_status.h"

#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <cstring>

QString PermissionRemedy(const QString& device)
{
    return QStringLiteral("co2tool: no permission to open %1: add yourself to the group dialout "
                          "(sudo adduser $USER dialout), then log in again")
        .arg(device);
}

void ReportRefusedOpen(const QString& device, QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::PermissionError && FactsOf(device).accessDenied)
        qWarning().noquote() << PermissionRemedy(device);
}

QString RefusalReason(const QString& device, QSerialPort::SerialPortError error, const QString& systemText)
{
    if (!QFileInfo::exists(device))
        return QStringLiteral("No such file or directory");
    const DeviceFacts facts = FactsOf(device);
    // A file, a directory, or a character device that is no terminal
    // (QSerialPort's tcgetattr fails with ENOTTY).
    if (!facts.characterDevice || systemText == QString::fromLocal8Bit(std::strerror(ENOTTY)))
        return QStringLiteral("not a serial device");
    if (facts.accessDenied)
        return QStringLiteral("Permission denied");
    // The device lets this user in, so the refusal is another program's lock
    // or its exclusive use of the terminal.
    if (error == QSerialPort::PermissionError)
        return QStringLiteral("held by another program");
    return systemText;
}
