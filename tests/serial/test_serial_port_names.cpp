// The device a port number stands for, from the sources as they are at the
// moment of the lookup: --port, CO2TOOL_COM<n>, the ports file, the adapters
// present.
#include "serial/port_names.h"
#include "serial/serial_control.h"
#include "support/pty.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The adapters "present"; the tests plug and unplug them here.
QList<FoundPort> gPlugged;

// The short name stays ttyUSB0 whatever device is passed, so a test can present a pseudo-terminal
// as the adapter. Without byId the adapter has no by-id name and is reached by its device path.
FoundPort Adapter(const QString& device, const QString& byId = {})
{
    return {QStringLiteral("ttyUSB0"), device, QStringLiteral("FT232R USB UART"), byId};
}

}  // namespace

class TestSerialPortNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(config_.isValid());
        // Set before the first lookup, so that the ports file is sought in the temporary directory
        // and a user's own file cannot sway the results.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
        // QFile::open() creates a file but no directories, so WritePortsFile() would fail without
        // this one.
        QVERIFY(QDir(config_.path()).mkpath(QStringLiteral("co2tool")));
        // The finder reads gPlugged at the moment of the call, so it is installed once and the
        // tests change the adapters by assigning the list.
        SetPortFinder([] { return gPlugged; });
        // A value inherited from the shell would outrank the file and the adapter in the rows of
        // liveSources().
        qunsetenv("CO2TOOL_COM1");
    }

    // Qt Test runs this after each data row, also when a failed check has returned early, so a
    // source set for COM1 does not answer in the next row.
    void cleanup()
    {
        gPlugged.clear();
        SetCommandLinePorts({});
        QFile::remove(PortsFile());
        qunsetenv("CO2TOOL_COM1");
    }

    void deviceName_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("override");  // null: the variable is unset
        QTest::addColumn<QString>("device");

#ifdef Q_OS_WIN
        QTest::newRow("COM1") << 1 << QString() << "COM1";
        QTest::newRow("COM25") << 25 << QString() << "COM25";
