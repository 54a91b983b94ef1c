#pragma once
#include "ui/trend_display.h"

#include <QString>
#include <memory>

// Where the program keeps the co2trend module: lib/co2tool/ beside the bin/
// folder of the program (installed: /usr/lib/co2tool/; in the build tree:
// build/lib/co2tool/). Only this place is searched, never the working folder
// or a library path.
QString TrendModulePath();

// A new trend window from the module at `path`; null, with the reason in
// `error`, when the module cannot be loaded or is not the trend module. The
// module stays loaded for the rest of the run.
std::unique_ptr<TrendDisplay> LoadTrendWindow(const QString& path, QString& error);
