#pragma once

// Without a display the GUI application cannot be made, and Qt aborts with a
// page of advice. While a NoDisplayGuard lives, that abort becomes one plain
// line on stderr ("co2tool: no display: <why>; --poll reads without a
// window") and exit status 2. Other messages are held back meanwhile and
// passed on when it goes, so that a failed start prints nothing else.
class NoDisplayGuard {
public:
    NoDisplayGuard();
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
};
