#pragma once
#include <QString>

class LineOutput;

// The ranges RunHeadlessPoll takes, which the command line checks too.
inline constexpr int kPollMinIntervalMs = 50;
inline constexpr int kPollMaxIntervalMs = 60000;
inline constexpr int kPollMinAddress = 1;
inline constexpr int kPollMaxAddress = 250;
// How long a reply may take to begin, in the window and without one.
inline constexpr int kMinReplyTimeoutMs = 20;
inline constexpr int kMaxReplyTimeoutMs = 10000;
inline constexpr int kDefaultReplyTimeoutMs = 500;

// Reading without a window: the options of one run.
struct HeadlessPollOptions {
    int intervalMs = 1000;  // 50-60000: a request every interval, each reply awaited at most this long or the timeout
    int count = 0;          // requests to send; 0: until SIGINT, SIGTERM or SIGHUP
    int comPort = 1;        // the port number; the device is what SerialControl::DeviceName gives for it
    int address = 1;        // device address, 1-250
    QString recordPath;     // the commissioning record; empty for none
    int timeoutMs = kDefaultReplyTimeoutMs;  // 20-10000: a reply with no byte this long after its request is no-reply
};

inline constexpr int kPollAllSound = 0;
inline constexpr int kPollSomeNotSound = 1;
inline constexpr int kPollCannotStart = 2;
inline constexpr int kPollOutputLost = 3;

// Opens the port at 9600,N,8,1 and sends the default read (registers 0-7 of
// the address) every interval, judging each reply as the window does. Prints
// a line per request and a summary on out; SIGINT, SIGTERM or SIGHUP sends no more
// requests and ends once the one on its way is judged (a second signal ends
// at once). A reader that stops taking out or err holds the run, but not past
// a signal: the line it holds is dropped, and the summary goes to err when
// out does not take it. Needs a QCoreApplication and no display. Returns kPollAllSound
// when every request had a sound reply, kPollSomeNotSound otherwise,
// kPollCannotStart, after one line on err, for options out of range, a port
// that does not open or a record that cannot be opened, and kPollOutputLost
// when a row of the record or a line on out could not be written (one line
// on err the first time; a failed out ends the run as a signal does).
int RunHeadlessPoll(const HeadlessPollOptions& options, LineOutput& out, LineOutput& err);
