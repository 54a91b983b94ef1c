#pragma once
#include <QFont>

// The faces of the window's texts. Need a QGuiApplication.

// Every text but "PPM" and the traffic boxes: the CJK face built into the
// program when the build could make it (src/ui/fonts/), otherwise an
// installed face with the Chinese glyphs; 12 pixels.
QFont UiFont();

// "PPM": a light serif titling face, 14 pixels.
QFont UnitFont();

// The two traffic boxes: a Latin monospace face, 10 pixels.
QFont TrafficFont();
