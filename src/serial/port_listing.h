#pragma once
#include "serial/port_status.h"

#include <QList>
#include <QString>

// --list-ports: "COMn  DEVICE  description", one line for each port whose
// device is present.
QString PortListing(const QList<PortStatus>& statuses);
