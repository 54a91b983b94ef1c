// Start-up, the port list and the port button on the real window, with COM1
// on the simulated sensor's pseudo-terminal.
#include "operations/port_commands.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {
// The caption names what the next press will do, not the state of the port. Start-up leaves the
// port open under kOpen, so the first press after it changes only the caption.
const QString kOpen = QStringLiteral("打开串口");
const QString kClose = QStringLiteral("关闭串口");
const QString kHeld = QStringLiteral("串口已打开或被占用！");

// QComboBox emits activated only when a user picks an entry; setCurrentIndex alone would leave the
// window's handler uncalled. The signal is therefore sent by hand, after the index is set, so that
// a handler reading the list sees the new entry.
void Choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
}
}  // namespace

// Three things that look alike are kept apart here: the button's caption, whether the port is
// open, and PortReady. They may disagree, and several tests check just that. Tests that need a
// window build their own, so no port state carries over from one to the next.
class TestPortManagement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpValues()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        QVERIFY(f.comm().PortOpen());
        QCOMPARE(ui.cmdCom->text(), kOpen);
        QCOMPARE(f.frontImage(), QStringLiteral("imgConnected"));
        QCOMPARE(ui.txtStationID->text(), QStringLiteral("1"));
        QCOMPARE(ui.txtDataLength->text(), QStringLiteral("8"));
        QCOMPARE(ui.Combo1->currentText(), QStringLiteral("COM1"));
        QCOMPARE(ui.Combo1->currentIndex(), 0);
        QCOMPARE(ui.Combo2->currentText(), QStringLiteral("9600"));
        // Port numbers count from 1 and list indexes from 0: index 0 is COM1, index 24 is COM25.
        QCOMPARE(f.state().CommNum, 1);
        QCOMPARE(f.state().CommRate, 9600);
        QVERIFY(f.state().PortReady);
        QCOMPARE(f.comm().CommPort(), 1);
        QCOMPARE(f.comm().Settings(), QStringLiteral("9600,N,8,1"));
        QCOMPARE(f.comm().RThreshold(), 1);
        QCOMPARE(f.comm().InputMode(), 1);
        QCOMPARE(f.comm().InputLen(), 0);
        QCOMPARE(f.state().CmdType, CmdType::None);
        QCOMPARE(f.state().RecCount, 0);
        QVERIFY(f.boxes().boxes.isEmpty());
        QVERIFY(!f.window().Timer2().Running());
    }

    // The four rows of the button: caption and port before, after one press.
    void portButton_data()
    {
        QTest::addColumn<QString>("captionBefore");
        QTest::addColumn<bool>("openBefore");
        QTest::addColumn<bool>("openAfter");
        QTest::addColumn<QString>("captionAfter");
        QTest::addColumn<QString>("front");
        // The caption alone decides what a press does: under kOpen the port ends open, under
        // kClose it ends closed, whatever it was before. The caption then flips.
        QTest::newRow("offers open, closed") << kOpen << false << true << kClose << QStringLiteral("imgConnected");
        QTest::newRow("offers open, open") << kOpen << true << true << kClose << QStringLiteral("imgConnected");
        QTest::newRow("offers close, open") << kClose << true << false << kOpen << QStringLiteral("imgNotConnected");
        QTest::newRow("offers close, closed") << kClose << false << false << kOpen << QStringLiteral("imgNotConnected");
    }
    void portButton()
    {
        QFETCH(QString, captionBefore);
        QFETCH(bool, openBefore);
        QFETCH(bool, openAfter);
        QFETCH(QString, captionAfter);
        QFETCH(QString, front);
        WindowFixture f;
        const Controls& ui = f.ui();
        // The fixture comes up with the port open, so only the rows that start closed need a step
        // here.
        if (!openBefore)
            f.comm().setPortOpen(false);
        // Set directly rather than by pressing, so that each row starts from its own pair of
        // caption and port state.
        ui.cmdCom->setText(captionBefore);
        // The image opposite to the expected one goes in front first. Otherwise a press that never
        // touched the indicator could pass.
        BringToFront(front == u"imgConnected" ? ui.imgNotConnected : ui.imgConnected);
        const bool readyBefore = f.state().PortReady;
        f.click(ui.cmdCom);
        QCOMPARE(f.comm().PortOpen(), openAfter);
        QCOMPARE(ui.cmdCom->text(), captionAfter);
        QCOMPARE(f.frontImage(), front);
        // The button leaves PortReady alone, even when it closes the port; choosing a port is what
        // raises it again.
        QCOMPARE(f.state().PortReady, readyBefore);
        QCOMPARE(f.comm().CommPort(), 1);
        QVERIFY(f.boxes().boxes.isEmpty());
        if (openAfter) {  // and the port really talks
            f.click(ui.comDoOnce);
            QVERIFY(f.replyShown());
            QCOMPARE(ui.txtValue[0]->text(), QStringLiteral("400"));
        }
    }

    void startUpWithComOneMissing()
    {
        WindowFixture f({}, WindowFixture::Com1::Missing);
        QVERIFY(f.boxes().boxes.isEmpty());
        QVERIFY(!f.comm().PortOpen());
        // PortReady is true although nothing was opened, so it must not be read as "the port is
        // open".
        QVERIFY(f.state().PortReady);
        QCOMPARE(f.frontImage(), QStringLiteral("imgNotConnected"));  // no message, but no good link either
        QCOMPARE(f.ui().cmdCom->text(), kOpen);
    }

    // A failed open from the button: one box, what was done stays done; the
    // next press only lines up caption and indicator; the one after tries again.
    void failedOpenFromTheButton()
    {
        WindowFixture f({}, WindowFixture::Com1::Missing);
        const Controls& ui = f.ui();
        QString frontWhileOpen;
        // The hook runs while the box is up. Reading the image after the click returns could not
        // tell whether it changed before or after the message.
        f.boxes().whileOpen = [&] { frontWhileOpen = f.frontImage(); };
        f.click(ui.cmdCom);
        QCOMPARE(frontWhileOpen, QStringLiteral("imgNotConnected"));  // the link is down before the box
        QCOMPARE(f.boxes().boxes.size(), 1);
        QCOMPARE(f.boxes().boxes[0].text, kHeld);
        QCOMPARE(f.boxes().boxes[0].title, QStringLiteral("出错提示"));
        QCOMPARE(f.boxes().boxes[0].icon, MessageBoxes::Icon::Exclamation);
        // The caption flips even though the open failed. The second press therefore meets "offers
        // close, closed" and shows no box; it brings back kOpen, so the third press tries to open
        // again and raises the second box.
        QCOMPARE(ui.cmdCom->text(), kClose);
        QCOMPARE(f.frontImage(), QStringLiteral("imgNotConnected"));
        QVERIFY(!f.comm().PortOpen());

        f.click(ui.cmdCom);
        QCOMPARE(f.boxes().boxes.size(), 1);
        QCOMPARE(ui.cmdCom->text(), kOpen);
        QCOMPARE(f.frontImage(), QStringLiteral("imgNotConnected"));

        f.click(ui.cmdCom);
        QCOMPARE(f.boxes().boxes.size(), 2);
    }

    // Another program holds COM1's device: start-up's open fails silently, the
    // button's open reports it.
    void deviceHeldByAnotherProgram()
    {
        // The fixture is not used here because the holder must have the device before the window's
        // start-up tries to open it.
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QProcess holder;
        // The holder program's path comes from the environment; if it cannot be started, the wait
        // below fails with its own message.
        holder.start(QString::fromLocal8Bit(qgetenv("CO2TOOL_HOLDER")), {sim.devicePath()});
        QVERIFY2(holder.waitForReadyRead(10000), "the holder did not report");
        // Waiting for this line rules out a race: a started process need not have taken the device
        // yet.
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
        RecordedBoxes boxes;
        MainWindow window(boxes);
        QVERIFY(!window.MSComm1().PortOpen());
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(window.state().PortReady);
        QTest::mouseClick(window.ui().cmdCom, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{kHeld});
        holder.kill();
        holder.waitForFinished();
        // The variable belongs to the whole process and would go on naming this simulator's device
        // after the simulator is gone.
        qunsetenv("CO2TOOL_COM1");
    }

    void choosingTheOpenPortReopensIt()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        // Puts the window in the state a polling tick leaves after finding the port closed, so the
        // check below proves that the choice raises the flag.
        f.state().PortReady = false;
        Choose(ui.Combo1, 0);
        QVERIFY(f.comm().PortOpen());
        QVERIFY(f.state().PortReady);
        QCOMPARE(f.comm().RThreshold(), 1);
        // Choosing a port does not touch the caption, so it still offers to open a port that is
        // open.
        QCOMPARE(ui.cmdCom->text(), kOpen);
        QCOMPARE(f.frontImage(), QStringLiteral("imgConnected"));
        f.click(ui.comDoOnce);
        QVERIFY(f.replyShown());
        QCOMPARE(ui.txtValue[0]->text(), QStringLiteral("400"));
    }

    void choosingComTwentyFive()
    {
        WindowFixture f;
        QCOMPARE(f.frontImage(), QStringLiteral("imgConnected"));
        Choose(f.ui().Combo1, 24);
        QCOMPARE(f.comm().CommPort(), 25);
        QCOMPARE(f.state().CommNum, 25);
        QVERIFY(!f.comm().PortOpen());  // /dev/ttyS24 is not there, or not ours
        QVERIFY(f.state().PortReady);
        QCOMPARE(f.frontImage(), QStringLiteral("imgNotConnected"));  // a failed open shows, silently
        QVERIFY(f.boxes().boxes.isEmpty());
        QVERIFY(f.boxes().boxes.isEmpty());
    }

    void noEntrySelected()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.Combo1->setCurrentIndex(-1);
        QString frontAtBox;
        f.boxes().whileOpen = [&] { frontAtBox = f.frontImage(); };
        QCOMPARE(f.frontImage(), QStringLiteral("imgConnected"));
        Q_EMIT ui.Combo1->activated(-1);
        QVERIFY(!f.comm().PortOpen());
        QCOMPARE(f.boxes().texts(), QStringList{QStringLiteral("请选择端口")});
        QCOMPARE(frontAtBox, QStringLiteral("imgNotConnected"));  // the port was closed before the box
        // Index -1 plus one would be port 0; the old number has to stay instead.
        QCOMPARE(f.comm().CommPort(), 1);
    }

    // Typing an entry's text and moving on is not choosing it.
    void typingIsNotChoosing()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        QApplication::setActiveWindow(&f.window());
        // A widget has keyboard focus only in an active window, so the focus checks below depend
        // on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        ui.Combo1->setFocus();
        QTRY_VERIFY(ui.Combo1->hasFocus());
        ui.Combo1->lineEdit()->selectAll();
        QTest::keyClicks(ui.Combo1->lineEdit(), QStringLiteral("COM3"));
        ui.txtFunID->setFocus();
        QTRY_VERIFY(ui.txtFunID->hasFocus());
        QTest::keyClick(ui.Combo1->lineEdit(), Qt::Key_Return);
        QCOMPARE(f.comm().CommPort(), 1);
        QCOMPARE(f.state().CommNum, 1);
        QVERIFY(f.comm().PortOpen());
        // An editable QComboBox can add typed text to its list on Return; the unchanged count
        // shows that it did not.
        QCOMPARE(ui.Combo1->count(), 25);
        QVERIFY(f.boxes().boxes.isEmpty());
    }

    // The baud list means the rate of the next open; it does not reopen.
    void baudChoiceAppliesAtTheNextOpen()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        Choose(ui.Combo2, 1);
        // CommRate holds the rate chosen, Settings what the port was last opened with. They differ
        // until the next open: 19200 against 9600 here.
        QCOMPARE(f.state().CommRate, 19200);
        QCOMPARE(f.comm().Settings(), QStringLiteral("9600,N,8,1"));
        QVERIFY(f.comm().PortOpen());
        // Choosing the same port again is enough to reopen it and bring the new rate into use.
        Choose(ui.Combo1, 0);
        QCOMPARE(f.comm().Settings(), QStringLiteral("19200,N,8,1"));
        QVERIFY(f.comm().PortOpen());
        Choose(ui.Combo2, 0);
        QCOMPARE(f.state().CommRate, 9600);
    }

    // The port button's open takes the rate chosen last as well; a press that
    // only lines up the caption leaves the open port as it is.
    void baudChoiceAppliesAtTheButtonsOpen()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        Choose(ui.Combo2, 1);
        f.click(ui.cmdCom);  // caption only: the port is open already
        QCOMPARE(f.comm().Settings(), QStringLiteral("9600,N,8,1"));
        f.click(ui.cmdCom);  // closes
        QVERIFY(!f.comm().PortOpen());
        f.click(ui.cmdCom);  // opens at the new rate
        QVERIFY(f.comm().PortOpen());
        QCOMPARE(f.comm().Settings(), QStringLiteral("19200,N,8,1"));
    }

    void settingsString()
    {
        // Only the rate varies; the rest stands for no parity, 8 data bits and 1 stop bit.
        QCOMPARE(SettingsString(9600), QStringLiteral("9600,N,8,1"));
        QCOMPARE(SettingsString(19200), QStringLiteral("19200,N,8,1"));
    }
};

// Widgets need a QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(TestPortManagement)
#include "test_port_management.moc"
