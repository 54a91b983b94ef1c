#include "ui/missing_trend_window.h"

#include "operations/message_boxes.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

MissingTrendWindow::MissingTrendWindow(QWidget& mainWindow, MessageBoxes& boxes) : QObject(&mainWindow), boxes_(boxes)
{
    // The same shortcut as where the trend window exists.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), &mainWindow);
    connect(shortcut, &QShortcut::activated, this, &MissingTrendWindow::Show);
}

QString MissingTrendWindow::Text() { return QStringLiteral("Windows上没有趋势图"); }

void MissingTrendWindow::Show()
{
    if (said_)
        return;
    said_ = true;  // before the box: a Ctrl+T while it is open says nothing more
    boxes_.Show(Text());
}
