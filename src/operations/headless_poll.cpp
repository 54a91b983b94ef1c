#include "operations/headless_poll.h"

#include "framing/frames.h"
#include "framing/register_decoding.h"
#include "framing/reply_judgement.h"
#include "operations/commissioning_record.h"
#include "operations/line_writer.h"
#include "operations/poll_report.h"
#include "operations/run_record.h"
#include "operations/exchange.h"
#include "operations/status_words.h"
#include "operations/stray_lines.h"
#include "operations/stop_signals.h"
#include "serial/serial_control.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <optional>

using framing::RequestKind;

namespace {

constexpr std::uint8_t kFirstRegister = 0;
constexpr std::uint8_t kRegisters = 8;
constexpr std::uint8_t kReadFunction = 3;
const QString kSettings = QStringLiteral("9600,N,8,1");

// What is wrong with the options, empty when nothing is.
QString OptionsProblem(const HeadlessPollOptions& o)
{
    if (o.intervalMs < kPollMinIntervalMs || o.intervalMs > kPollMaxIntervalMs)
        return QStringLiteral("interval %1 ms is outside %2-%3")
            .arg(o.intervalMs)
            .arg(kPollMinIntervalMs)
            .arg(kPollMaxIntervalMs);
    if (o.count < 0)
        return QStringLiteral("count %1 is negative").arg(o.count);
    if (o.address < kPollMinAddress || o.address > kPollMaxAddress)
        return QStringLiteral("address %1 is outside %2-%3").arg(o.address).arg(kPollMinAddress).arg(kPollMaxAddress);
    if (o.comPort < 1 || o.comPort > 255)
        return QStringLiteral("port COM%1 is outside COM1-COM255").arg(o.comPort);
    if (o.timeoutMs < kMinReplyTimeoutMs || o.timeoutMs > kMaxReplyTimeoutMs)
        return QStringLiteral("timeout %1 ms is outside %2-%3")
            .arg(o.timeoutMs)
            .arg(kMinReplyTimeoutMs)
            .arg(kMaxReplyTimeoutMs);
    return {};
}

// One run: a tick sends the next request, the exchange settling the last one
// on what has come of it first; each settlement makes one line and one row.
class Poll {
public:
    Poll(const HeadlessPollOptions& o, SerialControl& comm, CommissioningRecord* record, LineOutput& out,
         LineOutput& err)
        : options_(o), request_{RequestKind::RegisterRead,
                                framing::RegisterReadFrame(static_cast<std::uint8_t>(o.address), kReadFunction,
                                                           kFirstRegister, kRegisters)},
          comm_(comm), exchange_(comm), record_(record), out_(out), err_(err)
    {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(o.intervalMs);
        QObject::connect(&ticker_, &QTimer::timeout, &loop_, [this] { Tick(); });
        QObject::connect(&exchange_, &Exchange::Settled, &loop_, [this](const Settlement& s) { OnSettled(s); });
        QObject::connect(&exchange_, &Exchange::Stray, &loop_, [this](const QByteArray& b) { OnStray(b); });
        QObject::connect(&exchange_, &Exchange::PortLost, &loop_, [this](const QString& r) { OnLost(r); });
        QObject::connect(&exchange_, &Exchange::LineError, &loop_, [this](const QString& r) {
            Complain(OpenedPortEvent(comm_, PortEvent::Kind::LineError, r));
        });
        QObject::connect(&stops_, &StopSignals::Raised, &loop_, [this](int) { OnStop(); });
        sinceStart_.start();
    }

    int Run()
    {
        QTimer::singleShot(0, &loop_, [this] {
            ticker_.start();
            Tick();
        });
        loop_.exec();
        ticker_.stop();
        exchange_.ClosePort();
        tally_.lost = record_ ? record_->Lost() : 0;
        PrintSummary();
        if (tally_.lost > 0 || outputFailed_)
            return kPollOutputLost;
        return !lost_ && tally_.sound == tally_.sent ? kPollAllSound : kPollSomeNotSound;
    }

private:
    // Asked after the last request is settled, so the tally counts every request sent.
    // A signal counts from the moment it came, before the event loop hears of it.
    bool Done() const { return stopping_ || StopRaised() || (options_.count > 0 && tally_.sent >= options_.count); }

