#pragma once
// QtTest's QTRY_* macros, when the condition has not come true in time, wait
// twice as long again only to report whether a longer timeout would have
// passed: a failing QTRY_COMPARE with the default 5 s takes 15 s. What these
// tests wait for comes within milliseconds or not at all, so a failing wait
// here ends at its timeout. Included by the support headers, after <QTest>.
#include <QTest>

#undef QTRY_TIMEOUT_DEBUG_IMPL
#define QTRY_TIMEOUT_DEBUG_IMPL(expr, timeoutValue, step)
