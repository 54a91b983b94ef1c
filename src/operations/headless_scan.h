#pragma once
#include "operations/scan_plan.h"

#include <QString>

class LineOutput;

// The finder without a window: the options of one run.
struct HeadlessScanOptions {
    int comPort = 1;                        // the port number; the device is what SerialControl::DeviceName gives
    int timeoutMs = kScanDefaultTimeoutMs;  // response timeout, from the request's last byte
    QString recordPath;                     // the commissioning record; empty for none
};

inline constexpr int kScanSomethingFound = 0;
inline constexpr int kScanNothingFound = 1;
inline constexpr int kScanCannotStart = 2;
inline constexpr int kScanOutputLost = 3;
inline constexpr int kScanCutShort = 4;

// "<address> <baud> <co2 ppm or -> <verdict>", e.g. "3 19200 400 ok": one line
// per device found, for grep and awk.
QString FindingLine(const ScanFinding& finding);

// Scans the port at each rate of the baud list, printing each device on out
// as it is found and the progress on err, ending with a summary on err that
// gives the response timeout. SIGINT, SIGTERM or SIGHUP ends the scan at
// once, also while a stalled reader holds out or err (the line it holds is
// dropped; the summary goes to err if it takes it).
// Needs a QCoreApplication and no display. Returns, the first that holds:
// kScanCannotStart (one line on err) for a port that does not open or a
// record that cannot be opened; as reading without a window does,
// kScanOutputLost when a row of the record or a line on out could not be
// written (one line on err the first time; a failed out ends the scan as a
// signal does); kScanCutShort when a signal or the port's loss ended the scan
// before its end, what it found printed and recorded all the same;
// kScanSomethingFound when a device was listed, kScanNothingFound otherwise.
int RunHeadlessScan(const HeadlessScanOptions& options, LineOutput& out, LineOutput& err);
