#pragma once
#include "framing/frames.h"
#include "framing/reply_judgement.h"

struct Context;

// Prepares and sends one request, in the order every command keeps:
// - a reply still awaited is settled on what has come of it;
// - the last request's text and the last reply are cleared;
// - a register read reports a closed port (link down, then message; no more polling)
//   and ends there; otherwise it shows the request in flight;
// - the kind of request is set for the reply handler, the CRC and the reply
//   length kept;
// - a register read is written, then shown; the other requests are shown,
//   then written when the port is open (link good just before), else the link
//   shows down and nothing is sent. The exchange writes it (Exchange::Send).
void SendRequest(Context& c, framing::RequestKind kind, const framing::Frame& frame);
