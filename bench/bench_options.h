#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Windows go to the offscreen platform unless the caller named one
// (scripts/bench.sh names a virtual X server for the X-server figures).
// Before the application is made.
inline void OffscreenUnlessNamed()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// "--name value" pairs of a bench program's command line, with defaults.
class BenchOptions {
public:
    BenchOptions(int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i)
            args_ << QString::fromLocal8Bit(argv[i]);
    }

    int Int(const QString& name, int fallback) const
    {
        const qsizetype at = args_.indexOf(name);
        bool ok = false;
        const int value = at >= 0 && at + 1 < args_.size() ? args_[at + 1].toInt(&ok) : 0;
        return ok ? value : fallback;
    }

    QString Text(const QString& name, const QString& fallback) const
    {
        const qsizetype at = args_.indexOf(name);
        return at >= 0 && at + 1 < args_.size() ? args_[at + 1] : fallback;
    }

private:
    QStringList args_;
};
