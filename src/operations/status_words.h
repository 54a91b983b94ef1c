#pragma once
#include "framing/reply_judgement.h"

#include <QString>
#include <QTime>
#include <cstdint>
#include <variant>

class SerialControl;

// Something that happened to the port, as the status line reports it.
struct PortEvent {
    enum class Kind {
        Opened,       // the port opened on device
        Closed,       // the port button closed it
        OpenFailed,   // it did not open: device and the system's reason
        Lost,         // the device vanished while the port was open
        NotOpen,      // a command found the port closed and sent nothing
        NotReady,     // 循环 while the port is not ready: the ticks send nothing
        WriteFailed,  // a request could not be written: the system's reason
        LineError,    // the port reported an error and stays open: the system's reason
    };
    Kind kind = Kind::Opened;
    int port = 0;  // COMn
    QString device;
    QString reason;
};

// What the status line shows: the judgement of the latest reply, or the latest port event.
using StatusEvent = std::variant<framing::Judgement, PortEvent>;

struct StatusWords {
    QString text;        // the words, then the time as hh:mm:ss
    bool fault = false;  // something went wrong: it goes to standard error as well
};

// The status line for event, which happened at time.
StatusWords StatusWordsOf(const StatusEvent& event, QTime time);
// The words alone, as the port's tooltip names a failed open.
QString WordsOf(const StatusEvent& event);

// The last failed open of comm, with the system's reason; its words are what
// the window, --poll and the finder all say.
PortEvent FailedOpen(const SerialControl& comm);

// An event of the port comm has open (or last had open): its number, the
// device it opened and, when there is one, the system's reason.
PortEvent OpenedPortEvent(const SerialControl& comm, PortEvent::Kind kind, const QString& reason = {});

// The standard name of a Modbus exception code, 未知异常 for a code without one.
QString ExceptionName(std::uint8_t code);
