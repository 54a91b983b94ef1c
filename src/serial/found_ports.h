#pragma once
#include <QList>
#include <QString>

// A serial port the system reports as present.
struct FoundPort {
    QString portName;        // "ttyUSB0"
    QString systemLocation;  // "/dev/ttyUSB0"
    QString description;     // "FT232R USB UART"; may be empty
    QString byId;            // its /dev/serial/by-id link, when there is one

    friend bool operator==(const FoundPort&, const FoundPort&) = default;
};

// The serial ports present now (QSerialPortInfo), each with its by-id link.
QList<FoundPort> FindPorts();
