#include "ui/dialog_boxes.h"
#include "ui/layout.h"
#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    DialogBoxes boxes;
    MainWindow frmMain(boxes);
    boxes.setParent(&frmMain);
    CentreOnScreen(frmMain);
    frmMain.show();
    return app.exec();
}
