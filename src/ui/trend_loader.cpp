/*
 * Loads the module, looks up its factory by name and gives the caller ownership of the window it
 * makes. Either failure fills error and returns null; success leaves error as it was.
 */
#include "ui/trend_loader.h"

#include "ui/trend_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

QString TrendModulePath()
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(CO2TREND_MODULE)));
}

std::unique_ptr<TrendDisplay> LoadTrendWindow(const QString& path, QString& error)
{
    // Destroying this QLibrary does not unload the module, whose code the returned window still
    // runs.
    QLibrary module(path);
    if (!module.load()) {
        error = QStringLiteral("the trend window cannot be loaded: %1").arg(module.errorString());
        return nullptr;
    }
    const auto make = reinterpret_cast<MakeTrendWindowFunction>(module.resolve(kMakeTrendWindowSymbol));
    if (!make) {
        error = QStringLiteral("the trend window cannot be loaded: %1 has no %2")
                    .arg(QDir::toNativeSeparators(path), QLatin1String(kMakeTrendWindowSymbol));
        return nullptr;
    }
    return std::unique_ptr<TrendDisplay>(make());
}
