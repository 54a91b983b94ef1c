// The finder window on the real main window, against co2sim: Ctrl+F opens
// it, a scan pauses the main window and gives the port back afterwards, the
// devices appear as they are found, a cancel ends the scan at once, a port
// lost ends it with what it found (and the main window says its port is
// gone), and 使用 hands the device (address, rate,
// port) to the main window, which reads it.
#include "support/window_fixture.h"
#include "ui/finder_link.h"
#include "ui/finder_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace {

QStringList RowTexts(const QTableWidget& table, int row)
{
    QStringList texts;
    for (int column = 0; column < table.columnCount(); ++column)
        texts << (table.item(row, column) ? table.item(row, column)->text() : QString());
    return texts;
}

// The finder opened with Ctrl+F in the fixture's main window.
FinderWindow* OpenWithCtrlF(WindowFixture& f, FinderLink& link)
{
    // A shortcut goes to the active window.
    QApplication::setActiveWindow(&f.window());
    if (!QTest::qWaitForWindowActive(&f.window()))
        return nullptr;
    QTest::keyClick(&f.window(), Qt::Key_F, Qt::ControlModifier);
    return link.Window();
}

}  // namespace

class TestFinderWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithCtrlF()
    {
        WindowFixture f;
        FinderLink link(f.window());
        QVERIFY(!link.Window());
        FinderWindow* finder = OpenWithCtrlF(f, link);
        QVERIFY(finder);
        QVERIFY(finder->isVisible());
        QCOMPARE(finder->windowTitle(), QStringLiteral("查找传感器"));
        QVERIFY(finder->parentWidget() == nullptr);
        QCOMPARE(finder->port->currentText(), QStringLiteral("COM1"));
        QCOMPARE(finder->timeout->value(), 30);
        QVERIFY(!finder->use->isEnabled());
        QVERIFY(!finder->cancel->isEnabled());
    }

    // While it scans the port is the finder's; afterwards all is as it was.
    void scanPausesTheMainWindow()
    {
        WindowFixture f({"--address", "7"});
        FinderLink link(f.window());
        FinderWindow* finder = OpenWithCtrlF(f, link);
        QVERIFY(finder);
        f.ui().txtTimerSet->setText(QStringLiteral("500"));
        f.click(f.ui().cmdOneM);
        QVERIFY(f.context().Timer2.Running());
        QVERIFY(f.comm().PortOpen());

        finder->timeout->setValue(10);
        f.click(finder->start);
        QVERIFY(finder->Scanning());
        QVERIFY(!f.window().isEnabled());
        QVERIFY(!f.context().Timer2.Enabled());
        QVERIFY(!f.comm().PortOpen());
        QCOMPARE(finder->timeoutUsed->text(), QStringLiteral("应答超时 10 ms"));
        // Found by the address read at 9600, shown at once and chosen.
        QTRY_COMPARE_WITH_TIMEOUT(finder->devices->rowCount(), 1, WindowFixture::patience(5000));
        QCOMPARE(RowTexts(*finder->devices, 0), (QStringList{"7", "9600", "400", "应答正常"}));
        QVERIFY(finder->use->isEnabled());
        QVERIFY(finder->Scanning());  // 19200 is still to come

        // The cancel ends it within the click: no event loop turn needed.
        f.click(finder->cancel);
        QVERIFY(!finder->Scanning());
        QCOMPARE(finder->CurrentScan()->Ended(), std::optional(Scan::End::Cancelled));
        QVERIFY(f.window().isEnabled());
        QVERIFY(f.comm().PortOpen());
        QVERIFY(f.context().Timer2.Enabled());
        QVERIFY(finder->progress->text().startsWith(QStringLiteral("已取消")));
        QCOMPARE(finder->devices->rowCount(), 1);
        const qsizetype heard = f.sim().received().size();
        QTest::qWait(100);
        QTRY_VERIFY(f.sim().received().size() > heard);  // the main window's polling again
        QCOMPARE(f.sim().received().last(), Hex("01 03 00 00 00 08 44 0C"));
    }

    // 使用: the main window takes address, rate and port, the finder closes,
    // and one read goes to the device at its rate, sound.
    void useHandsTheDeviceOver()
    {
        WindowFixture f({"--address", "3", "--baud", "19200"});
        FinderLink link(f.window());
        FinderWindow* finder = OpenWithCtrlF(f, link);
        QVERIFY(finder);
        f.click(f.ui().cmdStopOnce);  // not polling: nor after the scan
        QVERIFY(!f.context().Timer2.Enabled());
        finder->timeout->setValue(15);
        f.click(finder->start);
        QTRY_COMPARE_WITH_TIMEOUT(finder->devices->rowCount(), 1, WindowFixture::patience(30000));
        QCOMPARE(RowTexts(*finder->devices, 0), (QStringList{"3", "19200", "400", "应答正常"}));
        const qsizetype before = f.sim().sent().size();
        f.click(finder->use);
        QVERIFY(!finder->isVisible());
        QVERIFY(!finder->Scanning());
        QVERIFY(f.window().isEnabled());
        QCOMPARE(f.ui().txtStationID->text(), QStringLiteral("3"));
        QCOMPARE(f.ui().Combo2->currentText(), QStringLiteral("19200"));
        QCOMPARE(f.ui().Combo1->currentText(), QStringLiteral("COM1"));
        QCOMPARE(f.comm().Settings(), QStringLiteral("19200,N,8,1"));
        QVERIFY(f.replyShown(before));
        QCOMPARE(f.sim().received().last(), Hex("03 03 00 00 00 08 45 EE"));
        QCOMPARE(f.ui().txtValue[0]->text(), QStringLiteral("400"));
        QCOMPARE(f.frontImage(), QStringLiteral("imgConnected"));
        QVERIFY(!f.context().Timer2.Enabled());
    }

    // A port lost in the middle: the scan ends there, what it found stays
    // listed and usable, and the window says how many.
    void portLostMidScan()
    {
        WindowFixture f({"--address", "3,117"});
        FinderLink link(f.window());
        FinderWindow* finder = OpenWithCtrlF(f, link);
        QVERIFY(finder);
        finder->timeout->setValue(10);
        f.click(finder->start);
        QTRY_COMPARE_WITH_TIMEOUT(finder->devices->rowCount(), 1, WindowFixture::patience(10000));
        f.sim().kill();
        QTRY_VERIFY_WITH_TIMEOUT(!finder->Scanning(), WindowFixture::patience(5000));
        QCOMPARE(finder->CurrentScan()->Ended(), std::optional(Scan::End::PortFailed));
        QCOMPARE(finder->progress->text(), QStringLiteral("串口出错，查找中止，找到 1 个设备"));
        QCOMPARE(RowTexts(*finder->devices, 0), (QStringList{"3", "9600", "400", "应答正常"}));
        QVERIFY(finder->use->isEnabled());
        QVERIFY(f.window().isEnabled());
        // The main window's port, gone with the device, is not reopened, and
        // the main window says so with the reason, as a port choice would.
        QVERIFY(!f.comm().PortOpen());
        QVERIFY2(f.ui().lblStatus->text().startsWith(QStringLiteral("无法打开 COM1 (")),
                 qPrintable(f.ui().lblStatus->text()));
        QCOMPARE(f.ui().Combo1->toolTip(), f.ui().lblStatus->text().section(QStringLiteral("  "), 0, 0));
        QCOMPARE(f.frontImage(), QStringLiteral("imgNotConnected"));
    }

    // A port that does not open: said in the window with its reason, the main window as it was.
    void portThatDoesNotOpen()
    {
        WindowFixture f;
        FinderLink link(f.window());
        FinderWindow* finder = OpenWithCtrlF(f, link);
        QVERIFY(finder);
        finder->port->setCurrentIndex(23);  // COM24: no such device here
        f.click(finder->start);
        QVERIFY(!finder->Scanning());
        // Why, as the main window's status line says it: the device and the system's reason.
        QVERIFY2(finder->progress->text().startsWith(QStringLiteral("无法打开 COM24 (")),
                 qPrintable(finder->progress->text()));
        QVERIFY2(finder->progress->text().endsWith(QStringLiteral(": No such file or directory)")),
                 qPrintable(finder->progress->text()));
        QVERIFY(f.window().isEnabled());
        QVERIFY(f.comm().PortOpen());
    }
};

QTEST_MAIN(TestFinderWindow)
#include "test_finder_window.moc"
