#include "operations/reply_handler.h"

#include "framing/hex_text.h"
#include "framing/register_decoding.h"
#include "framing/reply_judgement.h"
#include "operations/context.h"
#include "operations/exchange.h"
#include "operations/status_line.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <limits>

using framing::Judgement;
using framing::Verdict;

namespace {

void ShowValues(Context& c, const framing::RegisterDecoding& decoding)
{
    // While polling most values repeat: a box is touched only when what it
    // shows changes, so a steady reading costs no relayout or repaint.
    for (const framing::BoxValue& value : decoding.values) {
        QLineEdit* edit = c.ui.txtValue[static_cast<std::size_t>(value.box)];
        const QString text = framing::ValueText(value);
        if (edit->text() != text)
            edit->setText(text);
    }
    for (int box : decoding.blackBoxes) {
        QLineEdit* edit = c.ui.txtValue[static_cast<std::size_t>(box)];
        QPalette palette = edit->palette();
        if (palette.color(QPalette::Active, QPalette::Text) == Qt::black
            && palette.color(QPalette::Inactive, QPalette::Text) == Qt::black)
            continue;
        palette.setColor(QPalette::Text, Qt::black);
        edit->setPalette(palette);
    }
}

void ShowAddress(Context& c, const QByteArray& reply, qsizetype index)
{
    if (reply.size() <= index)
        return;
    const QString text = QString::number(static_cast<std::uint8_t>(reply[index]));
    c.ui.txtSetID[0]->setText(text);
    c.ui.txtStationID->setText(text);
}

// Where the new address stands in the echo of an address change: the value
// written, byte 5 (byte 3 is the low byte of the register number, always 0).
constexpr qsizetype kEchoedAddress = 5;
constexpr qsizetype kAnsweringAddress = 0;

void CountSoundReply(Context& c)
{
    if (c.state.RecCount < std::numeric_limits<std::int32_t>::max())
        ++c.state.RecCount;
    c.ui.lblErrCounter->setText(QString::number(c.state.RecCount));
}

// What came after the last request, judged once: the boxes, the lamp, the
// status line and the record all take this one judgement.
void ShowReply(Context& c, const SentRequest& request, const QByteArray& reply, const Judgement& judgement)
{
    c.ui.txtState->setPlainText(framing::ReplyText(reply));
    const bool sound = judgement.verdict == Verdict::Sound;
    framing::RegisterDecoding decoding;
    if (sound && c.state.CmdType == CmdType::RegisterRead)
        decoding = framing::DecodeRegisters(reply, c.ui.txtStartID->text());
    if (sound) {
        CountSoundReply(c);
        switch (c.state.CmdType) {
        case CmdType::RegisterRead: ShowValues(c, decoding); break;
        case CmdType::AddressChange: ShowAddress(c, reply, kEchoedAddress); break;
        case CmdType::AddressReply: ShowAddress(c, reply, kAnsweringAddress); break;
        case CmdType::None: break;
        }
    }
    BringToFront(sound ? c.ui.imgConnected : c.ui.imgNotConnected);
    ShowStatus(c, judgement);
    // Announced once the window shows it, so that keeping a record never
    // delays the display.
    Q_EMIT c.traffic.ReplyJudged(request, reply, judgement, decoding);
}

}  // namespace

void ShowSettlement(Context& c, const Settlement& s)
{
    if (s.by != SettledBy::WriteFailed) {
        ShowReply(c, s.request, s.reply, s.judgement);
        return;
    }
    BringToFront(c.ui.imgNotConnected);
    ShowStatus(c, OpenedPortEvent(c.MSComm1, PortEvent::Kind::WriteFailed, s.reason));
    Q_EMIT c.traffic.ReplyJudged(s.request, s.reply, s.judgement, {});
}

void ShowStray(Context& c, const QByteArray& bytes)
{
    c.ui.txtState->setPlainText(framing::ReplyText(bytes));
    BringToFront(c.ui.imgNotConnected);
    ShowStatus(c, framing::StrayBurst(bytes.size()));
}

void ShowPortLost(Context& c, const QString& reason)
{
    BringToFront(c.ui.imgNotConnected);
    ShowStatus(c, OpenedPortEvent(c.MSComm1, PortEvent::Kind::Lost, reason));
}

void ShowLineError(Context& c, const QString& reason)
{
    ShowStatus(c, OpenedPortEvent(c.MSComm1, PortEvent::Kind::LineError, reason));
}
