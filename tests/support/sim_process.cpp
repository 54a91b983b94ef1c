/*
 * Starts the simulator as a child process, takes the device path from the first line it prints,
 * and rereads its log file at each question about traffic. The constructor does the waiting and
 * reports failure only through the error text, with the device path left empty, so callers ask
 * isRunning() before they use anything else. The signal methods act on the live child and do
 * nothing once it has ended.
 */
#include "sim_process.h"

#include <QFile>
#include <QDeadlineTimer>

#include <csignal>

SimProcess::SimProcess(const QStringList& options)
{
    const QString program = qEnvironmentVariable("CO2SIM");
    if (program.isEmpty()) {
        error_ = QStringLiteral("CO2SIM is not set");
        return;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder for the sim's log");
        return;
    }
    process_.setProgram(program);
    process_.setArguments(QStringList{QStringLiteral("--log"), logPath()} + options);
    process_.start();
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(program, process_.errorString());
        return;
    }
    const QDeadlineTimer deadline(10000);
    // Waits for a whole line, so that a path arriving in pieces is not cut short; each round gets
    // only what is left of the ten seconds.
    while (!process_.canReadLine() && process_.state() == QProcess::Running && !deadline.hasExpired())
        process_.waitForReadyRead(int(deadline.remainingTime()));
    if (!process_.canReadLine()) {
        error_ = QStringLiteral("the sim printed no device path: %1")
                     .arg(QString::fromLocal8Bit(process_.readAllStandardError()));
        return;
    }
    devicePath_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
}

SimProcess::~SimProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    resume();  // a stopped sim would not see the SIGTERM
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool SimProcess::isRunning() const { return !devicePath_.isEmpty() && process_.state() == QProcess::Running; }

QString SimProcess::errorText() const { return error_; }

QString SimProcess::devicePath() const { return devicePath_; }

QString SimProcess::logPath() const { return dir_.filePath(QStringLiteral("co2sim.log")); }

QList<QByteArray> SimProcess::received() const { return logged("rx"); }

QList<QByteArray> SimProcess::sent() const { return logged("tx"); }

QList<QByteArray> SimProcess::dropped() const { return logged("drop"); }

// A log line is "<milliseconds> <kind> <hex bytes...>"; a line still being
// written (no newline yet) is left for the next call.
QList<QByteArray> SimProcess::logged(const QByteArray& kind) const
{
    QList<QByteArray> frames;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    const QByteArray text = file.readAll();
    const QList<QByteArray> lines = text.split('\n');
    // The piece after the last newline is skipped: "12 rx 01 03\n" splits into two, and only the
    // first is looked at.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() < 2 || fields[1] != kind)
            continue;
        QByteArray frame;
        // The frame ends at the first field that starts with a plus sign: "12 rx 01 03 +5" gives
        // the two bytes 01 03.
        for (qsizetype f = 2; f < fields.size() && !fields[f].startsWith('+'); ++f)
            frame.append(QByteArray::fromHex(fields[f]));
        frames.append(frame);
    }
    return frames;
}

void SimProcess::flood()
{
    // Without a running child processId() is 0, and a signal to pid 0 would go to the test's own
    // process group.
    if (process_.state() == QProcess::Running)
        ::kill(pid_t(process_.processId()), SIGUSR1);
}

void SimProcess::pause()
{
    if (process_.state() == QProcess::Running)
        ::kill(pid_t(process_.processId()), SIGSTOP);
}

void SimProcess::resume()
{
    if (process_.state() == QProcess::Running)
        ::kill(pid_t(process_.processId()), SIGCONT);
}

void SimProcess::kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(5000);
}
