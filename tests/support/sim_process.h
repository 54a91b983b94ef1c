#pragma once
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The simulated sensor (co2sim) as a child process of a test. The program is
// taken from the CO2SIM environment variable; its frame log goes to a
// temporary folder and is read back on demand.
//
//   SimProcess sim({"--address", "5"});
//   QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
//   qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
//   ...
//   QTRY_COMPARE(sim.received().size(), 1);
//
// The constructor waits (up to ten seconds) for the sim to print its device
// path. The destructor stops the sim with SIGTERM (SIGKILL if it hangs).
class SimProcess {
public:
    explicit SimProcess(const QStringList& options = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool isRunning() const;
    QString errorText() const;   // why it did not start, with the sim's stderr
    QString devicePath() const;  // the pseudo-terminal the sim serves, e.g. /dev/pts/7
    QString logPath() const;

    // Frames as the sim logged them, oldest first: every frame with a good CRC
    // that it received (for any address), every reply it sent (as sent,
    // faults included), and the received bytes it threw away (bad CRC,
    // garbage; at most 256 bytes of each).
    QList<QByteArray> received() const;
    QList<QByteArray> sent() const;
    QList<QByteArray> dropped() const;

    void flood();  // SIGUSR1: the sim sends its flood of random bytes (--flood N, default 1 MiB)
    void kill();   // SIGKILL: the sim vanishes, its pseudo-terminal with it
    void pause();  // SIGSTOP: the sim answers nothing, its pseudo-terminal stays
    void resume();  // SIGCONT

private:
    QList<QByteArray> logged(const QByteArray& kind) const;

    QTemporaryDir dir_;
    QProcess process_;
    QString devicePath_;
    QString error_;
};
