#include "serial/win32_error_text.h"

#include <QStringList>

#include <array>

#include <windows.h>

namespace {

struct Named {
    unsigned long code;
    const char* text;
};

constexpr std::array kOpenFailures{
    Named{ERROR_FILE_NOT_FOUND, "No such port"},
    Named{ERROR_PATH_NOT_FOUND, "No such port"},
    Named{ERROR_ACCESS_DENIED, "held by another program"},
    Named{ERROR_SHARING_VIOLATION, "held by another program"},
};

constexpr std::array kLineErrors{
    Named{CE_FRAME, "framing error"},
    Named{CE_RXPARITY, "parity error"},
    Named{CE_OVERRUN, "overrun"},
    Named{CE_RXOVER, "receive queue overflow"},
    Named{CE_BREAK, "break"},
};

}  // namespace

QString ErrorText(unsigned long error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length > 0 ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    return message.isEmpty() ? QStringLiteral("error %1").arg(error) : message;
}

QString OpenFailureText(unsigned long error)
{
    for (const Named& known : kOpenFailures) {
        if (known.code == error)
            return QString::fromLatin1(known.text);
    }
    return ErrorText(error);
}

QString LineErrorText(unsigned long flags)
{
    QStringList names;
    for (const Named& known : kLineErrors) {
        if (flags & known.code)
            names << QString::fromLatin1(known.text);
    }
    return names.join(QStringLiteral(", "));
}
