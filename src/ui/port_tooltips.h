#pragma once
#include "serial/port_status.h"

#include <QString>

class QComboBox;

// An entry's tooltip: the device it stands for and what is there, e.g.
// "/dev/ttyUSB0 — FT232R USB UART", "/dev/ttyS3 — 不存在".
QString PortTooltip(const PortStatus& status);

// Sets each port-list entry's tooltip (Qt::ToolTipRole) from the ports as they
// are now; the entries' texts stay as they are.
void RefreshPortTooltips(QComboBox& list);

// Refreshes the tooltips each time the list's popup opens, so an adapter
// plugged in meanwhile shows.
void KeepPortTooltipsCurrent(QComboBox& list);
