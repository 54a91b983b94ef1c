#pragma once
#include <QString>

// One CSV field, quoted as RFC 4180 asks when it holds a comma, a quote or a
// line break. A text a spreadsheet would run as a formula (one that begins
// with =, +, -, @, a tab or a carriage return and is not a number) gets a
// leading ' first, as OWASP recommends for CSV files; numbers such as "-100"
// stay as they are.
QString CsvField(const QString& text);
