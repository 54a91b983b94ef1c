#include "ui/status_line.h"

#include <QLabel>
#include <QStatusBar>
#include <QWidget>

QLabel* AddStatusLine(QWidget& frmMain)
{
    auto* bar = new QStatusBar(&frmMain);
    bar->setObjectName(QStringLiteral("barStatus"));
    // The window keeps the layout's places when resized; a grip at a fixed
    // place would mislead.
    bar->setSizeGripEnabled(false);
    auto* label = new QLabel(bar);
    label->setObjectName(QStringLiteral("lblStatus"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(label, 1);

    const int top = frmMain.height();
    const int height = bar->sizeHint().height();
    bar->setGeometry(0, top, frmMain.width(), height);
    frmMain.resize(frmMain.width(), top + height);
    return label;
}
