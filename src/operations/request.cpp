#include "operations/request.h"

#include "framing/hex_text.h"
#include "operations/context.h"

#include <QLabel>
#include <QPlainTextEdit>

void QuietLine(SerialControl& comm)
{
    comm.setInBufferCount(0);
    comm.setInputLen(0);
    comm.setInputMode(1);
    comm.setRThreshold(0);
}

void KeepCrc(Context& c, const framing::Frame& frame)
{
    c.state.HiByte = frame[6];
    c.state.LoByte = frame[7];
}

QByteArray Bytes(const framing::Frame& frame)
{
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

void ShowRequest(Context& c, const framing::Frame& frame)
{
    c.state.CmdText += framing::FrameText(frame);
    // Polling sends the same request again and again; relaying out the same
    // text on every tick is work the display does not need.
    if (c.ui.txtCommand->toPlainText() != c.state.CmdText)
        c.ui.txtCommand->setPlainText(c.state.CmdText);
}

void WriteIfOpen(Context& c, const framing::Frame& frame)
{
    if (c.MSComm1.PortOpen()) {
        BringToFront(c.ui.imgConnected);
        c.MSComm1.Output(Bytes(frame));
    } else {
        BringToFront(c.ui.imgNotConnected);
    }
}
