#pragma once
#include "try_wait.h"

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair for tests: the code under test opens the slave device
// by its path, the test plays the other end of the line on the master.
// read() and write() keep the Qt event loop running while they wait,
// so the other end gets to read and write meanwhile.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool isOpen() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }

    // Writes every byte; false on an error or when the other end stops reading
    // for timeoutMs.
    bool write(const QByteArray& bytes, int timeoutMs = 10000);
    // Reads until count bytes have come or timeoutMs has passed; returns what came.
    QByteArray read(qsizetype count, int timeoutMs = 10000);

    // The line goes away, as when the other device is unplugged.
    void closeMaster();

private:
    int master_ = -1;
    // Held open (never read) for the pair's lifetime, so that the device number
    // is not handed to another pseudo-terminal while a port may still hold its
    // lock file: tests run in parallel processes.
    int slave_ = -1;
    QString slavePath_;
};
