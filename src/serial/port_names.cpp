#include "serial/port_names.h"

#include <QtGlobal>

QString PortDeviceName(int port)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    // An override lets a port number stand for a USB adapter or a pseudo-terminal.
    const QString configured = qEnvironmentVariable(qPrintable(QStringLiteral("CO2TOOL_COM%1").arg(port)));
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}
