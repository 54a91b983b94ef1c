#pragma once
#include <QString>
#include <QtGlobal>
#include <limits>
#include <optional>

// Stray bursts on standard error: at most one line a second, so that a noisy
// line cannot flood it; the next line that goes out counts those left out.
class StrayLines {
public:
    static constexpr qint64 kIntervalMs = 1000;

    // The line to write for a burst told by `text` at nowMs, or nothing when
    // it is left out.
    std::optional<QString> Line(const QString& text, qint64 nowMs)
    {
        if (nowMs - lastMs_ < kIntervalMs) {
            ++leftOut_;
            return std::nullopt;
        }
        lastMs_ = nowMs;
        QString line = text;
        if (leftOut_ > 0)
            line += QStringLiteral(" (%1 more left out)").arg(leftOut_);
        leftOut_ = 0;
        return line;
    }

private:
    qint64 lastMs_ = std::numeric_limits<qint64>::min() / 2;
    int leftOut_ = 0;
};
