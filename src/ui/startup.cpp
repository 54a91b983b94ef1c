/*
 * Puts the defaults into the shared state and the serial control first and only then touches the
 * lists, because SelectPortEntry runs PortSelection at once. The tooltips are wired last.
 */
#include "ui/startup.h"

#include "framing/entry_number.h"
#include "operations/context.h"
#include "operations/port_commands.h"
#include "ui/port_tooltips.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

void SelectBaudEntry(Context& c)
{
    QComboBox* list = c.ui.Combo2;
    // Only the first two entries are compared. One that does not read as a number is skipped, and
    // without a match the list keeps its current entry.
    for (int i = 0; i < 2 && i < list->count(); ++i) {
        const auto rate = framing::ReadNumber(list->itemText(i));
        if (rate && *rate == c.state.CommRate)
            list->setCurrentIndex(i);
    }
}

// Choosing an entry in code runs the port selection at once, as a choice by
// the user does. "COM25", the last entry, is not examined.
void SelectPortEntry(Context& c)
{
    QComboBox* list = c.ui.Combo1;
    const QString wanted = QStringLiteral("COM%1").arg(c.state.CommNum);
    for (int i = 0; i < 24 && i < list->count(); ++i) {
        if (list->itemText(i) == wanted) {
            list->setCurrentIndex(i);
            // Called directly, so it runs even if the entry was already current, when
            // setCurrentIndex signals no change.
            PortSelection(c);
            return;
        }
    }
}

}  // namespace

void StartUp(Context& c)
{
    c.ui.txtStationID->setText(QStringLiteral("1"));
    c.state.CommNum = 1;
    c.ui.txtDataLength->setText(QStringLiteral("8"));
    c.state.CommRate = 9600;

    SerialControl& comm = c.MSComm1;
    comm.setCommPort(1);
    comm.setInputMode(1);
    comm.setInputLen(0);
    comm.setInBufferCount(0);
    comm.setOutBufferCount(0);
    comm.setSThreshold(0);
    comm.setRThreshold(1);
    comm.setSettings(SettingsString(c.state.CommRate));

    SelectBaudEntry(c);
    SelectPortEntry(c);
    // Set after the selection above, so that first PortSelection runs before this assignment.
    c.state.PortReady = true;
    KeepPortTooltipsCurrent(*c.ui.Combo1);
}
