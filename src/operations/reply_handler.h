#pragma once
struct Context;

// OnComm of the serial control: counts every event; for a receive event shows
// the reply and hands it on by the kind of the last request.
void ReplyHandler(Context& c);
