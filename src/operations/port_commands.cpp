#include "operations/port_commands.h"

#include "framing/entry_number.h"
#include "operations/context.h"
#include "operations/status_line.h"
#include "serial/serial_control.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kOpenCaption = QStringLiteral("打开串口");
const QString kCloseCaption = QStringLiteral("关闭串口");

}  // namespace

bool OpenPort(Context& c)
{
    SerialControl& comm = c.MSComm1;
    if (comm.setPortOpen(true)) {
        c.ui.Combo1->setToolTip({});
        ShowStatus(c, OpenedPortEvent(comm, PortEvent::Kind::Opened));
        return true;
    }
    const PortEvent failed = FailedOpen(comm);
    BringToFront(c.ui.imgNotConnected);
    c.ui.Combo1->setToolTip(WordsOf(failed));
    ShowStatus(c, failed);
    return false;
}

QString SettingsString(int rate) { return QString::number(rate) + QStringLiteral(",N,8,1"); }

void OpenOnComm(SerialControl& comm)
{
    comm.setRThreshold(1);
    comm.setInputMode(1);
}

void PortSelection(Context& c)
{
    SerialControl& comm = c.MSComm1;
    // What came of the request on its way is judged before the port goes.
    c.exchange.ClosePort();
    const int index = c.ui.Combo1->currentIndex();
    if (index == -1) {
        // The port is closed by now: the lamp says so before the box waits.
        BringToFront(c.ui.imgNotConnected);
        c.Show(QStringLiteral("请选择端口"));
        return;
    }
    comm.setCommPort(index + 1);
    c.state.CommNum = static_cast<std::int16_t>(comm.CommPort());
    comm.setSettings(SettingsString(c.state.CommRate));
    if (comm.PortOpen())
        return;
    // No message box here (start-up and a list choice stay silent), but the
    // link must not look good on a port that did not open.
    OpenPort(c);
    OpenOnComm(comm);
    c.state.PortReady = true;
}

void PortButton(Context& c)
{
    SerialControl& comm = c.MSComm1;
    const bool offersOpen = c.ui.cmdCom->text() == kOpenCaption;
    const bool open = comm.PortOpen();
    bool failed = false;
    if (offersOpen) {
        if (!open)
            comm.setSettings(SettingsString(c.state.CommRate));
        c.ui.cmdCom->setText(kCloseCaption);
        BringToFront(c.ui.imgConnected);
        if (!open) {
            failed = !OpenPort(c);
            // A port opened again (after a replug, say) polls again, as after
            // a port selection.
            if (!failed)
                c.state.PortReady = true;
        }
    } else {
        c.ui.cmdCom->setText(kOpenCaption);
        BringToFront(c.ui.imgNotConnected);
        if (open) {
            c.exchange.ClosePort();
            failed = comm.PortOpen();
            if (!failed)
                ShowStatus(c, OpenedPortEvent(comm, PortEvent::Kind::Closed));
        }
    }
    if (failed) {
        BringToFront(c.ui.imgNotConnected);
        c.Show(QStringLiteral("串口已打开或被占用！"), MessageBoxes::Icon::Exclamation, QStringLiteral("出错提示"));
    }
}

void BaudChoice(Context& c)
{
    const auto rate = framing::ReadNumber(c.ui.Combo2->currentText());
    if (rate && *rate > 0 && *rate <= 32767)
        c.state.CommRate = static_cast<std::int16_t>(*rate);
}
