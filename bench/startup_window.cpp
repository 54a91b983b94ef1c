// The tool's own start-up (as its main() does it), reporting when its first
// frame is on the screen.
#include "first_frame.h"

#include "ui/dialog_boxes.h"
#include "ui/layout.h"
#include "ui/main_window.h"
#include "ui/trend_link.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    const double mainMs = MonotonicMs();
    QApplication app(argc, argv);
    FirstFrame firstFrame(mainMs);
    DialogBoxes boxes;
    MainWindow frmMain(boxes);
    boxes.setParent(&frmMain);
    TrendLink trend(frmMain.traffic(), frmMain);
    CentreOnScreen(frmMain);
    firstFrame.Built();
    frmMain.show();
    return app.exec();
}
