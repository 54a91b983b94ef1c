#pragma once
#include "operations/scan_plan.h"

#include <QString>

struct Context;

// While the finder scans, the port is the finder's: the main window is not
// polled, takes no input, and lets go of the port when it holds the device
// scanned. What was paused comes back as it was.
struct MainPause {
    bool polling = false;     // the poll timer was enabled
    bool portClosed = false;  // the main window's port was closed for the scan
};

// `device`: the device the finder is about to open.
MainPause PauseMain(Context& c, const QString& device);
void ResumeMain(Context& c, const MainPause& pause);

// 使用: the main window takes the device found: its address into
// txtStationID, its rate in the baud list, the port in the port list (which
// reopens the port at that rate), then one read as 单次 sends it.
void UseFinding(Context& c, int port, const ScanFinding& finding);
