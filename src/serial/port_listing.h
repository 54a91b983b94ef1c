#pragma once
#include "serial/port_status.h"

#include <QList>
#include <QString>

// --list-ports: "COMn  DEVICE  description", one line for each port whose
// device is present.
QString PortListing(const QList<PortStatus>& statuses);

// For --list-ports' stderr: one line for each port that the command line, the
// variable or the ports file names, whose device is not listed, telling a
// missing device ("COM2 /dev/ttyUSB7: missing") from one that is there but no
// serial terminal ("COM3 /dev/null: not a serial terminal").
QString PortListingNotes(const QList<PortStatus>& statuses);
