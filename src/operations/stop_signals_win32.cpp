#include "operations/stop_signals.h"

#include <QWinEventNotifier>

#include <atomic>
#include <csignal>

#include <windows.h>

// The console's Ctrl+C, Ctrl+Break and its closing (and the user's logoff or
// the system's shutdown) stop a run as SIGINT and SIGTERM do on Linux. The
// system calls the handler on a thread of its own: it only counts the event
// and signals a Win32 event that a notifier brings to the event loop.

namespace {

// What the handler touches lives as long as the process: the system may
// still be in the handler while the last instance goes.
std::atomic<bool> gActive{false};
std::atomic<int> gPending{0};
std::atomic<int> gLastSignal{SIGINT};
std::atomic<bool> gStopRaised{false};  // since the instance began
HANDLE gRaised = nullptr;  // auto-reset

// Closing the console ends the process once the handler returns, and five
// seconds after the event at the latest: meanwhile the run writes its last
// row and its summary and ends the process itself.
constexpr DWORD kClosingWaitMs = 4500;

int SignalOf(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    default: return SIGTERM;  // the console closed, a logoff, a shutdown
    }
}

BOOL WINAPI OnConsoleControl(DWORD type)
{
    if (!gActive.load())
        return FALSE;  // the system's default: the process ends
    gLastSignal.store(SignalOf(type));
    gStopRaised.store(true);
    gPending.fetch_add(1);
    SetEvent(gRaised);
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        Sleep(kClosingWaitMs);
    return TRUE;
}

}  // namespace

struct StopSignals::Impl {
    QWinEventNotifier notifier;
};

StopSignals::StopSignals(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    if (gActive.load())
        return;  // one instance at a time
    if (gRaised == nullptr)
        gRaised = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    gPending.store(0);
    gStopRaised.store(false);
    d->notifier.setHandle(gRaised);
    connect(&d->notifier, &QWinEventNotifier::activated, this, [this] {
        for (int n = gPending.exchange(0); n > 0; --n)
            Q_EMIT Raised(gLastSignal.load());
    });
    d->notifier.setEnabled(true);
    gActive.store(true);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopSignals::~StopSignals()
{
    if (!d->notifier.isEnabled())
        return;
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    gActive.store(false);
    gStopRaised.store(false);
    d->notifier.setEnabled(false);
}

void IgnoreBrokenPipes() {}

bool StopRaised() { return gStopRaised.load(); }
