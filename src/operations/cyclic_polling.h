#pragma once
struct Context;

// "循环": restarts both counts, then checks the interval and starts the timer.
void StartPolling(Context& c);
// "停止": stops the timer; everything else stays as it is.
void StopPolling(Context& c);
// One tick of the poll timer: repairs the count box, wraps the tick counter,
// and runs the register read while the port is taken to be ready. A refused
// entry stops polling after its message.
void PollTick(Context& c);
