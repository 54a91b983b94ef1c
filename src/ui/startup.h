#pragma once
struct Context;

// The window's Load: the shared state's defaults, the closed port's settings,
// the baud list's preselection, and the choice of COM1, which opens it.
void StartUp(Context& c);
