#include "ui/console_program_box.h"

#include "operations/message_boxes.h"

#include <QDir>
#include <QFileInfo>

#include <array>

#include <windows.h>

namespace {

// The console program's path: co2tool.com in this program's folder.
QString ConsoleProgramPath()
{
    std::array<wchar_t, 32768> path{};
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    const QFileInfo self(QString::fromWCharArray(path.data(), int(length)));
    return QDir::toNativeSeparators(self.absolutePath() + QStringLiteral("/co2tool.com"));
}

}  // namespace

int TellConsoleProgram(const QString& error)
{
    QString text;
    if (!error.isEmpty())
        text = QStringLiteral("co2tool: %1\n\n").arg(error);
    text += QStringLiteral("co2tool.exe 是窗口程序，不向控制台输出。\n"
                           "命令行（--help、--version、--list-ports、--poll、--scan 等）请用同一文件夹中的"
                           "控制台程序：\n\n%1\n\n"
                           "在命令提示符中进入该文件夹后输入 co2tool --help（PowerShell 中为 .\\co2tool --help）。")
                .arg(ConsoleProgramPath());
    const QString title = ApplicationTitle();
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()), reinterpret_cast<const wchar_t*>(title.utf16()),
                MB_OK | MB_ICONINFORMATION);
    return 2;
}