#else
        // Without an override, port n is /dev/ttyS(n-1): 25 gives ttyS24.
        QTest::newRow("COM1, unset") << 1 << QString() << "/dev/ttyS0";
        QTest::newRow("COM25, unset") << 25 << QString() << "/dev/ttyS24";
        QTest::newRow("COM255, unset") << 255 << QString() << "/dev/ttyS254";
        QTest::newRow("COM1, USB adapter") << 1 << "/dev/ttyUSB0"
                                           << "/dev/ttyUSB0";
        QTest::newRow("COM3, pseudo-terminal") << 3 << "/dev/pts/7"
                                               << "/dev/pts/7";
        // The literal "" becomes an empty QString that is not null, so the variable is set, to
        // nothing, and the lookup still falls back to ttyS1.
        QTest::newRow("COM2, empty") << 2 << ""
                                     << "/dev/ttyS1";
        // Trimmed like the ports file's values.
        QTest::newRow("COM3, blanks around") << 3 << " \t/dev/pts/7 \n"
                                             << "/dev/pts/7";
        QTest::newRow("COM2, only blanks: unset") << 2 << "  \t"
                                                  << "/dev/ttyS1";
        QTest::newRow("COM3, blanks inside stay") << 3 << " /dev/serial/by-path/my adapter "
                                                  << "/dev/serial/by-path/my adapter";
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
        // cleanup() clears the variable of COM1 alone, so the rows for other ports take theirs
        // away here.
        qunsetenv(variable.constData());
    }

    // The same lookup with the live sources: each row sets some of them for
    // COM1; the first in order of precedence must answer.
    void liveSources_data()
    {
        // The source columns stand in order of precedence, and each row blanks one more from the
        // left, so the expected device moves one column on. An empty cell means that liveSources()
        // does not set that source up.
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("device");
        const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
        QTest::newRow("all four: command line") << "/dev/pts/1"
                                                << "/dev/pts/2"
                                                << "/dev/pts/3" << byId << "/dev/pts/1";
        QTest::newRow("variable, file, adapter: variable") << ""
                                                           << "/dev/pts/2"
                                                           << "/dev/pts/3" << byId << "/dev/pts/2";
        QTest::newRow("file, adapter: file") << ""
                                             << ""
                                             << "/dev/pts/3" << byId << "/dev/pts/3";
        // The adapter's device is /dev/ttyUSB0, so getting the by-id path back shows that the
        // lookup prefers it to the device path.
        QTest::newRow("adapter only: its by-id name") << ""
                                                      << ""
                                                      << "" << byId << byId;
        QTest::newRow("nothing: ttyS0") << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "/dev/ttyS0";
    }

    void liveSources()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, variable);
        QFETCH(QString, file);
        QFETCH(QString, adapter);
        QFETCH(QString, device);
        if (!commandLine.isEmpty())
            SetCommandLinePorts({{1, commandLine}});
        if (!variable.isEmpty())
            qputenv("CO2TOOL_COM1", variable.toLocal8Bit());
        if (!file.isEmpty())
            QVERIFY(WritePortsFile("# bench\nCOM1=" + file.toUtf8() + "\n"));
        if (!adapter.isEmpty())
            gPlugged = {Adapter(QStringLiteral("/dev/ttyUSB0"), adapter)};
        // There is no setCommPort() here: the expected devices are those of COM1, so the rows also
        // rely on a new control standing at port 1.
        SerialControl control;
        QCOMPARE(control.DeviceName(), device);
    }

    // Nothing is kept from one open to the next: an adapter plugged in after
    // the control was made is reached at the next open, a file edited
    // meanwhile applies, an adapter pulled out is no longer the port's.
    void eachOpenLooksAgain()
    {
        Pty adapter;
        QVERIFY(adapter.isOpen());
        SerialControl control;
        QVERIFY(control.setCommPort(1));
        QCOMPARE(control.DeviceName(), QStringLiteral("/dev/ttyS0"));

        gPlugged = {Adapter(adapter.slavePath())};
        QVERIFY(control.setPortOpen(true));
        QVERIFY(control.Output("\x01\x03"));
        // Bytes at the far end show which device was really opened, which the name alone would
        // not.
        QCOMPARE(adapter.read(2), QByteArray("\x01\x03"));
        control.setPortOpen(false);

        Pty other;
        QVERIFY(other.isOpen());
        // The adapter is still in gPlugged, so the byte reaches the other terminal only if the
        // file outranks it.
        QVERIFY(WritePortsFile("COM1=" + other.slavePath().toUtf8() + "\n"));
        QVERIFY(control.setPortOpen(true));
        QVERIFY(control.Output("\x05"));
        QCOMPARE(other.read(1), QByteArray("\x05"));
        control.setPortOpen(false);

        // Both sources have to go: with the file alone removed, the adapter would answer again.
        QFile::remove(PortsFile());
        gPlugged.clear();
        QCOMPARE(control.DeviceName(), QStringLiteral("/dev/ttyS0"));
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
        // 7 is valid and in none of the rows, so a refused port is seen to leave the old one in
        // place: after 256, CommPort() is still 7.
        QVERIFY(control.setCommPort(7));
        QCOMPARE(control.setCommPort(port), accepted);
        QCOMPARE(control.CommPort(), accepted ? port : 7);
        QVERIFY(!control.PortOpen());
    }

private:
    QString PortsFile() const { return config_.filePath(QStringLiteral("co2tool/ports")); }

    // Replaces the old contents. The QFile closes on return, which flushes the text before the
    // caller's next lookup.
    bool WritePortsFile(const QByteArray& text) const
    {
        QFile file(PortsFile());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    }

    QTemporaryDir config_;
};

QTEST_GUILESS_MAIN(TestSerialPortNames)
#include "test_serial_port_names.moc"
