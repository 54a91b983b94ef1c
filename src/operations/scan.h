#pragma once
#include "operations/exchange.h"
#include "operations/scan_plan.h"
#include "operations/shared_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <optional>
#include <vector>

class CommissioningRecord;
class SerialControl;

// Steps through the scan plan on a serial control: opens its port at each
// rate, sends each step's request and judges what comes back as every reply
// is judged, at the line's pace. The next request goes 3.5 characters after
// the last one is settled, by its reply or its response timeout, so that
// absent addresses cost no more than the timeout and that silence. Bytes that
// come meanwhile (an answer begun after the timeout) hold the next request
// until they end; they are judged as an answer to the request settled last.
class Scan : public QObject {
    Q_OBJECT
public:
    enum class End { Completed, Cancelled, PortFailed };

    // Where the scan stands after sending a request.
    struct Progress {
        int baud = 0;
        int address = 0;    // 250 for the address read
        int done = 0;       // requests sent so far, this one included
        int total = 0;      // done plus the most still to come
        double msLeft = 0;  // the line's own limit for the rest
    };

    // comm's CommPort is the port scanned; comm is the scan's until it ends.
    // Found devices also go to `record`, when given, as rows "found" (or
    // "found-exception-NN").
    Scan(SerialControl& comm, int timeoutMs = kScanDefaultTimeoutMs, QList<int> rates = ScanRates(),
         CommissioningRecord* record = nullptr, QObject* parent = nullptr);
    ~Scan() override;

    // Opens the port at the first rate and sends the first request. False
    // when the port does not open: nothing started, nothing is signalled.
    bool Start();
    // Ends at once: the request on its way is dropped, the port closed.
    void Cancel();

    bool Running() const { return step_.has_value(); }
    int TimeoutMs() const { return timeoutMs_; }
    const std::vector<ScanFinding>& Found() const { return found_; }
    std::optional<End> Ended() const { return end_; }
    // The device the port stood for when it last opened.
    QString Device() const { return device_; }

Q_SIGNALS:
    void Stepped(const Scan::Progress& progress);
    // A device listed, or its row bettered (an exception replaced by a sound reply).
    void Listed(const ScanFinding& finding);
    void Finished(Scan::End end);

private:
    // What was asked last, while the quiet after it runs.
    struct Asked {
        ScanStep step;
        SentRequest request;
        QDateTime sentAt;
    };

    void Send();
    void OnSettled(const Settlement& settlement);
    void OnStray(const QByteArray& bytes);
    // Lists the device that a reply to a step's request shows, if any.
    void Consider(const Asked& asked, const QByteArray& reply, const framing::Judgement& judgement);
    bool OpenAt(int rate);
    void Finish(End end);

    SerialControl& comm_;
    Exchange exchange_;
    const int timeoutMs_;
    const QList<int> rates_;
    CommissioningRecord* record_;
    int previousTimeoutMs_ = 0;
    std::optional<ScanStep> step_;
    std::optional<Asked> asked_;  // the request settled last, until the next goes
    bool held_ = false;           // the next request has waited once for bytes on the line
    int sent_ = 0;
    QString device_;
    std::vector<ScanFinding> found_;
    std::optional<End> end_;
    QTimer gap_;  // the 3.5 characters after each settled request
};
