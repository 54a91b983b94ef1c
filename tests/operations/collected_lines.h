#pragma once
#include "operations/line_writer.h"

#include <QString>

// A run's out or err kept in a text, for a run in the test's own process.
class CollectedLines : public LineOutput {
public:
    explicit CollectedLines(QString& text) : text_(text) {}
    LineFate Write(const QString& line) override
    {
        text_ += line + u'\n';
        return LineFate::Written;
    }
    QString Reason() const override { return {}; }

private:
    QString& text_;
};
