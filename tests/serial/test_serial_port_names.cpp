#include "serial/port_names.h"
#include "serial/serial_control.h"

#include <QTest>

class TestSerialPortNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deviceName_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("override");  // null: the variable is unset
        QTest::addColumn<QString>("device");

#ifdef Q_OS_WIN
        QTest::newRow("COM1") << 1 << QString() << "COM1";
        QTest::newRow("COM25") << 25 << QString() << "COM25";
#else
        QTest::newRow("COM1, unset") << 1 << QString() << "/dev/ttyS0";
        QTest::newRow("COM25, unset") << 25 << QString() << "/dev/ttyS24";
        QTest::newRow("COM255, unset") << 255 << QString() << "/dev/ttyS254";
        QTest::newRow("COM1, USB adapter") << 1 << "/dev/ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("COM3, pseudo-terminal") << 3 << "/dev/pts/7" << "/dev/pts/7";
        QTest::newRow("COM2, empty") << 2 << "" << "/dev/ttyS1";
#endif
    }

    void deviceName()
    {
        QFETCH(int, port);
        QFETCH(QString, override);
        QFETCH(QString, device);
        const QByteArray variable = QStringLiteral("CO2TOOL_COM%1").arg(port).toLatin1();
        if (override.isNull())
            qunsetenv(variable.constData());
        else
            qputenv(variable.constData(), override.toLocal8Bit());

        QCOMPARE(PortDeviceName(port), device);

        SerialControl control;
        QVERIFY(control.setCommPort(port));
        QCOMPARE(control.CommPort(), port);
        QCOMPARE(control.DeviceName(), device);
        qunsetenv(variable.constData());
    }

    void commPortRange_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("25") << 25 << true;
        QTest::newRow("255") << 255 << true;
        QTest::newRow("256") << 256 << false;
        QTest::newRow("-1") << -1 << false;
    }

    void commPortRange()
    {
        QFETCH(int, port);
        QFETCH(bool, accepted);
        SerialControl control;
        QVERIFY(control.setCommPort(7));
        QCOMPARE(control.setCommPort(port), accepted);
        QCOMPARE(control.CommPort(), accepted ? port : 7);
        QVERIFY(!control.PortOpen());
    }
};

QTEST_GUILESS_MAIN(TestSerialPortNames)
#include "test_serial_port_names.moc"
