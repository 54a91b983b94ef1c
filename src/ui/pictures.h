#pragma once
#include <QImage>
#include <QList>
#include <QSize>

class QIcon;

// The pictures of the window, drawn by our own code: the three images of the
// link indicator and the program icon.

enum class Indicator { Connected, Busy, NotConnected };

// 16 x 16 pixels; the control stretches it.
QImage IndicatorImage(Indicator which);

// Whether every pixel of the image is opaque (its square is filled), so that
// nothing behind it shows.
bool IndicatorIsOpaque(Indicator which);

// The sizes in which the program icon exists: 16, 24, 32 and 48 square, and 240 x 229.
QList<QSize> IconSizes();

// The program icon at one size (ARGB, transparent around the sensor).
QImage IconImage(QSize size);

// The window icon with every size of IconSizes(), each drawn when it is first
// asked for. Needs a QGuiApplication.
QIcon ProgramIcon();
