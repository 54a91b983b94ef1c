#include "serial/found_ports.h"

#include <windows.h>

#include <array>

// The system's list of serial ports: HKLM\HARDWARE\DEVICEMAP\SERIALCOMM holds
// one value a port present now, named after the driver's device
// ("\Device\Serial0", "\Device\VCP0" for many USB adapters), with the port's
// name ("COM3") as its data. The driver's name is what the tooltip shows.
QList<FoundPort> FindPorts()
{
    QList<FoundPort> found;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return found;
    for (DWORD index = 0;; ++index) {
        std::array<wchar_t, 256> name{};
        std::array<wchar_t, 64> data{};
        DWORD nameLength = DWORD(name.size());
        DWORD dataBytes = DWORD(sizeof data) - sizeof(wchar_t);  // room for the terminator
        DWORD type = 0;
        const LONG status = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data.data()), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;  // a name or port too long for any real port, or not a text
        const QString port = QString::fromWCharArray(data.data()).trimmed();
        if (!port.isEmpty())
            found.append({port, port, QString::fromWCharArray(name.data(), int(nameLength)), {}});
    }
    RegCloseKey(key);
    return found;
}
