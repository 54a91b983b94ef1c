#pragma once
struct Context;

// "单次": checks the four request boxes, then sends one read of holding
// registers and shows it. Also run by every poll tick.
void RegisterRead(Context& c);
