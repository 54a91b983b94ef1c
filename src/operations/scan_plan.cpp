/*
 * Decides, without touching the port, which request a scan sends next, how much of the scan
 * remains and which devices the replies reveal. The caller turns a step into a frame with
 * ScanRequest, has the reply judged, and hands that judgement to FindingOf and ListFinding, then
 * to NextScanStep for the following step. No state is kept here between calls: the current step
 * and the list of findings belong to the caller.
 */
#include "operations/scan_plan.h"

#include "framing/line_timing.h"
#include "framing/register_decoding.h"

#include <algorithm>

using framing::Verdict;

namespace {

constexpr std::uint8_t kReadFunction = 3;
constexpr std::uint8_t kCo2Register = 0;
// The address read, its confirming read and the addresses.
constexpr int kStepsPerRate = 1 + 1 + kScanAddresses;

// The address alone does not decide: a sensor whose own address is 250 gets a confirming step to
// 250, which must go out as a register read.
bool IsAddressRead(const ScanStep& step) { return step.address == framing::kConfigAddress && !step.confirming; }

bool IsDevice(const framing::Judgement& judgement)
{
    return judgement.verdict == Verdict::Sound || judgement.verdict == Verdict::Exception;
}

// A device's own address: 0 is the broadcast, no device answers from it or from above 250.
bool IsDeviceAddress(int address) { return address >= kScanFirstAddress && address <= framing::kConfigAddress; }

// With two rates, index 2 gives no step, which ends the scan.
std::optional<ScanStep> FirstOfRate(int rate, int rates)
{
    return rate < rates ? std::optional<ScanStep>(ScanStep{rate}) : std::nullopt;
}

}  // namespace

QList<int> ScanRates() { return {9600, 19200}; }

SentRequest ScanRequest(const ScanStep& step)
{
    if (IsAddressRead(step))
        return {framing::RequestKind::AddressRead, framing::AddressReadFrame()};
    return {framing::RequestKind::RegisterRead,
            framing::RegisterReadFrame(static_cast<std::uint8_t>(step.address), kReadFunction, kCo2Register, 1)};
}

std::optional<ScanStep> NextScanStep(const ScanStep& done, const framing::Judgement& judgement, int rates)
{
    const ScanStep sweep{done.rate, kScanFirstAddress};
    if (IsAddressRead(done)) {
        // An address read answered by 17 leads to a confirming step to 17; one that names 0 or 251
        // starts the sweep at address 1.
        if (IsDevice(judgement) && IsDeviceAddress(judgement.answeringAddress))
            return ScanStep{done.rate, judgement.answeringAddress, true};
        return sweep;
    }
    if (done.confirming) {
        // An exception does not confirm the device, so the sweep follows and reads that address
        // again.
        const bool confirmed = judgement.verdict == Verdict::Sound && judgement.answeringAddress == done.address;
        return confirmed ? FirstOfRate(done.rate + 1, rates) : sweep;
    }
    if (done.address >= kScanLastAddress)
        return FirstOfRate(done.rate + 1, rates);
    return ScanStep{done.rate, done.address + 1};
}

int ScanStepsLeft(const ScanStep& next, int rates)
{
    // With two rates, at index 0: the address read leaves 251 + 251 = 502 steps, a confirming read
    // 250 + 251 = 501, address 249 leaves 1 + 251 = 252.
    const int thisRate = IsAddressRead(next) ? kStepsPerRate
                         : next.confirming   ? 1 + kScanAddresses
                                             : kScanLastAddress - next.address + 1;
    return thisRate + (rates - next.rate - 1) * kStepsPerRate;
}

double ScanStepMs(int baud, int timeoutMs)
{
    // The line's timing, unrounded: the request, then the silence before the next.
    const double characterMs = framing::kBitsPerCharacter * 1000.0 / baud;
    // The constant counts half characters, hence the division by 2.0, which also keeps the
    // fraction.
    const double gapMs = baud > framing::kFixedGapAboveBaud ? double(framing::kFixedFrameGapUs) / 1000.0
                                                            : framing::kFrameGapHalfCharacters / 2.0 * characterMs;
    return static_cast<double>(framing::Frame{}.size()) * characterMs + gapMs + timeoutMs;
}

double ScanMsLeft(const ScanStep& next, const QList<int>& rates, int timeoutMs)
{
    double ms = 0;
    for (int rate = next.rate; rate < rates.size(); ++rate) {
        // Passing next.rate + 1 as the number of rates makes ScanStepsLeft count this rate alone;
        // later rates have their own cost per step.
        const int steps = rate == next.rate ? ScanStepsLeft(next, next.rate + 1) : kStepsPerRate;
        ms += steps * ScanStepMs(rates[rate], timeoutMs);
    }
    return ms;
}

std::optional<ScanFinding> FindingOf(const ScanStep& step, int baud, QByteArrayView reply,
                                     const framing::Judgement& judgement)
{
    if (IsAddressRead(step))
        return std::nullopt;
    ScanFinding finding{judgement.answeringAddress, baud, std::nullopt, judgement};
    if (judgement.verdict == Verdict::OtherDevice) {
        if (!IsDeviceAddress(finding.address))
            return std::nullopt;
        // If 5 answers while 6 is awaited, the reply is judged again as the answer to a read of 5.
        // The true matters for address 250: without it ScanRequest would build the address read.
        const SentRequest own = ScanRequest({step.rate, finding.address, true});
        finding.judgement = framing::JudgeReply(own.kind, own.frame, reply);
        finding.late = true;
    }
    if (!IsDevice(finding.judgement))
        return std::nullopt;
    // Register 0 as the value boxes show it.
    if (finding.judgement.verdict == Verdict::Sound)
        finding.co2 = framing::ValueOf(framing::DecodeRegisters(reply, u"0"), framing::kCo2Box);
    return finding;
}

QString FoundOutcome(const ScanFinding& finding)
{
    const QString found = QStringLiteral("found");
    return finding.judgement.verdict == Verdict::Sound ? found
                                                       : found + u'-' + framing::VerdictName(finding.judgement);
}

bool ListFinding(std::vector<ScanFinding>& found, const ScanFinding& finding)
{
    const auto same = std::find_if(found.begin(), found.end(), [&](const ScanFinding& f) {
        return f.address == finding.address && f.baud == finding.baud;
    });
    if (same == found.end()) {
        found.push_back(finding);
        return true;
    }
    // A sound entry is never replaced, and a second exception changes nothing, so a repeat returns
    // false and the caller announces nothing.
    if (same->judgement.verdict == Verdict::Sound || finding.judgement.verdict != Verdict::Sound)
        return false;
    *same = finding;
    return true;
}
