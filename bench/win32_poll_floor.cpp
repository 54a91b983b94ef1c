// The least a poll can cost through Wine's serial port: the same request and
// reply as `co2tool.com --poll`, with nothing around them. Opens COM1 at
// 9600 8N1 and, every interval, sends the read of registers 0-7 of device 1
// and reads the 21-byte reply with one ReadFile (ended by its length, by a
// 10 ms pause or by the timeout). No Qt, no event loop, no judgement beyond
// the length: what is left is Wine's price of a write and a read.
//   win32_poll_floor.exe <polls> <interval ms>
// Prints "floor polls=N whole=W". Built and run by scripts/wine_bench.sh.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int polls = argc > 1 ? std::atoi(argv[1]) : 100;
    const DWORD intervalMs = argc > 2 ? DWORD(std::atoi(argv[2])) : 100;
    HANDLE port = CreateFileW(L"\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "floor: cannot open COM1 (%lu)\n", GetLastError());
        return 2;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(port, &dcb);
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    SetCommState(port, &dcb);
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 10;
    timeouts.ReadTotalTimeoutConstant = 500;
    SetCommTimeouts(port, &timeouts);

    static const unsigned char request[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x08, 0x44, 0x0C};
    int whole = 0;
    const ULONGLONG start = GetTickCount64();
    for (int i = 0; i < polls; ++i) {
        PurgeComm(port, PURGE_RXCLEAR);
        DWORD n = 0;
        WriteFile(port, request, sizeof request, &n, nullptr);
        unsigned char reply[64];
        if (ReadFile(port, reply, 21, &n, nullptr) && n == 21)
            ++whole;
        const ULONGLONG next = start + ULONGLONG(i + 1) * intervalMs;
        const ULONGLONG now = GetTickCount64();
        if (next > now)
            Sleep(DWORD(next - now));
    }
    std::printf("floor polls=%d whole=%d\n", polls, whole);
    CloseHandle(port);
    return whole == polls ? 0 : 1;
}
