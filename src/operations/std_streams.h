#pragma once
#include <QString>

// Standard output and standard error for the lines a run prints.
enum class StdStream { Output, Error };

// Writes `text` to the stream at once. On Windows a console gets it through
// the wide-character API, so Chinese reads right whatever its code page, and
// a file or a pipe gets UTF-8, as the record is written; elsewhere it goes
// out in the system's encoding. False when it was lost (no such stream, a
// closed pipe, a full disk).
bool WriteStd(StdStream stream, const QString& text);
