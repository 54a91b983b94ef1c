#pragma once
#include <QObject>

class MessageBoxes;
class QWidget;

// Stands in for the trend window in a build without one (the Windows build has
// no Qt Charts): Ctrl+T and --trend say so in a message box, the first time
// only, and then do nothing.
class MissingTrendWindow : public QObject {
    Q_OBJECT
public:
    MissingTrendWindow(QWidget& mainWindow, MessageBoxes& boxes);

    void Show();

    static QString Text();

private:
    MessageBoxes& boxes_;
    bool said_ = false;
};
