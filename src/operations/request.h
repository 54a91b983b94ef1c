#pragma once
#include "framing/frames.h"

#include <QByteArray>

struct Context;
class SerialControl;

// Steps every request shares, in the order the commands run them.

// Discards what waits on the line and switches receive events off while the
// request is prepared, so that a stale byte cannot pass for its reply.
void QuietLine(SerialControl& comm);

// Keeps the frame's CRC bytes in the shared state, as the frame was built.
void KeepCrc(Context& c, const framing::Frame& frame);

QByteArray Bytes(const framing::Frame& frame);

// Appends the frame text to CmdText and shows it in txtCommand.
void ShowRequest(Context& c, const framing::Frame& frame);

// Writes the frame when the port is open (the link indicator turns good just
// before), else shows the link down and sends nothing.
void WriteIfOpen(Context& c, const framing::Frame& frame);
