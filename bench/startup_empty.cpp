// The floor for start-up: a Qt Widgets program that shows one empty window
// of the tool's size and nothing else.
#include "first_frame.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    const double mainMs = MonotonicMs();
    QApplication app(argc, argv);
    FirstFrame firstFrame(mainMs);
    QWidget window;
    window.setWindowTitle(QStringLiteral("RT3310C及RV3310C系列VantrelCO2传感器工具软件"));
    window.resize(607, 454);
    firstFrame.Built();
    window.show();
    return app.exec();
}
