/*
 * Reads a bounded whole number out of text and, separately, makes any text fit a one-line message
 * by spelling out its control characters.
 */
#include "ui/whole_number.h"

#include <QRegularExpression>

std::optional<int> WholeNumber(const QString& text, int min, int max)
{
    // Anchored on the whole text: a plain ^...$ would let a final line break through.
    static const QRegularExpression kDigits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
    if (!kDigits.match(text).hasMatch())
        return std::nullopt;
    // At most nine digits get this far, so even 999999999 fits an int and toInt cannot overflow.
    // Leading zeros pass: 007 gives 7.
    const int value = text.toInt();
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

QString OneLine(const QString& text)
{
    QString shown;
    for (const QChar c : text) {
        if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\t')
            shown += QStringLiteral("\\t");
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}
