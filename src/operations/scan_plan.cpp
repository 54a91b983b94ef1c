#include "operations/scan_plan.h"

#include "framing/line_timing.h"
#include "framing/register_decoding.h"

#include <algorithm>

using framing::Verdict;

namespace {

constexpr std::uint8_t kReadFunction = 3;
constexpr std::uint8_t kCo2Register = 0;
constexpr int kStepsPerRate = 1 + kScanAddresses;

std::uint8_t At(QByteArrayView bytes, qsizetype i) { return static_cast<std::uint8_t>(bytes[i]); }

}  // namespace

QList<int> ScanRates() { return {9600, 19200}; }

SentRequest ScanRequest(const ScanStep& step)
{
    if (step.address == framing::kConfigAddress)
        return {framing::RequestKind::AddressRead, framing::AddressReadFrame()};
    return {framing::RequestKind::RegisterRead,
            framing::RegisterReadFrame(static_cast<std::uint8_t>(step.address), kReadFunction, kCo2Register, 1)};
}

std::optional<ScanStep> NextScanStep(const ScanStep& done, bool sound, int rates)
{
    const bool rateDone = done.address == kScanLastAddress || (done.address == framing::kConfigAddress && sound);
    if (rateDone)
        return done.rate + 1 < rates ? std::optional<ScanStep>(ScanStep{done.rate + 1, framing::kConfigAddress})
                                     : std::nullopt;
    if (done.address == framing::kConfigAddress)
        return ScanStep{done.rate, kScanFirstAddress};
    return ScanStep{done.rate, done.address + 1};
}

int ScanStepsLeft(const ScanStep& next, int rates)
{
    const int thisRate = next.address == framing::kConfigAddress ? kStepsPerRate : kScanLastAddress - next.address + 1;
    return thisRate + (rates - next.rate - 1) * kStepsPerRate;
}

double ScanStepMs(int baud, int timeoutMs)
{
    // The line's timing, unrounded: the request, then the silence before the next.
    const double characterMs = framing::kBitsPerCharacter * 1000.0 / baud;
    const double gapMs = baud > framing::kFixedGapAboveBaud ? double(framing::kFixedFrameGapUs) / 1000.0
                                                            : framing::kFrameGapHalfCharacters / 2.0 * characterMs;
    return static_cast<double>(framing::Frame{}.size()) * characterMs + gapMs + timeoutMs;
}

double ScanMsLeft(const ScanStep& next, const QList<int>& rates, int timeoutMs)
{
    double ms = 0;
    for (int rate = next.rate; rate < rates.size(); ++rate) {
        const int steps = rate == next.rate ? ScanStepsLeft(next, next.rate + 1) : kStepsPerRate;
        ms += steps * ScanStepMs(rates[rate], timeoutMs);
    }
    return ms;
}

std::optional<ScanFinding> FindingOf(const ScanStep& step, int baud, QByteArrayView reply,
                                     const framing::Judgement& judgement)
{
    if (judgement.verdict != Verdict::Sound && judgement.verdict != Verdict::Exception)
        return std::nullopt;
    ScanFinding finding{step.address == framing::kConfigAddress ? At(reply, 0) : step.address, baud, std::nullopt,
                        judgement};
    // Register 0 as the value boxes show it.
    if (judgement.verdict == Verdict::Sound)
        finding.co2 = framing::ValueOf(framing::DecodeRegisters(reply, u"0"), framing::kCo2Box);
    return finding;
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
    if (same->judgement.verdict == Verdict::Sound || finding.judgement.verdict != Verdict::Sound)
        return false;
    *same = finding;
    return true;
}
