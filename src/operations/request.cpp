#include "operations/request.h"

#include "framing/hex_text.h"
#include "operations/context.h"
#include "operations/exchange.h"
#include "operations/status_line.h"

#include <QLabel>
#include <QPlainTextEdit>

using framing::Frame;
using framing::RequestKind;

namespace {

const QString kPortClosedMessage = QStringLiteral("打开串口出错，请确定串口是否已被占用");

struct KindRules {
    CmdType cmdType;
    bool isRead;  // checks the port first, shows the request in flight, writes before showing
};

KindRules RulesOf(RequestKind kind)
{
    switch (kind) {
    case RequestKind::RegisterRead: return {CmdType::RegisterRead, true};
    case RequestKind::ParameterWrite: return {CmdType::AddressReply, false};
    case RequestKind::AddressChange: return {CmdType::AddressChange, false};
    case RequestKind::AddressRead: return {CmdType::AddressReply, false};
    }
    return {CmdType::None, false};
}

void ShowRequest(Context& c, const Frame& frame)
{
    c.state.CmdText += framing::FrameText(frame);
    // Polling sends the same request again and again; relaying out the same
    // text on every tick is work the display does not need.
    if (c.ui.txtCommand->toPlainText() != c.state.CmdText)
        c.ui.txtCommand->setPlainText(c.state.CmdText);
}

// Announced before the exchange writes it: a write that fails is settled at
// once, and the record takes the request before its end.
void Write(Context& c)
{
    Q_EMIT c.traffic.RequestSent(*c.state.Request);
    c.exchange.Send(*c.state.Request);
}

}  // namespace

void SendRequest(Context& c, RequestKind kind, const Frame& frame)
{
    const KindRules rules = RulesOf(kind);
    SerialControl& comm = c.MSComm1;
    // Whatever came of the last request is judged before this one's discard.
    c.exchange.Settle(SettledBy::Superseded);
    c.state.CmdText.clear();
    c.ui.txtState->clear();
    if (rules.isRead) {
        if (!comm.PortOpen()) {
            // The lamp and the status line say it before the box waits for its OK.
            BringToFront(c.ui.imgNotConnected);
            ShowStatus(c, PortEventOf(c, PortEvent::Kind::NotOpen));
            c.Show(kPortClosedMessage);
            c.state.PortReady = false;
            return;
        }
        BringToFront(c.ui.ImgYellow);
    }

    c.state.CmdType = rules.cmdType;
    c.state.HiByte = frame[6];
    c.state.LoByte = frame[7];
    c.state.Request = SentRequest{kind, frame};
    c.state.RecLength = static_cast<std::int16_t>(ReplyThreshold(kind, frame));

    if (rules.isRead) {
        Write(c);
        ShowRequest(c, frame);
        return;
    }
    ShowRequest(c, frame);
    if (comm.PortOpen()) {
        BringToFront(c.ui.imgConnected);
        Write(c);
    } else {
        BringToFront(c.ui.imgNotConnected);
        ShowStatus(c, PortEventOf(c, PortEvent::Kind::NotOpen));
    }
}
