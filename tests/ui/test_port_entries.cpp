// The port list on the real window: which device each entry reaches, the
// entries' tooltips, and how both follow adapters plugged in and pulled out.
// The adapters "present" are handed in; the devices behind them are real
// pseudo-terminals, the sensor the simulated one.
#include "serial/port_names.h"
#include "support/pty.h"
#include "support/window_fixture.h"
#include "ui/command_line.h"
#include "ui/port_tooltips.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Checks the wording of a port's tooltip by itself, then drives a MainWindow through start-up, a
// read and changes of adapter. The port finder installed in initTestCase() returns gPlugged, so a
// test plugs or pulls an adapter by assigning that list, and --port is played by
// SetCommandLinePorts(). Both are shared by all the tests and emptied in cleanup(). Tooltips are
// looked at after showPopup(), which brings them up to date. PortStatus is declared a metatype so
// that it can travel as a test data column.
Q_DECLARE_METATYPE(PortStatus)

namespace {

const QString kFtdi = QStringLiteral("FT232R USB UART");

// What the port finder reports, read afresh at each call; set it before building a MainWindow when
// start-up is to see the adapter.
QList<FoundPort> gPlugged;

// Only the device path varies: it is a pseudo-terminal's, while the name stays ttyUSB0.
FoundPort Adapter(const QString& device) { return {QStringLiteral("ttyUSB0"), device, kFtdi, QString()}; }

QString Tooltip(const QComboBox* list, int index) { return list->itemData(index, Qt::ToolTipRole).toString(); }

// setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so it is
// emitted by hand.
void Choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
}

QStringList EntryTexts(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// The entry at index i is COM(i+1): COM1 at 0, COM25 at 24.
QStringList PortEntries()
{
    QStringList texts;
    for (int n = 1; n <= 25; ++n)
        texts << QStringLiteral("COM%1").arg(n);
    return texts;
}

}  // namespace

