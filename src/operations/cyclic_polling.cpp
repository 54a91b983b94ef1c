#include "operations/cyclic_polling.h"

#include "framing/entry_number.h"
#include "operations/context.h"
#include "operations/register_read.h"
#include "operations/status_line.h"

#include <QLabel>
#include <QLineEdit>

using namespace framing;

namespace {
constexpr int kMinInterval = 50;
constexpr int kMaxInterval = 60000;
constexpr long long kTickCounterWrap = 65535;
}  // namespace

void StartPolling(Context& c)
{
    c.ui.lblCounter->setText(QStringLiteral("1"));
    c.state.RecCount = 1;

    const auto entry = ReadNumber(c.ui.txtTimerSet->text());
    if (!entry) {
        c.Show(QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!"));
        return;
    }
    const double whole = WholePart(*entry);
    if (whole > kMaxInterval || whole < kMinInterval) {
        c.Show(QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!"));
        return;
    }
    c.Timer2.setInterval(static_cast<int>(RoundHalfEven(*entry)));
    c.Timer2.setEnabled(true);
    if (c.state.PortReady)
        return;
    // The ticks send nothing until the port is ready again: say so rather
    // than leave the engineer waiting.
    ShowStatus(c, PortEventOf(c, PortEvent::Kind::NotReady));
}

void StopPolling(Context& c) { c.Timer2.setEnabled(false); }

void PollTick(Context& c)
{
    if (c.openBoxes > 0)
        return;
    if (!ReadsAsNumber(c.ui.txtDataLength->text()))
        c.ui.txtDataLength->setText(QStringLiteral("1"));
    long long ticks = c.ui.lblCounter->text().toLongLong();
    if (ticks > kTickCounterWrap) {
        ticks = 0;
        c.ui.lblCounter->setText(QStringLiteral("0"));
    }
    if (!c.state.PortReady)
        return;
    c.ui.lblCounter->setText(QString::number(ticks + 1));
    // A refused entry would come back at every tick, each message straight
    // after the last was closed, leaving no moment to press 停止 or correct
    // it: polling stops as 停止 would, and 循环 starts it again.
    if (!RegisterRead(c))
        StopPolling(c);
}
