#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

// The per-user ports file, <configuration folder>/co2tool/ports (on Linux
// ~/.config/co2tool/ports, or $XDG_CONFIG_HOME/co2tool/ports): one
// "COMn=DEVICE" a line, blank lines and lines starting with '#' left out.
struct PortsFile {
    QMap<int, QString> ports;  // port number -> device; a later line for the same port wins
    QList<int> badLines;       // numbers (from 1) of the lines that are none of the above

    friend bool operator==(const PortsFile&, const PortsFile&) = default;
};

PortsFile ParsePortsFile(QStringView text);

// Where the ports file is looked for.
QString PortsFilePath();

// The ports file's mappings as it reads now; none when it is missing. Each
// malformed line is reported once on stderr ("<file>:<line>: ..."), the first
// time that text of the file is read.
QMap<int, QString> ReadPortsFile(const QString& path);
