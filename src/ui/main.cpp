#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("RT3310C及RV3310C系列VantrelCO2传感器工具软件"));
    window.resize(607, 454);
    window.show();
    return app.exec();
}
