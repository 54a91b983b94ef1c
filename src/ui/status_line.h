#pragma once
#include <QString>

class QLabel;
class QWidget;

// Puts the status line under the layout: a status bar across the window's
// width, holding the label lblStatus. The window grows by the bar's height;
// every control keeps its place. Returns the label.
QLabel* AddStatusLine(QWidget& frmMain);

// For --help: what the status line says, and the exception names it uses.
QString StatusLineHelp();
