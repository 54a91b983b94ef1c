/*
 * Turns Win32 error codes and line error flags into short phrases for messages about a serial
 * port. An error code takes the first wording found: a failed open tries its own table, then joins
 * the general path, which asks the system, then the built-in English table, and at last prints the
 * number. Line errors arrive as a bit mask instead, so one value can yield several names.
 */
#include "serial/win32_error_text.h"

#include <QStringList>

#include <array>

#include <windows.h>

namespace {

struct Named {
    unsigned long code;
    const char* text;
};

// These wordings win over the system's text and stay English whatever the user's language; codes
// not listed here go on to ErrorText.
constexpr std::array kOpenFailures{
    Named{ERROR_FILE_NOT_FOUND, "No such port"},
    Named{ERROR_PATH_NOT_FOUND, "No such port"},
    Named{ERROR_ACCESS_DENIED, "held by another program"},
    Named{ERROR_SHARING_VIOLATION, "held by another program"},
};

// What a serial port meets most, for a system that has no text for it (a
// Windows without the message tables of any language it offers).
constexpr std::array kFallbacks{
    Named{ERROR_FILE_NOT_FOUND, "The system cannot find the file specified"},
    Named{ERROR_PATH_NOT_FOUND, "The system cannot find the path specified"},
    Named{ERROR_ACCESS_DENIED, "Access is denied"},
    Named{ERROR_INVALID_HANDLE, "The handle is invalid"},
    Named{ERROR_NOT_READY, "The device is not ready"},
    Named{ERROR_BAD_COMMAND, "The device does not recognize the command"},
    Named{ERROR_GEN_FAILURE, "A device attached to the system is not functioning"},
    Named{ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process"},
    Named{ERROR_INVALID_PARAMETER, "The parameter is incorrect"},
    Named{ERROR_SEM_TIMEOUT, "The semaphore timeout period has expired"},
    Named{ERROR_OPERATION_ABORTED, "The I/O operation has been aborted"},
    Named{ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error"},
    Named{ERROR_DEVICE_NOT_CONNECTED, "The device is not connected"},
    Named{ERROR_COUNTER_TIMEOUT, "A serial I/O operation completed because the timeout period expired"},
    Named{ERROR_DEVICE_REMOVED, "The device has been removed"},
};

// Here code holds a single flag bit, tested with &, and the table's order is the order of the
// names in the result.
constexpr std::array kLineErrors{
    Named{CE_FRAME, "framing error"},
    Named{CE_RXPARITY, "parity error"},
    Named{CE_OVERRUN, "overrun"},
    Named{CE_RXOVER, "receive queue overflow"},
    Named{CE_BREAK, "break"},
};

// N is deduced, so tables of different lengths share this search. The result points to a string
// literal and needs no freeing; nullptr means the code is not listed.
template <std::size_t N>
const char* Find(const std::array<Named, N>& table, unsigned long code)
{
    for (const Named& known : table) {
        if (known.code == code)
            return known.text;
    }
    return nullptr;
}

// The system's text in the user's language, falling back as the system does
// (language 0: the thread's, the user's, the system's, then English); empty
// when the system has none.
QString SystemText(unsigned long error)
{
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // the pointer, hence the cast of &text. IGNORE_INSERTS leaves placeholders such as %1 as they
    // are, since no arguments are passed for them.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // System messages usually end in a line break; trimming it first lets the loop below see the
    // full stop.
    QString message = length > 0 ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    // The text has been copied into message by now. After a failure the pointer is still null,
    // which LocalFree accepts.
    LocalFree(text);
    // "。" ends the sentences of the Chinese tables, "." the others.
    while (message.endsWith(QLatin1Char('.')) || message.endsWith(QChar(0x3002)))
        message.chop(1);
    return message;
}

}  // namespace

QString ErrorText(unsigned long error)
{
    if (const QString text = SystemText(error); !text.isEmpty())
        return text;
    if (const char* text = Find(kFallbacks, error))
        return QString::fromLatin1(text);
    // The hexadecimal form is padded to eight digits: 9999, if no text is found for it, gives
    // "unknown system error 9999 (0x0000270f)".
    return QStringLiteral("unknown system error %1 (0x%2)").arg(error).arg(error, 8, 16, QLatin1Char('0'));
}

QString OpenFailureText(unsigned long error)
{
    if (const char* text = Find(kOpenFailures, error))
        return QString::fromLatin1(text);
    return ErrorText(error);
}

QString LineErrorText(unsigned long flags)
{
    QStringList names;
    // CE_RXPARITY | CE_FRAME gives "framing error, parity error"; bits outside the table add
    // nothing.
    for (const Named& known : kLineErrors) {
        if (flags & known.code)
            names << QString::fromLatin1(known.text);
    }
    return names.join(QStringLiteral(", "));
}
