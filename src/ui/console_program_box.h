#pragma once
#include <QString>

// co2tool.exe, the window program, given what only the console program does
// (a command-line mode, or options it cannot take): a box naming co2tool.com
// beside it and how to run it, `error` (the options' fault, if any) first.
// Makes the application object itself; returns the status of options
// refused, 2. Windows only.
int TellConsoleProgram(int argc, char* argv[], const QString& error);
