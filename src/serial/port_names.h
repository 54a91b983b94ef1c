#pragma once
#include "serial/found_ports.h"
#include "serial/port_map.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

// The device that port number n stands for, looked up anew at each call: COMn
// on Windows; elsewhere, first match wins, --port COMn=DEVICE, the variable
// CO2TOOL_COM<n>, the ports file, a USB or ACM adapter present now (see
// MapPort), /dev/ttyS<n-1>.
QString PortDeviceName(int port);
QString PortDeviceName(int port, const PortSources& sources);

// The --port mappings of this run.
void SetCommandLinePorts(const QMap<int, QString>& ports);

// The ports present now: the system's by default. Tests hand in a list of
// adapters here; an empty function restores the system's.
void SetPortFinder(std::function<QList<FoundPort>()> finder);
QList<FoundPort> FindPortsNow();

// The mapping's inputs as they are now, with `found` as the ports present.
PortSources CurrentPortSources(const QList<FoundPort>& found);
