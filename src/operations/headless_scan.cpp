/*
 * Runs a device scan from the command line, turning the signals of a Scan into lines of text and
 * its end into an exit code. Findings go to out, while progress, complaints and the summary go to
 * err, so out can be piped on its own. The scan runs in a local event loop that its Finished
 * signal quits. A stop signal or a failed write to out cancels the scan, and control still passes
 * through the summary to the return code.
 */
#include "operations/headless_scan.h"

#include "operations/run_record.h"

#include "operations/commissioning_record.h"
#include "operations/line_writer.h"
#include "operations/scan.h"
#include "operations/status_words.h"
#include "operations/stop_signals.h"
#include "serial/serial_control.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <memory>

namespace {

constexpr int kProgressEvery = 25;  // addresses between progress lines

// One decimal is kept: 12345 ms gives "12.3 s".
QString Seconds(double ms) { return QString::number(ms / 1000.0, 'f', 1) + QStringLiteral(" s"); }

QString ProgressLine(const Scan::Progress& p)
{
    if (p.address == framing::kConfigAddress)
        return QStringLiteral("%1 baud: address read at 250, step %2 of %3, at most %4 left")
            .arg(p.baud)
            .arg(p.done)
            .arg(p.total)
            .arg(Seconds(p.msLeft));
    return QStringLiteral("%1 baud: address %2 of %3, step %4 of %5, at most %6 left")
        .arg(p.baud)
        .arg(p.address)
        .arg(kScanLastAddress)
        .arg(p.done)
        .arg(p.total)
        .arg(Seconds(p.msLeft));
}

}  // namespace

QString FindingLine(const ScanFinding& finding)
{
    // A finding without a CO2 value gets "-", so the line keeps its four fields. The last two
    // texts go in with one arg call, which never searches one of them for place markers meant for
    // the other.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(finding.address)
        .arg(finding.baud)
        .arg(finding.co2 ? QString::number(*finding.co2) : QStringLiteral("-"),
             framing::VerdictName(finding.judgement));
}

int RunHeadlessScan(const HeadlessScanOptions& options, LineOutput& out, LineOutput& err)
{
    // Declared before the scan, which holds a bare pointer to it, so it is destroyed after the
    // scan. It can be null, hence the test before Lost() below.
    std::unique_ptr<CommissioningRecord> record;
    if (!OpenRunRecord(options.recordPath, err, record))
        return kScanCannotStart;
    SerialControl comm;
    if (!comm.setCommPort(options.comPort)) {
        err.Write(kRunComplaint + QStringLiteral("port COM%1 is outside COM1-COM255").arg(options.comPort));
        return kScanCannotStart;
    }
    Scan scan(comm, options.timeoutMs, ScanRates(), record.get());
    QEventLoop loop;
    StopSignals stops;
    QObject::connect(&stops, &StopSignals::Raised, &scan, [&scan](int) { scan.Cancel(); });
    QObject::connect(&scan, &Scan::Finished, &loop, &QEventLoop::quit);
    bool outputFailed = false;
    QObject::connect(&scan, &Scan::Listed, &scan, [&](const ScanFinding& finding) {
        // Nobody takes the lines any more (a closed pipe, a full disk): said once, and the scan ends.
        if (out.Write(FindingLine(finding)) == LineFate::Failed && !outputFailed) {
            outputFailed = true;
            TellOutputLost(out, err);
            scan.Cancel();
        }
        // A signal that came while a reader held the line: no further step.
        if (StopRaised())
            scan.Cancel();
    });
    // No rate is 0, so the first step prints the heading, and later ones only when the rate
    // changes.
    int lastBaud = 0;
    QObject::connect(&scan, &Scan::Stepped, &scan, [&](const Scan::Progress& p) {
        if (p.baud != lastBaud)
            err.Write(QStringLiteral("scanning COM%1 (%2) at %3 baud, response timeout %4 ms")
                          .arg(options.comPort)
                          .arg(scan.Device())
                          .arg(p.baud)
                          .arg(options.timeoutMs));
        lastBaud = p.baud;
        if (p.address == framing::kConfigAddress || p.address % kProgressEvery == 0)
            err.Write(ProgressLine(p));
        if (StopRaised())
            scan.Cancel();
    });
    QElapsedTimer clock;
    clock.start();
    // The handlers are connected before this call because steps can be reported during it.
    if (!scan.Start()) {
        err.Write(kRunComplaint + WordsOf(FailedOpen(comm)));
        return kScanCannotStart;
    }
    // Start may already have ended it (a signal while its first line was held).
    if (scan.Running())
        loop.exec();
    const QString how = scan.Ended() == Scan::End::Cancelled    ? QStringLiteral("cancelled")
                        : scan.Ended() == Scan::End::PortFailed ? QStringLiteral("port lost")
                                                                : QStringLiteral("done");
    err.Write(QStringLiteral("scan %1 after %2 (response timeout %3 ms): %4 found")
                  .arg(how, Seconds(double(clock.elapsed())))
                  .arg(options.timeoutMs)
                  .arg(scan.Found().size()));
    // Tested before the way the scan ended: a failed out also cancels the scan, which would
    // otherwise return kScanCutShort.
    if (outputFailed || (record && record->Lost() > 0))
        return kScanOutputLost;
    if (scan.Ended() != Scan::End::Completed)
        return kScanCutShort;
    return scan.Found().empty() ? kScanNothingFound : kScanSomethingFound;
}
