#include "operations/line_writer.h"

#include "operations/stop_signals.h"

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>

#ifdef Q_OS_WIN
#include "operations/std_streams.h"
#include "serial/win32_error_text.h"

#include <windows.h>

// Standard output and error go through WriteStd: a console gets the text
// through the wide-character API, a file or a pipe UTF-8.
StreamLines::StreamLines(Stream stream, Wait wait) : StreamLines(stream == Stream::Output ? 1 : 2, wait) {}

StreamLines::StreamLines(int fd, Wait wait) : fd_(fd), wait_(wait) {}

LineFate StreamLines::Write(const QString& text)
{
    if (WriteStd(fd_ == 1 ? StdStream::Output : StdStream::Error, text + u'\n'))
        return LineFate::Written;
    reason_ = ErrorText(GetLastError());
    return LineFate::Failed;
}

void SendQtMessagesTo(LineOutput&) {}

#else
#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>

namespace {

QByteArray LineBytes(const QString& text) { return (text + u'\n').toUtf8(); }

// How long one look for room lasts while waiting: the longest a stop signal
// that reached another thread goes unseen.
constexpr int kLookMs = 100;
// How long a write that found less room than it said waits before it tries again.
constexpr int kRetryMs = 10;

LineOutput* gQtMessageLines = nullptr;

void ToLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (gQtMessageLines)
        gQtMessageLines->Write(qFormatLogMessage(type, context, message));
}

}  // namespace

StreamLines::StreamLines(Stream stream, Wait wait)
    : StreamLines(stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO, wait)
{
}

StreamLines::StreamLines(int fd, Wait wait) : fd_(fd), wait_(wait) {}

LineFate StreamLines::Write(const QString& text)
{
    const QByteArray bytes = LineBytes(text);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Room first: a write into a pipe of no more than PIPE_BUF bytes that
        // finds room does not wait inside the system.
        pollfd room{fd_, POLLOUT, 0};
        const bool waits = wait_ == Wait::UntilStopped && !StopRaised();
        const int ready = ::poll(&room, 1, waits ? kLookMs : 0);
        if (ready < 0 && errno != EINTR) {
            reason_ = qt_error_string(errno);
            return LineFate::Failed;
        }
        if (ready <= 0 || !(room.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL))) {
            if (waits)
                continue;
            return LineFate::Stalled;
        }
        const std::size_t piece = std::size_t(std::min<qsizetype>(bytes.size() - done, PIPE_BUF));
        const ssize_t n = ::write(fd_, bytes.constData() + done, piece);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A terminal held the write until a signal came, or a stream
            // that someone else made non-blocking has less room than the
            // piece: given up when nothing is to be waited for, else tried
            // again after a moment (not at once: that would spin).
            const bool interrupted = errno == EINTR;
            if (wait_ == Wait::Never || StopRaised())
                return LineFate::Stalled;
            if (!interrupted)
                ::poll(nullptr, 0, kRetryMs);
            continue;
        }
        if (n <= 0) {
            reason_ = qt_error_string(n < 0 ? errno : EIO);
            return LineFate::Failed;
        }
        done += n;
    }
    return LineFate::Written;
}

void SendQtMessagesTo(LineOutput& lines)
{
    gQtMessageLines = &lines;
    qInstallMessageHandler(ToLines);
}

#endif

void WindowErrorLine(const QString& line)
{
    static StreamLines lines(StreamLines::Stream::Error, StreamLines::Wait::Never);
    lines.Write(QStringLiteral("co2tool: ") + line);
}
