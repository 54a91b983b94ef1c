#include "operations/finder_handover.h"

#include "operations/context.h"
#include "operations/port_commands.h"
#include "operations/register_read.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

MainPause PauseMain(Context& c, const QString& device)
{
    MainPause pause{c.Timer2.Enabled(), false};
    c.Timer2.setEnabled(false);
    c.ui.frmMain->setEnabled(false);
    if (c.MSComm1.PortOpen() && c.MSComm1.OpenedDevice() == device) {
        c.exchange.ClosePort();
        pause.portClosed = true;
    }
    return pause;
}

void ResumeMain(Context& c, const MainPause& pause)
{
    if (pause.portClosed && !c.MSComm1.PortOpen()) {
        // As a port selection does: no message, but the status line says how
        // the open went, and the link must not look good on a port that did not open.
        if (OpenPort(c))
            OpenOnComm(c.MSComm1);
    }
    c.ui.frmMain->setEnabled(true);
    c.Timer2.setEnabled(pause.polling);
}

void UseFinding(Context& c, int port, const ScanFinding& finding)
{
    c.ui.txtStationID->setText(QString::number(finding.address));
    if (const int rate = c.ui.Combo2->findText(QString::number(finding.baud)); rate >= 0) {
        c.ui.Combo2->setCurrentIndex(rate);
        BaudChoice(c);
    }
    if (port >= 1 && port <= c.ui.Combo1->count()) {
        c.ui.Combo1->setCurrentIndex(port - 1);
        PortSelection(c);
    }
    RegisterRead(c);
}
