#include "serial/read_pause.h"

#include <QSerialPort>

namespace {

// QSerialPort's read notifier on POSIX systems: its child watching its handle.
QSocketNotifier* ReadNotifierOf(QSerialPort& port)
{
    for (QSocketNotifier* n : port.findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly)) {
        if (n->type() == QSocketNotifier::Read && n->socket() == port.handle())
            return n;
    }
    return nullptr;
}

}  // namespace

void ReadPause::Pause(QSerialPort& port)
{
    if (!notifier_)
        notifier_ = ReadNotifierOf(port);
    if (notifier_)
        notifier_->setEnabled(false);
}

void ReadPause::Resume()
{
    if (notifier_)
        notifier_->setEnabled(true);
}

void ReadPause::Forget()
{
    Resume();
    notifier_ = nullptr;
}
