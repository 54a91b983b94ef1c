#pragma once
#include "operations/status_words.h"

struct Context;

// Shows event in the status line with the time now; a fault also goes to
// standard error, one line each, so that a run leaves an account of its faults.
void ShowStatus(Context& c, const StatusEvent& event);

// The port event of kind for the port the serial control stands for now.
PortEvent PortEventOf(const Context& c, PortEvent::Kind kind);
