#include "serial/port_assignment.h"

#include <QRegularExpression>

std::optional<PortAssignment> ParsePortAssignment(QStringView text)
{
    static const QRegularExpression kForm(QStringLiteral(R"(^\s*COM([1-9][0-9]?)\s*=\s*(\S(?:.*\S)?)\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kForm.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const int port = match.captured(1).toInt();
    if (port < kFirstPortEntry || port > kLastPortEntry)
        return std::nullopt;
    return PortAssignment{port, match.captured(2)};
}
