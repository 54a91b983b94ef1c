/*
 * Replaces Qt's message handler while a guard lives. Catch queues ordinary messages in held; a
 * fatal one prints a single line, with the reason taken from that queue if possible, and ends the
 * process. The destructor restores the former handler and replays the queue. This state is global,
 * so only one guard may live at a time.
 */
#include "ui/no_display.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

struct HeldMessage {
    QtMsgType type;
    // Copies, because the pointers in a QMessageLogContext need not outlive the handler call.
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

QtMessageHandler previous = nullptr;
QList<HeldMessage> held;

QString FirstLine(const QString& text) { return text.section(u'\n', 0, 0).trimmed(); }

// The platform plugin's own complaint ("could not connect to display :1")
// says more than the abort's advice that follows it.
QString Reason(const QString& fatal)
{
    for (const HeldMessage& m : held) {
        if (m.category.startsWith("qt.qpa") && !FirstLine(m.text).isEmpty())
            return FirstLine(m.text);
    }
    return FirstLine(fatal);
}

void Catch(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "co2tool: no display: %s; --poll reads without a window\n",
                     Reason(text).toLocal8Bit().constData());
        std::fflush(stderr);
        // Returning would let Qt abort. _Exit runs no destructors or exit handlers.
        std::_Exit(2);
    }
    held.append({type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

NoDisplayGuard::NoDisplayGuard() { previous = qInstallMessageHandler(Catch); }

NoDisplayGuard::~NoDisplayGuard()
{
    qInstallMessageHandler(previous);
    const QList<HeldMessage> messages = std::exchange(held, {});
    for (const HeldMessage& m : messages) {
        // Empty arrays become null pointers again, as Qt passes for absent context.
        const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                         m.function.isEmpty() ? nullptr : m.function.constData(),
                                         m.category.isEmpty() ? nullptr : m.category.constData());
        previous(m.type, context, m.text);
    }
}
