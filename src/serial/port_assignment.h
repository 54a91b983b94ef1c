#pragma once
#include <QString>
#include <QStringView>

#include <optional>

// The port list's entries: COM1 to COM25.
constexpr int kFirstPortEntry = 1;
constexpr int kLastPortEntry = 25;

// One "COMn=DEVICE": port n of the list stands for DEVICE.
struct PortAssignment {
    int port = 0;
    QString device;

    friend bool operator==(const PortAssignment&, const PortAssignment&) = default;
};

// "COMn=DEVICE" as written on the command line (--port) and in the ports file:
// n 1-25 without leading zeros, "COM" in any case, DEVICE not empty; blanks
// around either side are dropped. Anything else, a control character other
// than a tab among it, is nullopt.
std::optional<PortAssignment> ParsePortAssignment(QStringView text);
