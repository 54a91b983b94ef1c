#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>

// A Windows icon container (.ico) holding each image twice: in 32-bit colour
// with alpha and in 256 colours, both as uncompressed device-independent
// bitmaps with a transparency mask, which every version of Windows reads.
QByteArray IcoFile(const QList<QImage>& images);
