#pragma once
#include "serial/found_ports.h"

#include <QList>
#include <QString>

// What is behind a device name now.
struct PortStatus {
    int port = 0;            // 1 is COM1
    QString device;          // the name the port stands for
    QString systemLocation;  // the device it leads to, when that is another name (a by-id link)
    QString description;     // the system's description; may be empty
    bool present = false;
    bool accessDenied = false;  // present, but this user may not read and write it

    friend bool operator==(const PortStatus&, const PortStatus&) = default;
};

// Facts about a device name, gathered from the file system.
struct DeviceFacts {
    QString canonical;             // the device after following links; empty when missing
    bool characterDevice = false;  // a terminal, adapter or pseudo-terminal
    bool accessDenied = false;     // access(2) refused read and write with EACCES
};

DeviceFacts FactsOf(const QString& device);

// Port `port` standing for `device`: present when the system lists it (then
// with its description), or when it is a character device of a kind the
// system does not list (a pseudo-terminal, a link made by socat). Nodes of the
// kinds it lists but did not (/dev/ttyS<n> exist for every possible UART) are
// not there.
PortStatus StatusOf(int port, const QString& device, const DeviceFacts& facts, const QList<FoundPort>& found);

// COM1 to COM25 as they are now: one look at the ports present, then each
// entry's mapping and status.
QList<PortStatus> PortStatuses();
