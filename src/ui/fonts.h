#pragma once
#include <QFont>

// The faces of the window's texts. Each is built into the program when the
// build could make it (src/ui/fonts/), otherwise taken as installed. Need a
// QGuiApplication.

// Every text but "PPM" and the traffic boxes: a face with the Chinese glyphs,
// 12 pixels.
QFont UiFont();

// "PPM": a light serif titling face, 14 pixels.
QFont UnitFont();

// The two traffic boxes: a Latin monospace face, 10 pixels.
QFont TrafficFont();
