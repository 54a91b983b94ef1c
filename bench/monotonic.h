#pragma once
#include <ctime>
#include <sys/resource.h>

// Milliseconds on CLOCK_MONOTONIC, the clock co2sim stamps its log with, so
// that times of the two processes can be set against each other.
inline double MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// User plus system time of a finished rusage, in milliseconds.
inline double CpuMs(const rusage& u)
{
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

inline double OwnCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return CpuMs(u);
}
