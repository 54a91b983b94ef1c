#pragma once
#include <QString>

struct Context;
class SerialControl;

// "<rate>,N,8,1": the settings every open uses.
QString SettingsString(int rate);

// Opens the port and says how it went: the status line, and the port list's
// tooltip, which keeps the reason of a failed open until an open succeeds.
// A failed open shows the link down.
bool OpenPort(Context& c);

// Arms receive events for anything that arrives after a port selection.
void OpenOnComm(SerialControl& comm);

// The port list's choice: closes the port, opens the chosen one and lets the
// poll send again. No message when the open fails: the next read reports it.
void PortSelection(Context& c);

// The port button: brings caption and indicator into line with the port, and
// opens or closes it when they already agree. A port it opens is ready for
// polling again.
void PortButton(Context& c);

// The baud list's choice: the rate of the next open.
void BaudChoice(Context& c);
