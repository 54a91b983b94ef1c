#include "operations/std_streams.h"

#include <algorithm>

#include <windows.h>

namespace {

// Old consoles refuse a single WriteConsoleW much above 64 KiB.
constexpr qsizetype kConsoleChunk = 8192;

bool WriteConsoleText(HANDLE console, const QString& text)
{
    const auto* next = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        qsizetype chunk = std::min(left, kConsoleChunk);
        // A surrogate pair stays in one piece.
        if (chunk < left && QChar::isHighSurrogate(char16_t(next[chunk - 1])))
            --chunk;
        DWORD written = 0;
        if (!WriteConsoleW(console, next, DWORD(chunk), &written, nullptr) || written == 0)
            return false;
        next += written;
        left -= qsizetype(written);
    }
    return true;
}

bool WriteBytes(HANDLE file, const QByteArray& bytes)
{
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(file, next, DWORD(left), &written, nullptr) || written == 0)
            return false;
        next += written;
        left -= qsizetype(written);
    }
    return true;
}

}  // namespace

bool WriteStd(StdStream stream, const QString& text)
{
    const HANDLE handle = GetStdHandle(stream == StdStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    // A window program started without a console or a redirection has no stream at all.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode))
        return WriteConsoleText(handle, text);
    return WriteBytes(handle, text.toUtf8());
}
