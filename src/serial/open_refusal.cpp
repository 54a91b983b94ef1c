#include "serial/open_refusal.h"

#include "serial/port_status.h"

#include <QtDebug>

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
