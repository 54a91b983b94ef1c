// Where the build has no trend window: Ctrl+T and --trend say so once, in
// Chinese, and the window carries on.
#include "support/window_fixture.h"
#include "ui/missing_trend_window.h"

#include <QTest>

namespace {

// A window shortcut reaches only the active window.
bool Shown(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

}  // namespace

class TestMissingTrendWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saidOnceWhateverAsks_data()
    {
        QTest::addColumn<int>("shows");      // --trend at start-up, then Ctrl+T presses
        QTest::addColumn<int>("presses");
        QTest::newRow("one Ctrl+T") << 0 << 1;
        QTest::newRow("three Ctrl+T") << 0 << 3;
        QTest::newRow("--trend, then Ctrl+T") << 1 << 2;
        QTest::newRow("--trend alone") << 1 << 0;
    }
    void saidOnceWhateverAsks()
    {
        QFETCH(int, shows);
        QFETCH(int, presses);
        WindowFixture f({}, WindowFixture::Com1::Missing);
        RecordedBoxes boxes;
        MissingTrendWindow trend(f.window(), boxes);
        QVERIFY(Shown(f.window()));
        for (int i = 0; i < shows; ++i)
            trend.Show();
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(&f.window(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Windows上没有趋势图")});
        QCOMPARE(boxes.boxes.first().icon, MessageBoxes::Icon::None);
        QVERIFY(f.boxes().texts().isEmpty());  // the window's own boxes say nothing
    }

    // A press while the box is still open adds no second box.
    void pressWhileOpen()
    {
        WindowFixture f({}, WindowFixture::Com1::Missing);
        RecordedBoxes boxes;
        MissingTrendWindow trend(f.window(), boxes);
        QVERIFY(Shown(f.window()));
        boxes.whileOpen = [&] { QTest::keyClick(&f.window(), Qt::Key_T, Qt::ControlModifier); };
        QTest::keyClick(&f.window(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(boxes.boxes.size(), 1);
    }
};

QTEST_MAIN(TestMissingTrendWindow)
#include "test_missing_trend_window.moc"
