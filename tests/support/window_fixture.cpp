#include "window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

WindowFixture::WindowFixture(const QStringList& simOptions, Com1 com1)
{
    if (com1 == Com1::Sim) {
        sim_ = std::make_unique<SimProcess>(simOptions);
        if (!sim_->isRunning())
            qFatal("co2sim did not start: %s", qPrintable(sim_->errorText()));
        qputenv("CO2TOOL_COM1", sim_->devicePath().toLocal8Bit());
    } else {
        qputenv("CO2TOOL_COM1", "/dev/co2tool-no-such-device");
    }
    window_ = std::make_unique<MainWindow>(boxes_);
    window_->show();
}

WindowFixture::~WindowFixture()
{
    window_.reset();
    qunsetenv("CO2TOOL_COM1");
}

QString WindowFixture::FrontImage() const
{
    QString front;
    for (QObject* child : window_->ui().Picture2->children()) {
        const QString name = child->objectName();
        if (name == u"imgConnected" || name == u"ImgYellow" || name == u"imgNotConnected")
            front = name;
    }
    return front;
}

void WindowFixture::Click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

QList<QByteArray> WindowFixture::ReceivedBeforeNextRead()
{
    const Controls& c = ui();
    for (auto [box, text] : {std::pair{c.txtStationID, "1"}, {c.txtFunID, "3"}, {c.txtStartID, "0"},
                             {c.txtDataLength, "8"}})
        box->setText(QString::fromLatin1(text));
    c.txtState->clear();
    const qsizetype sentBefore = sim_->sent().size();
    Click(c.comDoOnce);
    if (!QTest::qWaitFor([&] { return sim_->sent().size() > sentBefore && !c.txtState->toPlainText().isEmpty(); },
                         10000))
        return {QByteArray("no reply to the check read")};
    QList<QByteArray> received = sim_->received();
    if (!received.isEmpty())
        received.removeLast();
    return received;
}
