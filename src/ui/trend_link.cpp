/*
 * Takes the CO2 value and alarm limit out of judged replies and hands them to the trend window, or
 * holds them until there is one. Show is the handover: it makes the window, replays pending_ in
 * order and passes on the remembered limit. After that Add goes straight to the window and
 * pending_ stays empty.
 */
#include "ui/trend_link.h"

#include "framing/register_decoding.h"
#include "operations/traffic.h"
#include "ui/pictures.h"
#include "ui/trend_window.h"

#include <QDateTime>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

TrendLink::TrendLink(Traffic& traffic, QWidget& mainWindow)
{
    // A shortcut of the window, not a control: the layout stays as it is.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), &mainWindow);
    connect(shortcut, &QShortcut::activated, this, &TrendLink::Show);
    // With this as the context object, the connection ends when the link is destroyed.
    connect(&traffic, &Traffic::ReplyJudged, this,
            [this](const SentRequest& request, const QByteArray&, const framing::Judgement& judgement,
                   const framing::RegisterDecoding& decoding) {
                if (judgement.verdict != framing::Verdict::Sound || request.kind != framing::RequestKind::RegisterRead)
                    return;
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                // As the boxes show them: only the registers this read reached.
                if (const auto co2 = framing::ValueOf(decoding, framing::kCo2Box))
                    Add(now, *co2);
                if (const auto alarm = framing::ValueOf(decoding, framing::kAlarmLimitBox))
                    SetAlarm(*alarm);
            });
}

// Defined here because destroying window_ needs the complete TrendWindow, which the header only
// declares.
TrendLink::~TrendLink() = default;

void TrendLink::Show()
{
    if (!window_) {
        window_ = std::make_unique<TrendWindow>();
        window_->setWindowIcon(ProgramIcon());
        for (const Reading& r : pending_)
            window_->AddReading(QDateTime::fromMSecsSinceEpoch(r.msecs), r.ppm);
        pending_.clear();
        // clear alone keeps the vector's capacity, and pending_ is not filled again once the
        // window exists.
        pending_.shrink_to_fit();
        if (alarm_)
            window_->SetAlarmLimit(*alarm_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TrendLink::Add(qint64 msecs, int ppm)
{
    if (window_)
        window_->AddReading(QDateTime::fromMSecsSinceEpoch(msecs), ppm);
    else
        pending_.push_back({msecs, ppm});
}

void TrendLink::SetAlarm(int ppm)
{
    // An unchanged limit is not passed on again. An empty alarm_ equals no number, so the first
    // limit gets through.
    if (alarm_ == ppm)
        return;
    alarm_ = ppm;
    if (window_)
        window_->SetAlarmLimit(ppm);
}
