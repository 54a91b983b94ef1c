#pragma once
#include <QString>

// The Win32 serial port's failures in a few words, as the port backend
// reports them. `unsigned long` is the system's DWORD.

// The system's own text for an error code (GetLastError()), in the user's
// language where the system has it; where it has none, the English text of
// the codes a serial port meets, or "unknown system error N (0x...)": never
// a bare number.
QString ErrorText(unsigned long error);

// Why CreateFileW refused a port: a port that another program holds is
// refused with ERROR_ACCESS_DENIED, which the system words as a permission
// matter.
QString OpenFailureText(unsigned long error);

// The line errors among ClearCommError's CE_* flags, joined by ", "; empty
// when there are none.
QString LineErrorText(unsigned long flags);
