#include "operations/csv_cell.h"

#include <QRegularExpression>

namespace {

constexpr QStringView kFormulaStarts = u"=+-@\t\r";

bool Number(const QString& text)
{
    static const QRegularExpression kNumber(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([+-]?[0-9]+(\.[0-9]+)?)")));
    return kNumber.match(text).hasMatch();
}

bool RunsAsFormula(const QString& text)
{
    return !text.isEmpty() && kFormulaStarts.contains(text.front()) && !Number(text);
}

}  // namespace

QString CsvField(const QString& text)
{
    const QString cell = RunsAsFormula(text) ? u'\'' + text : text;
    const bool quote = cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\r') || cell.contains(u'\n');
    if (!quote)
        return cell;
    QString escaped = cell;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}
