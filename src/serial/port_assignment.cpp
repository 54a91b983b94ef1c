#include "serial/port_assignment.h"

#include <QRegularExpression>

#include <algorithm>

std::optional<PortAssignment> ParsePortAssignment(QStringView text)
{
    static const QRegularExpression kForm(QStringLiteral(R"(^\s*COM([1-9][0-9]?)\s*=\s*(\S(?:.*\S)?)\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // A control character (a NUL, an escape) belongs in no device name; a tab
    // counts as a blank.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control && c != u'\t'; }))
        return std::nullopt;
    const QRegularExpressionMatch match = kForm.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const int port = match.captured(1).toInt();
    if (port < kFirstPortEntry || port > kLastPortEntry)
        return std::nullopt;
    return PortAssignment{port, match.captured(2)};
}
