#pragma once
#include "framing/frames.h"
#include "framing/reply_judgement.h"

struct Context;
class SerialControl;

// Prepares and sends one request, in the order every command keeps:
// - a reply still awaited is judged on what has come of it;
// - the last request's text and the last reply are cleared;
// - a register read reports a closed port (link down, then message; no more polling)
//   and ends there; otherwise it shows the request in flight;
// - the kind of request is set for the reply handler, waiting input is
//   discarded with receive events off, the CRC kept, the reply length handed
//   to the receive threshold, and the serial control told what whole reply to
//   wait for;
// - a register read is written, then shown; the other requests are shown,
//   then written when the port is open (link good just before), else the link
//   shows down and nothing is sent.
void SendRequest(Context& c, framing::RequestKind kind, const framing::Frame& frame);

// The line's part of it, also used when reading without a window: waiting
// input discarded with receive events off, then the receive threshold (the
// bytes the reply handler uses, returned) and the shape of the whole reply
// handed to the serial control. The frame is written after this.
int ArmForReply(SerialControl& comm, framing::RequestKind kind, const framing::Frame& frame);
