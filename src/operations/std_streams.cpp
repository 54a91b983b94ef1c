/*
 * Writes and flushes each text at once, so a failed flush also returns false.
 */
#include "operations/std_streams.h"

#include <cstdio>

bool WriteStd(StdStream stream, const QString& text)
{
    FILE* file = stream == StdStream::Output ? stdout : stderr;
    return std::fputs(text.toLocal8Bit().constData(), file) >= 0 && std::fflush(file) == 0;
}
