// After each frame the window takes the X server's round trip that its next
// paint would wait for. Run on an X server of its own (Xvfb): the server
// shows exactly what the window paints, frame after frame, while the round
// trips are taken; on any other platform nothing is done.
#include "support/window_fixture.h"
#include "ui/frame_presync.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// What the server holds of the window, and what the window paints of itself.
bool ServerShowsWindow(QWidget& window)
{
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !shown.isNull() && shown == painted;
}

}  // namespace

class TestFramePresync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void appliesToX11SharedMemoryOnly_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("framesOverSocket");
        QTest::addColumn<bool>("applies");
        QTest::newRow("X11, shared memory") << "xcb" << false << true;
        QTest::newRow("X11, frames over the socket") << "xcb" << true << false;
        QTest::newRow("offscreen") << "offscreen" << false << false;
        QTest::newRow("Wayland") << "wayland" << false << false;
        QTest::newRow("Windows") << "windows" << false << false;
    }

    void appliesToX11SharedMemoryOnly()
    {
        QFETCH(QString, platform);
        QFETCH(bool, framesOverSocket);
        QFETCH(bool, applies);
        QCOMPARE(FramePresync::AppliesTo(platform, framesOverSocket), applies);
    }

    // Polling shows a frame a reply; after each the round trip is taken,
    // and the server's picture is the window's own all the same.
    void serverShowsWhatThePollingWindowPaints()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        WindowFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        const int before = f.window().presync().Taken();
        f.ui().txtTimerSet->setText(QStringLiteral("50"));
        f.click(f.ui().cmdOneM);
        QTRY_VERIFY_WITH_TIMEOUT(f.ui().lblErrCounter->text().toInt() >= 10, 5000);
        f.click(f.ui().cmdStopOnce);
        QVERIFY2(f.window().presync().Taken() >= before + 10, qPrintable(QString::number(f.window().presync().Taken())));
        // Once the last frame is out (a text cursor may blink meanwhile).
        QTRY_VERIFY_WITH_TIMEOUT(ServerShowsWindow(f.window()), 3000);
    }
};

QTEST_MAIN(TestFramePresync)
#include "test_frame_presync.moc"
