#include "ui/console_program_box.h"

#include "operations/message_boxes.h"
#include "ui/fonts.h"
#include "ui/translations.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

namespace {

// The console program: co2tool.com in this program's folder.
QString ConsoleProgramPath()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/co2tool.com"));
}

}  // namespace

int TellConsoleProgram(int argc, char* argv[], const QString& error)
{
    QApplication app(argc, argv);
    InstallQtChinese(app);
    QString text;
    if (!error.isEmpty())
        text = QStringLiteral("co2tool: %1\n\n").arg(error);
    text += QStringLiteral("co2tool.exe 是窗口程序，不向控制台输出。\n"
                           "命令行（--help、--version、--list-ports、--poll、--scan 等）请用同一文件夹中的"
                           "控制台程序：\n\n%1\n\n"
                           "在命令提示符中进入该文件夹后输入 co2tool --help（PowerShell 中为 .\\co2tool --help）。")
                .arg(ConsoleProgramPath());
    // The built-in face, as the window's boxes have: a system without Chinese fonts still shows it.
    QMessageBox box(QMessageBox::Information, ApplicationTitle(), text, QMessageBox::Ok);
    box.setFont(UiFont());
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
    return 2;
}
