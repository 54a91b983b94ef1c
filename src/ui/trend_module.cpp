/*
 * Exports the factory that LoadTrendWindow resolves by name and calls.
 */
#include "ui/trend_module.h"

#include "ui/trend_window.h"

extern "C" Q_DECL_EXPORT TrendDisplay* co2MakeTrendWindow() { return new TrendWindow; }
