#pragma once
#include <QByteArray>
#include <QString>

struct Context;
struct Settlement;

// A request's settlement, from the exchange, in the window: the reply's
// bytes, the counters and boxes for a sound one, the lamp and the status
// line, then the announcement for the record and the trend. None of them
// judges again.
void ShowSettlement(Context& c, const Settlement& settlement);

// Bytes that no request awaited: shown as one burst, the lamp red, the status
// line says so; never counted, decoded or announced as a reply.
void ShowStray(Context& c, const QByteArray& bytes);

// The device vanished, or the port reported an error: the system's reason
// in the status line.
void ShowPortLost(Context& c, const QString& reason);
void ShowLineError(Context& c, const QString& reason);
