#include "operations/status_line.h"

#include "operations/context.h"
#include "operations/std_streams.h"

#include <QLabel>

void ShowStatus(Context& c, const StatusEvent& event)
{
    const StatusWords words = StatusWordsOf(event, QTime::currentTime());
    // While polling the words repeat; the label is touched only when they change.
    if (c.ui.lblStatus && c.ui.lblStatus->text() != words.text)
        c.ui.lblStatus->setText(words.text);
    if (words.fault)
        WriteStd(StdStream::Error, QStringLiteral("co2tool: %1\n").arg(words.text));
}

PortEvent PortEventOf(const Context& c, PortEvent::Kind kind)
{
    return PortEvent{kind, c.MSComm1.CommPort(), c.MSComm1.DeviceName(), {}};
}
