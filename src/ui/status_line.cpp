#include "ui/status_line.h"

#include "operations/status_words.h"

#include <QLabel>
#include <QLayout>
#include <QStatusBar>
#include <QStringList>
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
    // The bar keeps its size, and so does the label in it: a label of fixed
    // size lays nothing out again when its text changes, as it does at
    // every second the line tells (else the bar's layout would be redone
    // before the frame that shows a reply).
    bar->layout()->invalidate();
    bar->layout()->activate();
    label->setFixedSize(label->size());
    return label;
}

QString StatusLineHelp()
{
    // Four names a line keeps the help within 80 columns.
    QStringList lines;
    QStringList line;
    const QString unknown = ExceptionName(0);
    for (int code = 1; code <= 0xFF; ++code) {
        const QString name = ExceptionName(static_cast<std::uint8_t>(code));
        if (name == unknown)
            continue;
        line << QStringLiteral("%1 %2").arg(code, 2, 16, QLatin1Char('0')).toUpper().arg(name);
        if (line.size() == 4) {
            lines << line.join(QStringLiteral(", "));
            line.clear();
        }
    }
    line << QStringLiteral("any other code 未知异常.");
    lines << line.join(QStringLiteral(", "));
    return QStringLiteral("\nThe window's status line, under its controls, names the verdict of the latest\n"
                          "reply or port event, then its time (hh:mm:ss):\n"
                          "  应答正常, CRC校验错误, 异常应答 NN name, 应答不完整 (收到 n 字节，应为 m 字节),\n"
                          "  非本机应答 (地址 a), 功能码不符, 字节数不符, 杂散数据,\n"
                          "  无请求时收到数据 (n 字节), 无应答 (t ms 内未收到数据),\n"
                          "  无法打开 COMn (device: reason), 串口已断开 COMn (device: reason),\n"
                          "  发送出错 COMn (device: reason), 串口出错 COMn (device: reason),\n"
                          "  串口未打开, 串口未就绪, 串口已打开, 串口已关闭.\n"
                          "Every line but 应答正常, 串口已打开 and 串口已关闭 also goes to stderr;\n"
                          "无请求时收到数据 at most once a second, the next line counting those left out.\n"
                          "Exception names:\n  ")
           + lines.join(QStringLiteral(",\n  ")) + QStringLiteral("\n");
}
