#pragma once
#include <QPointer>
#include <QSocketNotifier>

class QSerialPort;

// Stops and restarts QSerialPort's watch on its device for reading, which
// QSerialPort itself offers no way to do. While a reply's remaining bytes are
// on their way, the kernel would otherwise wake the thread at every byte,
// even with the read minimum raised. Where the watch cannot be found (no
// such notifier: another platform or Qt version) nothing is paused.
class ReadPause {
public:
    void Pause(QSerialPort& port);
    void Resume();
    // The port closed: its notifier goes with it.
    void Forget();

private:
    QPointer<QSocketNotifier> notifier_;
};
