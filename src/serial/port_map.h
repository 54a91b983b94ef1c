#pragma once
#include "serial/found_ports.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

// Where a port's device comes from, first match wins.
enum class PortOrigin {
    CommandLine,  // --port COMn=DEVICE
    Environment,  // CO2TOOL_COM<n>
    File,         // the ports file
    Adapter,      // a USB or ACM adapter present now
    Fixed,        // /dev/ttyS<n-1>
};

struct PortTarget {
    QString device;
    PortOrigin origin = PortOrigin::Fixed;

    friend bool operator==(const PortTarget&, const PortTarget&) = default;
};

// Everything the mapping depends on, handed in so that it stays a function of
// its inputs.
struct PortSources {
    QMap<int, QString> commandLine;
    std::function<QString(int)> environment;  // CO2TOOL_COM<n>'s value; empty when unset
    QMap<int, QString> file;
    QList<FoundPort> found;
};

// The USB and ACM adapters among the ports found, each named by its by-id link
// where it has one, in order of that name, numbers by value (the by-id names
// stay the same across replugging, so the order does too).
QList<FoundPort> Adapters(const QList<FoundPort>& found);

// The name an adapter is reached by: its by-id link, else its device.
QString AdapterDevice(const FoundPort& adapter);

// The device port n (1 is COM1) stands for. The entries 1-25 that no command
// line, variable or file maps take the adapters, lowest number first; an
// adapter already named by one of those mappings takes none. The rest are
// /dev/ttyS<n-1>.
PortTarget MapPort(int port, const PortSources& sources);
