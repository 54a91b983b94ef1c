#include "operations/headless_poll.h"

#include "framing/frames.h"
#include "framing/register_decoding.h"
#include "framing/reply_judgement.h"
#include "operations/commissioning_record.h"
#include "operations/line_writer.h"
#include "operations/poll_report.h"
#include "operations/run_record.h"
#include "operations/request.h"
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

// One run: a tick sends the next request after concluding the last one on
// what has come of it; a receive event concludes it with its judgement, the
// end of the timeout as no-reply.
class Poll {
public:
    Poll(const HeadlessPollOptions& o, SerialControl& comm, CommissioningRecord* record, LineOutput& out,
         LineOutput& err)
        : options_(o), request_{RequestKind::RegisterRead,
                                framing::RegisterReadFrame(static_cast<std::uint8_t>(o.address), kReadFunction,
                                                           kFirstRegister, kRegisters)},
          comm_(comm), record_(record), out_(out), err_(err)
    {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(o.intervalMs);
        QObject::connect(&ticker_, &QTimer::timeout, &loop_, [this] { Tick(); });
        QObject::connect(&comm_, &SerialControl::OnComm, &loop_, [this] { OnComm(); });
        QObject::connect(&stops_, &StopSignals::Raised, &loop_, [this](int) { OnStop(); });
    }

    int Run()
    {
        QTimer::singleShot(0, &loop_, [this] {
            ticker_.start();
            Tick();
        });
        loop_.exec();
        ticker_.stop();
        ConcludeWhatCame();
        tally_.lost = record_ ? record_->Lost() : 0;
        PrintSummary();
        if (tally_.lost > 0 || outputFailed_)
            return kPollOutputLost;
        return !lost_ && tally_.sound == tally_.sent ? kPollAllSound : kPollSomeNotSound;
    }

private:
    // Asked after the last request is concluded, so the tally counts every request sent.
    // A signal counts from the moment it came, before the event loop hears of it.
    bool Done() const { return stopping_ || StopRaised() || (options_.count > 0 && tally_.sent >= options_.count); }

    void Tick()
    {
        ConcludeWhatCame();
        if (Done()) {
            loop_.quit();
            return;
        }
        Send();
    }

    // The line's part of the window's request step, then the request written.
    void Send()
    {
        ArmForReply(comm_, request_.kind, request_.frame);
        sentAt_ = QDateTime::currentDateTime();
        sinceSent_.start();
        waiting_ = true;
        comm_.Output(framing::FrameBytes(request_.frame));
        if (record_)
            record_->Sent(comm_.OpenedDevice(), request_, sentAt_);
    }

    void OnComm()
    {
        if (comm_.CommEvent() == SerialControl::comEventDeviceLost) {
            err_.Write(kRunComplaint
                       + QStringLiteral("lost the port COM%1 (%2)").arg(QString::number(options_.comPort), comm_.DeviceName()));
            lost_ = true;
            loop_.quit();
            return;
        }
        if (comm_.CommEvent() == SerialControl::comEventNoReply) {
            if (waiting_)
                Conclude({}, framing::NoReplyAfter(comm_.ReplyTimeoutMs()));
            if (Done())
                loop_.quit();
            return;
        }
        if (comm_.CommEvent() != SerialControl::comEvReceive)
            return;
        const QByteArray reply = comm_.Input();
        // Later bytes against a request already judged: its first judgement stands.
        if (!waiting_)
            return;
        Conclude(reply, framing::JudgeReply(request_.kind, request_.frame, reply));
        if (Done())
            loop_.quit();
    }

    void OnStop()
    {
        // The first signal lets the request on its way be judged; a second one does not wait.
        if (stopping_ || !waiting_)
            loop_.quit();
        stopping_ = true;
    }

    // The request still waiting is judged on what has come of it before the
    // next request's discard: a reply cut short is not lost as no-reply.
    void ConcludeWhatCame()
    {
        if (!waiting_)
            return;
        const QByteArray reply = comm_.Input();
        Conclude(reply,
                 framing::JudgeSoFar(request_.kind, request_.frame, reply, static_cast<int>(sinceSent_.elapsed())));
    }

    void Conclude(const QByteArray& reply, const framing::Judgement& judgement)
    {
        waiting_ = false;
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
        if (!waiting_)
            loop_.quit();
    }

    const HeadlessPollOptions& options_;
    const SentRequest request_;
    SerialControl& comm_;
    CommissioningRecord* record_;
    LineOutput& out_;
    LineOutput& err_;
    QEventLoop loop_;
    QTimer ticker_;
    StopSignals stops_;
    QDateTime sentAt_;
    QElapsedTimer sinceSent_;
    bool waiting_ = false;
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
        const SerialControl::OpenFailure failure = comm.LastOpenFailure();
        err.Write(kRunComplaint
                  + QStringLiteral("cannot open the port COM%1 (%2: %3)")
                        .arg(QString::number(options.comPort), failure.device, failure.reason));
        return kPollCannotStart;
    }
    std::unique_ptr<CommissioningRecord> record;
    if (!OpenRunRecord(options.recordPath, err, record))
        return kPollCannotStart;
    return Poll(options, comm, record.get(), out, err).Run();
}