class TestPortEntries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        SetPortFinder([] { return gPlugged; });
        // A CO2TOOL_COMn inherited from the shell could name a device for an entry and upset the
        // expected tooltips.
        for (int n = 1; n <= 25; ++n)
            qunsetenv(qPrintable(QStringLiteral("CO2TOOL_COM%1").arg(n)));
    }

    // Runs after each test function and data row, failed ones included, so no adapter or --port
    // choice reaches the next.
    void cleanup()
    {
        gPlugged.clear();
        SetCommandLinePorts({});
    }

    void tooltipText_data()
    {
        QTest::addColumn<PortStatus>("status");
        QTest::addColumn<QString>("tooltip");
        const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
        // The last two flags choose the ending: false, false gives 不存在; true, true gives the
        // advice on permission; true, false adds nothing.
        QTest::newRow("adapter") << PortStatus{1, "/dev/ttyUSB0", {}, kFtdi, true, false}
                                 << "/dev/ttyUSB0 — FT232R USB UART";
        QTest::newRow("by-id name, and the device it leads to")
            << PortStatus{1, byId, "/dev/ttyUSB0", kFtdi, true, false} << byId + " (/dev/ttyUSB0) — FT232R USB UART";
        QTest::newRow("nothing there") << PortStatus{4, "/dev/ttyS3", {}, {}, false, false} << "/dev/ttyS3 — 不存在";
        QTest::newRow("present, no description") << PortStatus{1, "/dev/pts/7", {}, {}, true, false} << "/dev/pts/7";
        QTest::newRow("refused to this user")
            << PortStatus{2, "/dev/ttyUSB0", {}, kFtdi, true, true}
            << "/dev/ttyUSB0 — FT232R USB UART — 没有权限：sudo adduser $USER dialout，然后重新登录";
    }

    void tooltipText()
    {
        QFETCH(PortStatus, status);
        QFETCH(QString, tooltip);
        QCOMPARE(PortTooltip(status), tooltip);
    }

    // One adapter plugged in, nothing configured: start-up opens it as COM1
    // and a read reaches the sensor behind it.
    void startUpOpensTheOneAdapterAsComOne()
    {
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        gPlugged = {Adapter(sim.devicePath())};
        RecordedBoxes boxes;
        MainWindow window(boxes);
        const Controls& ui = window.ui();
        QCOMPARE(ui.Combo1->currentText(), QStringLiteral("COM1"));
        // The constructor has already opened the port; the window is never shown here.
        QVERIFY(window.MSComm1().PortOpen());
        QCOMPARE(window.MSComm1().DeviceName(), sim.devicePath());
        QTest::mouseClick(ui.comDoOnce, Qt::LeftButton);
        // The reply arrives through the event loop, so the value is waited for.
        QTRY_COMPARE(ui.txtValue[0]->text(), QStringLiteral("400"));
        // One request for the one click: start-up opens the port without sending any.
        QCOMPARE(sim.received().size(), 1);
        QVERIFY(boxes.boxes.isEmpty());

        ui.Combo1->showPopup();
        QCOMPARE(Tooltip(ui.Combo1, 0), sim.devicePath() + QStringLiteral(" — FT232R USB UART"));
        // An entry without an adapter falls back to the ttyS one below its COM number: COM2 to
        // ttyS1, COM25 to ttyS24.
        QCOMPARE(Tooltip(ui.Combo1, 1), QStringLiteral("/dev/ttyS1 — 不存在"));
        QCOMPARE(Tooltip(ui.Combo1, 24), QStringLiteral("/dev/ttyS24 — 不存在"));
        ui.Combo1->hidePopup();
        // Devices appear in the tooltips alone; the entries' texts stay COM1 to COM25.
        QCOMPARE(EntryTexts(ui.Combo1), PortEntries());
    }

    // --port as main() applies it: start-up opens the pseudo-terminal named
    // for COM1, the other sources and the adapter notwithstanding.
    void startUpWithPortOption()
    {
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        // No sensor answers behind this one, so the 400 below can come only from the device given
        // by --port.
        Pty adapter;
        QVERIFY(adapter.isOpen());
        gPlugged = {Adapter(adapter.slavePath())};
        // Names a device that does not exist: had it won over --port, the port would not open.
        qputenv("CO2TOOL_COM1", "/dev/co2tool-no-such-device");
        const ParsedCommandLine parsed = ParseCommandLine(
            {QStringLiteral("co2tool"), QStringLiteral("--port"), QStringLiteral("COM1=") + sim.devicePath()});
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        SetCommandLinePorts(parsed.options.ports);

        RecordedBoxes boxes;
        MainWindow window(boxes);
        // cleanup() leaves the environment alone, so the variable is removed here, once start-up
        // has used it.
        qunsetenv("CO2TOOL_COM1");
        QVERIFY(window.MSComm1().PortOpen());
        QTest::mouseClick(window.ui().comDoOnce, Qt::LeftButton);
        QTRY_COMPARE(window.ui().txtValue[0]->text(), QStringLiteral("400"));
        QCOMPARE(sim.received(), QList<QByteArray>{Hex("01 03 00 00 00 08 44 0C")});
        window.ui().Combo1->showPopup();
        QCOMPARE(Tooltip(window.ui().Combo1, 0), sim.devicePath());
        // The adapter takes the first entry left free.
        QCOMPARE(Tooltip(window.ui().Combo1, 1), adapter.slavePath() + QStringLiteral(" — FT232R USB UART"));
        window.ui().Combo1->hidePopup();
    }

    // Plugged in while the window is open: the tooltips change when the
    // popup opens, the entry reaches the adapter when chosen; pulled out, the
    // entry is back to ttyS.
    void hotPlug()
    {
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        // Takes COM1, which leaves COM2, index 1, as the first free entry for the adapter.
        SetCommandLinePorts({{1, sim.devicePath()}});
        RecordedBoxes boxes;
        MainWindow window(boxes);
        window.show();
        QComboBox* list = window.ui().Combo1;
        list->showPopup();
        QCOMPARE(Tooltip(list, 1), QStringLiteral("/dev/ttyS1 — 不存在"));
        list->hidePopup();

        Pty adapter;
        QVERIFY(adapter.isOpen());
        gPlugged = {Adapter(adapter.slavePath())};
        QCOMPARE(Tooltip(list, 1), QStringLiteral("/dev/ttyS1 — 不存在"));  // until the list opens again
        list->showPopup();
        QCOMPARE(Tooltip(list, 1), adapter.slavePath() + QStringLiteral(" — FT232R USB UART"));
        QCOMPARE(Tooltip(list, 0), sim.devicePath());
        list->hidePopup();

        Choose(list, 1);
        QVERIFY(window.MSComm1().PortOpen());
        QTest::mouseClick(window.ui().comDoOnce, Qt::LeftButton);
        // The request turning up at the adapter's other end shows that COM2 was opened on it and
        // not on ttyS1.
        QCOMPARE(adapter.read(8), Hex("01 03 00 00 00 08 44 0C"));

        // Only the finder's list changes; the pseudo-terminal itself stays open until the test
        // ends.
        gPlugged.clear();
        list->showPopup();
        QCOMPARE(Tooltip(list, 1), QStringLiteral("/dev/ttyS1 — 不存在"));
        list->hidePopup();
        // The chosen port follows as well: its device name goes back to ttyS1 without a new
        // choice.
        QCOMPARE(window.MSComm1().DeviceName(), QStringLiteral("/dev/ttyS1"));
        QCOMPARE(EntryTexts(list), PortEntries());
        // Refreshing the list must not disturb the user's choice.
        QCOMPARE(list->lineEdit()->text(), QStringLiteral("COM2"));
    }
};

QTEST_MAIN(TestPortEntries)
#include "test_port_entries.moc"
