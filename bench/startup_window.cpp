// The tool's own start-up (as its main() does it), reporting when its first
// frame is on the screen. startup_window_linked has the trend window linked
// in instead of in its module, loaded on first use.
#include "first_frame.h"

#include "ui/dialog_boxes.h"
#include "ui/layout.h"
#include "ui/main_window.h"
#include "ui/trend_link.h"
#ifdef CO2_BENCH_TREND_LINKED
#include "ui/trend_window.h"
#endif

#include <QApplication>

int main(int argc, char* argv[])
{
    const double mainMs = MonotonicMs();
    QApplication app(argc, argv);
    FirstFrame firstFrame(mainMs);
    DialogBoxes boxes;
    MainWindow frmMain(boxes);
    boxes.setParent(&frmMain);
#ifdef CO2_BENCH_TREND_LINKED
    TrendLink trend(frmMain.traffic(), frmMain,
                    [](QString&) -> std::unique_ptr<TrendDisplay> { return std::make_unique<TrendWindow>(); });
#else
    TrendLink trend(frmMain.traffic(), frmMain);
#endif
    CentreOnScreen(frmMain);
    firstFrame.Built();
    frmMain.show();
    return app.exec();
}
