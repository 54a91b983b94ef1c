#pragma once
#include <QObject>
#include <memory>

// SIGINT, SIGTERM and SIGHUP as a Qt signal from the event loop while an instance
// lives. The handler only writes the signal's number to a socket pair, the
// one thing it may safely do; a socket notifier reads it in the event loop.
// The handlers that were there before come back when it is destroyed. One
// instance at a time; where there are no POSIX signals it never fires.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

Q_SIGNALS:
    void Raised(int signal);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// True once one of those signals has come while an instance lives: told in
// the handler itself, so that a line waiting for a stalled reader
// (StreamLines) gives up at once, before the event loop hears of it.
bool StopRaised();

// A write to a closed pipe fails with EPIPE, to be reported, instead of
// ending the program silently with SIGPIPE. Nothing where there is no SIGPIPE.
void IgnoreBrokenPipes();
