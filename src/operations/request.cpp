#include "operations/request.h"

#include "framing/hex_text.h"
#include "operations/context.h"
#include "operations/reply_handler.h"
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

// The receive threshold: the bytes the reply handler uses. The two writes are
// echoed in eight bytes, of which only the first six are used.
int ThresholdOf(RequestKind kind, const Frame& frame)
{
    switch (kind) {
    case RequestKind::RegisterRead: return framing::RegisterReadReplyLength(frame[5]);
    case RequestKind::ParameterWrite: return framing::kParameterWriteReplyLength;
    case RequestKind::AddressChange: return framing::kAddressChangeReplyLength;
    case RequestKind::AddressRead: return framing::kAddressReadReplyLength;
    }
    return 0;
}

// Discards what waits on the line and switches receive events off while the
// request is prepared, so that a stale byte cannot pass for its reply.
void QuietLine(SerialControl& comm)
{
    comm.setInBufferCount(0);
    comm.setInputLen(0);
    comm.setInputMode(1);
    comm.setRThreshold(0);
}

void ShowRequest(Context& c, const Frame& frame)
{
    c.state.CmdText += framing::FrameText(frame);
    // Polling sends the same request again and again; relaying out the same
    // text on every tick is work the display does not need.
    if (c.ui.txtCommand->toPlainText() != c.state.CmdText)
        c.ui.txtCommand->setPlainText(c.state.CmdText);
}

void Write(Context& c, const Frame& frame)
{
    c.MSComm1.Output(framing::FrameBytes(frame));
    c.state.SinceWritten.start();
    Q_EMIT c.traffic.RequestSent(*c.state.Request);
}

}  // namespace

void SendRequest(Context& c, RequestKind kind, const Frame& frame)
{
    const KindRules rules = RulesOf(kind);
    SerialControl& comm = c.MSComm1;
    // Whatever came of the last request is judged before this one's discard.
    ConcludeAwaitedReply(c);
    c.state.SinceWritten.invalidate();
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
    c.state.RecLength = static_cast<std::int16_t>(ArmForReply(comm, kind, frame));

    if (rules.isRead) {
        Write(c, frame);
        ShowRequest(c, frame);
        return;
    }
    ShowRequest(c, frame);
    if (comm.PortOpen()) {
        BringToFront(c.ui.imgConnected);
        Write(c, frame);
    } else {
        BringToFront(c.ui.imgNotConnected);
        ShowStatus(c, PortEventOf(c, PortEvent::Kind::NotOpen));
    }
}

int ArmForReply(SerialControl& comm, RequestKind kind, const Frame& frame)
{
    QuietLine(comm);
    const int threshold = ThresholdOf(kind, frame);
    comm.setRThreshold(threshold);
    comm.AwaitReply(framing::ShapeOf(kind, frame));
    return threshold;
}
