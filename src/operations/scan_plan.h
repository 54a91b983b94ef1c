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
// single sensor gives itself away in one request. Without one sound reply
// (nothing, or several sensors spoiling each other's answers) a read of
// register 0 goes to each address from 1 to 247.

inline constexpr int kScanFirstAddress = 1;
inline constexpr int kScanLastAddress = 247;  // the highest address a Modbus slave may have
inline constexpr int kScanAddresses = kScanLastAddress - kScanFirstAddress + 1;
inline constexpr int kScanDefaultTimeoutMs = 30;
inline constexpr int kScanMinTimeoutMs = 1;
inline constexpr int kScanMaxTimeoutMs = 5000;

// The baud list's rates, in its order, at 8N1.
QList<int> ScanRates();

// One request of the scan: the rate it goes at (an index into the rates) and
// the address it goes to, 250 for the address read.
struct ScanStep {
    int rate = 0;
    int address = framing::kConfigAddress;
    bool operator==(const ScanStep&) const = default;
};

inline constexpr ScanStep kFirstScanStep{};

// The request of a step: the address read at 250, else a read of register 0.
SentRequest ScanRequest(const ScanStep& step);

// The step after `done`, none after the last. A sound reply to the address
// read leaves out that rate's addresses.
std::optional<ScanStep> NextScanStep(const ScanStep& done, bool sound, int rates);

// Steps from `next` to the end, each rate's addresses counted in full.
int ScanStepsLeft(const ScanStep& next, int rates);

// What a step costs on the line at most: the request, the 3.5 characters of
// silence after it and the response timeout.
double ScanStepMs(int baud, int timeoutMs);

// The line's own limit for the steps from `next` to the end.
double ScanMsLeft(const ScanStep& next, const QList<int>& rates, int timeoutMs);

// A device the scan has met: where, what it said, and its CO2 value when its
// reply was sound.
struct ScanFinding {
    int address = 0;
    int baud = 0;
    std::optional<int> co2;
    framing::Judgement judgement;
    bool operator==(const ScanFinding&) const = default;
};

// What a step's reply tells. A sound reply is a device found, with the CO2
// of register 0; an exception reply is a device that is there but refused
// the read. Anything else (nothing, noise, a bad CRC, another device's
// frame) shows no device. The address is the one that answered: byte 0 of a
// reply to 250, the address asked otherwise.
std::optional<ScanFinding> FindingOf(const ScanStep& step, int baud, QByteArrayView reply,
                                     const framing::Judgement& judgement);

// Lists a finding, once per address and rate: a sound reply takes the place
// of an exception met before, never the other way. True when the list changed.
bool ListFinding(std::vector<ScanFinding>& found, const ScanFinding& finding);
