/*
 * Shows an event's words in the status label and copies faults to standard error; stray data first
 * passes a filter that may withhold its line.
 */
#include "operations/status_line.h"

#include "operations/context.h"
#include "operations/line_writer.h"

#include <QLabel>
#include <optional>

namespace {

bool IsStray(const StatusEvent& event)
{
    const auto* judgement = std::get_if<framing::Judgement>(&event);
    return judgement && judgement->verdict == framing::Verdict::Stray;
}

}  // namespace

void ShowStatus(Context& c, const StatusEvent& event)
{
    // The text carries the time in seconds, so equal events within one second leave the label
    // alone.
    const StatusWords words = StatusWordsOf(event, c.clock.Now());
    // While polling the words repeat; the label is touched only when they change.
    if (c.ui.lblStatus && c.ui.lblStatus->text() != words.text)
        c.ui.lblStatus->setText(words.text);
    if (!words.fault)
        return;
    std::optional<QString> line = words.text;
    // No line from strayLines suppresses the error output only.
    if (IsStray(event))
        line = c.strayLines.Line(words.text, c.sinceStart.elapsed());
    if (line)
        WindowErrorLine(*line);
}

PortEvent PortEventOf(const Context& c, PortEvent::Kind kind)
{
    return PortEvent{kind, c.MSComm1.CommPort(), c.MSComm1.DeviceName(), {}};
}
