#pragma once
class MessageBoxes;
class QObject;
class TrafficRecord;

// The window's record losing its first row: one line on stderr, and a warning
// box once the reply handling that lost it has ended (the polling goes on
// under the box). context ends the wiring when it goes.
void TellRecordLosses(TrafficRecord& record, MessageBoxes& boxes, QObject& context);
