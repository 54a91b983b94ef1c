#pragma once
#include "framing/frames.h"
#include "framing/reply_judgement.h"
#include "operations/shared_state.h"

#include <QByteArrayView>
#include <QList>
#include <optional>
#include <vector>

// The finder's way through the line, as pure functions. For each rate of the
// baud list, one address read at 250 first: every sensor answers it, so a
// single sensor gives itself away in one request. The device it names is
// asked again at its own address, a read of register 0: that confirms it
// (the clashing answers of several sensors may by chance make a sound frame
// that names none of them) and gives its CO2. Without a confirmed device
// (nothing, several sensors spoiling each other's answers, a confirming read
// that fails) a read of register 0 goes to each address from 1 to 249.

inline constexpr int kScanFirstAddress = 1;
// Addresses are set up to 250, and 250 is the one every sensor answers: 249
// is the highest that tells one sensor of a bus from the others.
inline constexpr int kScanLastAddress = 249;
inline constexpr int kScanAddresses = kScanLastAddress - kScanFirstAddress + 1;
inline constexpr int kScanDefaultTimeoutMs = 30;
inline constexpr int kScanMinTimeoutMs = 1;
inline constexpr int kScanMaxTimeoutMs = 5000;

// The baud list's rates, in its order, at 8N1.
QList<int> ScanRates();

// One request of the scan: the rate it goes at (an index into the rates) and
// the address it goes to, 250 for the address read; `confirming` for the read
// of the address that the address read named.
struct ScanStep {
    int rate = 0;
    int address = framing::kConfigAddress;
    bool confirming = false;
    bool operator==(const ScanStep&) const = default;
};

inline constexpr ScanStep kFirstScanStep{};

// The request of a step: the address read at 250, else a read of register 0.
SentRequest ScanRequest(const ScanStep& step);

// The step after `done`, judged `judgement`; none after the last. A device
// that the address read names (a sound or exception reply) is read at its
// own address next; when that read is sound from it, the rate's addresses
// are left out, otherwise they are all read.
std::optional<ScanStep> NextScanStep(const ScanStep& done, const framing::Judgement& judgement, int rates);

// Steps from `next` to the end, at most: each rate's confirming read and its
// addresses counted in full.
int ScanStepsLeft(const ScanStep& next, int rates);

// What a step costs on the line at most: the request, the 3.5 characters of
// silence after it and the response timeout.
double ScanStepMs(int baud, int timeoutMs);

// The line's own limit for the steps from `next` to the end.
double ScanMsLeft(const ScanStep& next, const QList<int>& rates, int timeoutMs);

// A device the scan has met: where, what it said (judged as the reply to its
// own read), and its CO2 value when its reply was sound. `late` when the
// reply came while another request was awaited.
struct ScanFinding {
    int address = 0;
    int baud = 0;
    std::optional<int> co2;
    framing::Judgement judgement;
    bool late = false;
    bool operator==(const ScanFinding&) const = default;
};

// What a step's reply tells. A sound reply is a device found, with the CO2
// of register 0; an exception reply is a device that is there but refused
// the read. A whole frame of another device with its CRC good is that
// device's late answer to its own read, which came after its timeout: judged
// as that, it lists the device that sent it. Anything else (nothing, noise, a
// bad CRC, a cut reply) shows no device, and neither does the address read,
// whose device is listed only once its own read confirms it.
std::optional<ScanFinding> FindingOf(const ScanStep& step, int baud, QByteArrayView reply,
                                     const framing::Judgement& judgement);

// The record's outcome for a device listed: "found", or "found-exception-NN"
// for one that refused the read.
QString FoundOutcome(const ScanFinding& finding);

// Lists a finding, once per address and rate: a sound reply takes the place
// of an exception met before, never the other way. True when the list changed.
bool ListFinding(std::vector<ScanFinding>& found, const ScanFinding& finding);
