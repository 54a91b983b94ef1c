#pragma once
#include <QFont>

// The faces of the window's texts, built into the program (src/ui/fonts/);
// a face that did not load is taken as installed. Need a QGuiApplication.

// Every text but "PPM" and the traffic boxes: a face with the Chinese glyphs,
// 12 pixels.
QFont UiFont();

// "PPM": a light serif titling face, 14 pixels.
QFont UnitFont();

// The two traffic boxes: a Latin monospace face, 10 pixels.
QFont TrafficFont();
