// The tool against an independent Modbus implementation: a pymodbus RTU
// server holding the sensor's default registers.
#include "support/recorded_boxes.h"
#include "ui/main_window.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

// Starts a separate Modbus server process, takes a serial device path from its output, and opens
// the main window on that device. It then clicks the read button until the decoded boxes show the
// expected registers, and compares both values and raw reply.
class TestPymodbus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultRead()
    {
        QProcess server;
        // Server errors go to the test's own stderr, so stdout carries the device line read below.
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("/usr/bin/python3"), {QString::fromLocal8Bit(qgetenv("PYMODBUS_SERVER"))});
        QVERIFY2(server.waitForReadyRead(20000), "the pymodbus server printed no device");
        const QByteArray device = server.readLine().trimmed();
        QVERIFY(device.startsWith("/dev/"));
        // Set before the window is built, since the port must already be open right after
        // construction.
        qputenv("CO2TOOL_COM1", device);
        {
            RecordedBoxes boxes;
            MainWindow window(boxes);
            QVERIFY(window.MSComm1().PortOpen());
            const Controls& ui = window.ui();
            // pymodbus needs a moment before its serial port listens; ask until it answers.
            QStringList values;
            // On an empty list value(0) gives an empty string, so the first pass always runs.
            for (int attempt = 0; attempt < 20 && values.value(0) != u"400"; ++attempt) {
                QTest::mouseClick(ui.comDoOnce, Qt::LeftButton);
                if (!QTest::qWaitFor([&] { return !ui.txtState->toPlainText().isEmpty(); }, 1000))
                    continue;
                values.clear();
                for (QLineEdit* box : ui.txtValue)
                    values << box->text();
            }
            QCOMPARE(values, (QStringList{QStringLiteral("400"), QStringLiteral("0"), QStringLiteral("1.0000"),
                                          QStringLiteral("-100"), QStringLiteral("2000"), QStringLiteral("1000"),
                                          QStringLiteral("0"), QStringLiteral("0")}));
            // Of the 16 data bytes (10 hex), 01 90 is 400, 27 10 is 10000 shown as 1.0000, and FF
            // 9C is -100 as signed 16-bit.
            QCOMPARE(ui.txtState->toPlainText(),
                     QStringLiteral(" 01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB"));
            QVERIFY(boxes.boxes.isEmpty());
        }
        qunsetenv("CO2TOOL_COM1");
        server.kill();
        // Lets the killed process end before its QProcess is destroyed.
        server.waitForFinished();
    }
};

QTEST_MAIN(TestPymodbus)
#include "test_pymodbus.moc"
