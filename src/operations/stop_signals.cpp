#include "operations/stop_signals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A closed terminal (SIGHUP) ends a run as Ctrl+C does: with its summary.
constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// The write end for the handler; -1 while no instance lives.
volatile sig_atomic_t gWriteFd = -1;
volatile sig_atomic_t gRaised = 0;

void OnStopSignal(int signal)
{
    const int savedErrno = errno;
    gRaised = 1;
    const char number = static_cast<char>(signal);
    if (::write(gWriteFd, &number, 1) < 0) {
        // A full socket already holds a wake-up: nothing is lost.
    }
    errno = savedErrno;
}

}  // namespace

struct StopSignals::Impl {
    std::array<int, 2> fds{-1, -1};
    std::array<struct sigaction, kStopSignals.size()> previous{};
    std::unique_ptr<QSocketNotifier> notifier;
};

StopSignals::StopSignals(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    if (gWriteFd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, d->fds.data()) != 0)
        return;
    ::fcntl(d->fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(d->fds[1], F_SETFL, O_NONBLOCK);
    d->notifier = std::make_unique<QSocketNotifier>(d->fds[0], QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] {
        char number = 0;
        while (::read(d->fds[0], &number, 1) == 1)
            Q_EMIT Raised(number);
    });
    gRaised = 0;
    gWriteFd = d->fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write that a terminal holds returns at the signal
    // instead of starting again, so the run can end.
    action.sa_flags = 0;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &action, &d->previous[i]);
}

StopSignals::~StopSignals()
{
    if (!d->notifier)
        return;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &d->previous[i], nullptr);
    gWriteFd = -1;
    gRaised = 0;
    d->notifier.reset();
    ::close(d->fds[0]);
    ::close(d->fds[1]);
}

void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

bool StopRaised() { return gRaised != 0; }

#elif !defined(Q_OS_WIN)  // Windows: stop_signals_win32.cpp

void IgnoreBrokenPipes() {}

bool StopRaised() { return false; }

struct StopSignals::Impl {};

StopSignals::StopSignals(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

StopSignals::~StopSignals() = default;

#endif
