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
    bool notTerminal = false;   // there, but no serial terminal (/dev/null, a plain file); else missing when absent
    bool named = false;         // the command line, the variable or the ports file names the device

    friend bool operator==(const PortStatus&, const PortStatus&) = default;
};

// Facts about a device name, gathered from the file system.
struct DeviceFacts {
    QString canonical;             // the device after following links; empty when missing
    bool characterDevice = false;  // a terminal, adapter or pseudo-terminal
    bool accessDenied = false;     // access(2) refused read and write with EACCES
    bool terminal = false;         // answers as a serial terminal (tcgetattr), or may not be asked (denied, held)
};

// The device a name leads to as the serial port opens it: a name without a
// folder ("pts/0", "ttyUSB0") is one in /dev.
QString SystemLocation(const QString& device);

// The facts of device. Whether it is a terminal is asked by opening it
// without waiting and calling tcgetattr, except for the kernel's aliases of
// terminals (/dev/tty, /dev/console, /dev/ptmx, the virtual consoles), which
// are no ports, and the nodes only the system's list can tell about.
DeviceFacts FactsOf(const QString& device);

// Port `port` standing for `device`: present when the system lists it (then
// with its description), or when it is a serial terminal of a kind the
// system does not list (a pseudo-terminal, a link made by socat). Nodes of the
// kinds it lists but did not (/dev/ttyS<n> exist for every possible UART) are
// not there.
PortStatus StatusOf(int port, const QString& device, const DeviceFacts& facts, const QList<FoundPort>& found);

// COM1 to COM25 as they are now: one look at the ports present, then each
// entry's mapping and status.
QList<PortStatus> PortStatuses();
