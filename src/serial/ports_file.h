#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

// The per-user ports file, <configuration folder>/co2tool/ports (on Linux
// ~/.config/co2tool/ports, or $XDG_CONFIG_HOME/co2tool/ports): one
// "COMn=DEVICE" a line, blank lines and lines starting with '#' left out.
struct PortsFile {
    // A line for a port that an earlier line already maps.
    struct Repeat {
        int line = 0;
        int firstLine = 0;
        int port = 0;
        friend bool operator==(const Repeat&, const Repeat&) = default;
    };

    QMap<int, QString> ports;  // port number -> device; the first line for a port wins, as the first match does
    QList<int> badLines;       // numbers (from 1) of the lines that are none of the above (a control character, too)
    QList<Repeat> repeats;     // the lines left out for coming after another for their port

    friend bool operator==(const PortsFile&, const PortsFile&) = default;
};

PortsFile ParsePortsFile(QStringView text);

// Where the ports file is looked for.
QString PortsFilePath();

// The most of the ports file that is read; a larger file is left out whole.
inline constexpr qint64 kPortsFileMaxBytes = 1024 * 1024;

// The ports file's mappings as it reads now; none when it is missing. Only a
// regular file is read, never waited for: a FIFO, a device, a folder, a file
// that cannot be read or one larger than kPortsFileMaxBytes maps nothing.
// Each complaint (that, a malformed line, a repeated port) is one warning on
// stderr ("<file>: ..." or "<file>:<line>: ..."), the first time that state
// of the file is read.
QMap<int, QString> ReadPortsFile(const QString& path);
