#include "window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {
constexpr int kSimAnswerMs = 5000;  // the sim's answer to a request the tool wrote
constexpr int kShownMs = 1000;      // the window showing what the sim has sent
constexpr int kAfterFailureMs = 300;
bool failedBefore = false;  // a test function of this process has failed

// Runs the event loop until `done` holds or `ms` have passed. QTest::qWaitFor
// sleeps 10 ms between its rounds of events; this loop sleeps only until the
// next event, so that the window's timers keep the line's times (a reply's
// pieces come a few milliseconds apart, the silence after them is short).
bool RunUntil(const std::function<bool()>& done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    check.start(2);
    loop.exec();
    return done();
}
}  // namespace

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
    if (QTest::currentTestFailed())
        failedBefore = true;
    window_.reset();
    qunsetenv("CO2TOOL_COM1");
}

QString WindowFixture::frontImage() const
{
    QString front;
    for (QObject* child : window_->ui().Picture2->children()) {
        const QString name = child->objectName();
        if (name == u"imgConnected" || name == u"ImgYellow" || name == u"imgNotConnected")
            front = name;
    }
    return front;
}

void WindowFixture::click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

QList<QByteArray> WindowFixture::receivedBeforeNextRead()
{
    const Controls& c = ui();
    for (auto [box, text] :
         {std::pair{c.txtStationID, "1"}, {c.txtFunID, "3"}, {c.txtStartID, "0"}, {c.txtDataLength, "8"}})
        box->setText(QString::fromLatin1(text));
    c.txtState->clear();
    const qsizetype sentBefore = sim_->sent().size();
    click(c.comDoOnce);
    if (!replyShown(sentBefore))
        return {QByteArray("no reply to the check read")};
    QList<QByteArray> received = sim_->received();
    if (!received.isEmpty())
        received.removeLast();
    return received;
}

bool WindowFixture::replyShown(qsizetype sentBefore)
{
    const QPlainTextEdit* shown = ui().txtState;
    return RunUntil([&] { return sim_->sent().size() > sentBefore; }, patience(kSimAnswerMs))
           && RunUntil([&] { return !shown->toPlainText().isEmpty(); }, patience(kShownMs));
}

bool WindowFixture::requestArrived(qsizetype before)
{
    return RunUntil([&] { return sim_->received().size() + sim_->dropped().size() > before; }, patience(kSimAnswerMs));
}

int WindowFixture::patience(int ms) { return failedBefore ? std::min(ms, kAfterFailureMs) : ms; }
