#pragma once
#include <QString>

// Where a run's lines go (standard output, standard error) and what became of each.
enum class LineFate {
    Written,  // the whole line went
    Stalled,  // the reader took nothing, or not all of it, and no more was waited for: the line is lost
    Failed,   // the system refused it (a closed pipe, a full disk): Reason() says why
};

class LineOutput {
public:
    virtual ~LineOutput() = default;
    // Writes text and a line break.
    virtual LineFate Write(const QString& text) = 0;
    // The system's reason for the last Failed line.
    virtual QString Reason() const = 0;
};

// Standard output or standard error, written so that a reader that has
// stopped reading (a pager left open, `| sleep 600`, a full terminal) cannot
// hold the program. Each line is written only once the stream has room for
// it, and a line longer than a pipe's atomic write goes in pieces of that
// size, so a write never waits inside the system. Until then:
//  - UntilStopped waits for the reader, but not past a stop signal
//    (StopSignals): from then on a line the stream cannot take at once is
//    stalled. For runs without a window.
//  - Never waits: a line the stream cannot take at once is stalled. For the
//    window, which a blocked stderr must not freeze.
// The stream's own settings (blocking or not) are left as they are: they are
// shared with the shell and whatever else writes there.
class StreamLines : public LineOutput {
public:
    enum class Stream { Output, Error };
    enum class Wait { UntilStopped, Never };
    StreamLines(Stream stream, Wait wait);
    // Any descriptor, for tests: a pipe nobody reads.
    StreamLines(int fd, Wait wait);

    LineFate Write(const QString& text) override;
    QString Reason() const override { return reason_; }

private:
    int fd_;
    Wait wait_;
    QString reason_;
};

// The window's lines on stderr ("co2tool: " and line): a stream that cannot
// take one at once loses it, so that a stalled reader never freezes the window.
void WindowErrorLine(const QString& line);

// Qt's own messages (qWarning, the ports file's complaints) go to lines
// rather than straight to stderr, where a stalled reader would hold them.
// Where Qt sends them elsewhere (the debugger's output on Windows) they stay
// there.
void SendQtMessagesTo(LineOutput& lines);
