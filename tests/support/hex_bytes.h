#pragma once
#include <QByteArray>
#include <QString>

// "01 03 10" -> the three bytes; tests write frames the way engineers read them.
inline QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
