#pragma once

class QCoreApplication;

// Loads Qt's own simplified Chinese translation (from the translations folder
// of the Qt installation), so that the standard buttons of the message boxes
// read 确定 like the rest of the window. False when it is not installed; the
// boxes then keep Qt's English captions.
bool InstallQtChinese(QCoreApplication& app);
