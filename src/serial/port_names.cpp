#include "serial/port_names.h"

#include "serial/ports_file.h"

#include <QtGlobal>

#include <utility>

namespace {

QMap<int, QString>& CommandLinePorts()
{
    static QMap<int, QString> ports;
    return ports;
}

std::function<QList<FoundPort>()>& PortFinder()
{
    static std::function<QList<FoundPort>()> finder;
    return finder;
}

QString EnvironmentPort(int port)
{
    // Trimmed as the ports file's values are: a blank pasted along is no part of a device name.
    return qEnvironmentVariable(qPrintable(QStringLiteral("CO2TOOL_COM%1").arg(port))).trimmed();
}

}  // namespace

void SetCommandLinePorts(const QMap<int, QString>& ports) { CommandLinePorts() = ports; }

void SetPortFinder(std::function<QList<FoundPort>()> finder) { PortFinder() = std::move(finder); }

QList<FoundPort> FindPortsNow() { return PortFinder() ? PortFinder()() : FindPorts(); }

PortSources CurrentPortSources(const QList<FoundPort>& found)
{
    return {CommandLinePorts(), EnvironmentPort, ReadPortsFile(PortsFilePath()), found};
}

QString PortDeviceName(int port, const PortSources& sources)
{
#ifdef Q_OS_WIN
    Q_UNUSED(sources);
    return QStringLiteral("COM%1").arg(port);
#else
    return MapPort(port, sources).device;
#endif
}

QString PortDeviceName(int port)
{
#ifdef Q_OS_WIN
    return PortDeviceName(port, {});
#else
    // Looking for adapters costs about 10 ms; it matters only to a port that
    // nobody has named a device for.
    PortSources sources = CurrentPortSources({});
    const PortTarget named = MapPort(port, sources);
    if (named.origin != PortOrigin::Fixed)
        return named.device;
    sources.found = FindPortsNow();
    return MapPort(port, sources).device;
#endif
}
