#pragma once
struct Context;

// The end of the run, when the main window closes: polling stops, a reply
// still awaited is judged on what has come of it (so its record row is
// written), and the port is closed.
void ShutDown(Context& c);