    void Tick()
    {
        exchange_.Settle(SettledBy::Superseded);
        if (Done()) {
            loop_.quit();
            return;
        }
        sentAt_ = QDateTime::currentDateTime();
        // The row's request before its end: a write that fails is settled at once.
        if (record_)
            record_->Sent(comm_.OpenedDevice(), request_, sentAt_);
        exchange_.Send(request_);
    }

    void OnSettled(const Settlement& s)
    {
        if (s.by == SettledBy::WriteFailed)
            Complain(OpenedPortEvent(comm_, PortEvent::Kind::WriteFailed, s.reason));
        Conclude(s.reply, s.judgement);
        if (Done())
            loop_.quit();
    }

    // Never a reply: said on stderr, at most one line a second.
    void OnStray(const QByteArray& bytes)
    {
        if (const auto line = strayLines_.Line(WordsOf(framing::StrayBurst(bytes.size())), sinceStart_.elapsed()))
            err_.Write(kRunComplaint + *line);
    }

    void OnLost(const QString& reason)
    {
        Complain(OpenedPortEvent(comm_, PortEvent::Kind::Lost, reason));
        lost_ = true;
        loop_.quit();
    }

    // A port event in the window's words.
    void Complain(const PortEvent& event) { err_.Write(kRunComplaint + WordsOf(event)); }

    void OnStop()
    {
        // The first signal lets the request on its way be judged; a second one does not wait.
        if (stopping_ || !exchange_.Pending())
            loop_.quit();
        stopping_ = true;
    }

    void Conclude(const QByteArray& reply, const framing::Judgement& judgement)
    {
        const bool sound = judgement.verdict == framing::Verdict::Sound;
        const framing::RegisterDecoding decoding =
            sound ? framing::DecodeRegisters(reply, u"0") : framing::RegisterDecoding{};
        if (record_)
            record_->Judged(request_, reply, judgement, decoding);
        const std::optional<int> co2 = framing::ValueOf(decoding, framing::kCo2Box);
        Print(PollLine(sentAt_, co2 ? QString::number(*co2) : QString(), framing::VerdictName(judgement)));
        tally_ = Tallied(tally_, sound, co2);
    }

    // A line a stalled reader did not take before a stop signal is not a
    // failure: the run is ending as asked.
    void Print(const QString& line)
    {
        if (out_.Write(line) == LineFate::Failed && !outputFailed_)
            OutputFailed();
    }

    // The summary of a run that a signal ended while a reader held stdout
    // goes to stderr instead, if that takes it.
    void PrintSummary()
    {
        const QString summary = SummaryLine(tally_);
        const LineFate fate = out_.Write(summary);
        if (fate == LineFate::Stalled)
            err_.Write(summary);
        else if (fate == LineFate::Failed && !outputFailed_)
            OutputFailed();
    }

    // Nobody takes the lines any more (a closed pipe, a full disk): said
    // once, and the run ends as a signal ends it.
    void OutputFailed()
    {
        outputFailed_ = true;
        TellOutputLost(out_, err_);
        stopping_ = true;
        if (!exchange_.Pending())
            loop_.quit();
    }

    const HeadlessPollOptions& options_;
    const SentRequest request_;
    SerialControl& comm_;
    Exchange exchange_;
    CommissioningRecord* record_;
    LineOutput& out_;
    LineOutput& err_;
    QEventLoop loop_;
    QTimer ticker_;
    StopSignals stops_;
    QDateTime sentAt_;
    QElapsedTimer sinceStart_;
    StrayLines strayLines_;
    bool stopping_ = false;
    bool lost_ = false;
    bool outputFailed_ = false;
    PollTally tally_;
};

}  // namespace

int RunHeadlessPoll(const HeadlessPollOptions& options, LineOutput& out, LineOutput& err)
{
    if (const QString problem = OptionsProblem(options); !problem.isEmpty()) {
        err.Write(kRunComplaint + problem);
        return kPollCannotStart;
    }
    SerialControl comm;
    comm.setCommPort(options.comPort);
    comm.setSettings(kSettings);
    comm.setReplyTimeoutMs(options.timeoutMs);
    if (!comm.setPortOpen(true)) {
        err.Write(kRunComplaint + WordsOf(FailedOpen(comm)));
        return kPollCannotStart;
    }
    std::unique_ptr<CommissioningRecord> record;
    if (!OpenRunRecord(options.recordPath, err, record))
        return kPollCannotStart;
    return Poll(options, comm, record.get(), out, err).Run();
}
