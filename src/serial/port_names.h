#pragma once
#include <QString>

// The device that port number n stands for: COMn on Windows; elsewhere the
// value of CO2TOOL_COM<n> when set (e.g. CO2TOOL_COM1=/dev/ttyUSB0), else
// /dev/ttyS<n-1>.
QString PortDeviceName(int port);
