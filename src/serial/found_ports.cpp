#include "serial/found_ports.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

namespace {

// Device -> its link in /dev/serial/by-id, named after the adapter's vendor,
// model and serial number, so the name stays the same when it is plugged in
// again or into another socket.
QHash<QString, QString> ByIdLinks()
{
    QHash<QString, QString> links;
    const QDir folder(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo& link : folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty() && !links.contains(target))
            links.insert(target, link.absoluteFilePath());
    }
    return links;
}

}  // namespace

QList<FoundPort> FindPorts()
{
    const QHash<QString, QString> links = ByIdLinks();
    QList<FoundPort> found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString location = info.systemLocation();
        found.append({info.portName(), location, info.description(), links.value(location)});
    }
    return found;
}
