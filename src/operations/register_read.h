#pragma once
struct Context;

// "单次": checks the four request boxes, then sends one read of holding
// registers and shows it. Also run by every poll tick. False when an entry
// was refused (its message shown, nothing sent).
bool RegisterRead(Context& c);
