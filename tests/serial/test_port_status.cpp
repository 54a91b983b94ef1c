// What stands behind a port's device now: present or not, its description,
// whether this user may open it; and the line a refused open writes.
#include "serial/open_refusal.h"
#include "serial/port_listing.h"
#include "serial/port_status.h"
#include "serial/serial_control.h"
#include "support/pty.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(DeviceFacts)
Q_DECLARE_METATYPE(FoundPort)
Q_DECLARE_METATYPE(PortStatus)

char* toString(const PortStatus& s)
{
    return QTest::toString(QStringLiteral("COM%1 %2 (%3) \"%4\" present=%5 denied=%6")
                               .arg(s.port)
                               .arg(s.device, s.systemLocation, s.description)
                               .arg(s.present)
                               .arg(s.accessDenied));
}

namespace {

using Found = QList<FoundPort>;

const QString kUsb = QStringLiteral("/dev/ttyUSB0");
const QString kById = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
const QString kPts = QStringLiteral("/dev/pts/7");
const QString kTtyS = QStringLiteral("/dev/ttyS3");

DeviceFacts Facts(const QString& canonical, bool characterDevice, bool denied = false)
{
    return {canonical, characterDevice, denied};
}

const FoundPort kFtdi{QStringLiteral("ttyUSB0"), kUsb, QStringLiteral("FT232R USB UART"), kById};
const FoundPort kUart{QStringLiteral("ttyS3"), kTtyS, QString(), QString()};

PortStatus Status(const QString& device, const QString& location, const QString& description, bool present,
                  bool denied = false)
{
    return {2, device, location, description, present, denied};
}

}  // namespace

class TestPortStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void status_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<DeviceFacts>("facts");
        QTest::addColumn<Found>("found");
        QTest::addColumn<PortStatus>("status");

        QTest::newRow("listed adapter: present, with its description")
            << kUsb << Facts(kUsb, true) << Found{kFtdi} << Status(kUsb, {}, "FT232R USB UART", true);
        QTest::newRow("its by-id link: the same adapter, and where it leads")
            << kById << Facts(kUsb, true) << Found{kFtdi} << Status(kById, kUsb, "FT232R USB UART", true);
        QTest::newRow("adapter pulled out") << kUsb << Facts({}, false) << Found{} << Status(kUsb, {}, {}, false);
        QTest::newRow("pseudo-terminal: not listed, present")
            << kPts << Facts(kPts, true) << Found{kFtdi} << Status(kPts, {}, {}, true);
        QTest::newRow("ttyS node without a UART: absent")
            << kTtyS << Facts(kTtyS, true) << Found{kFtdi} << Status(kTtyS, {}, {}, false);
        QTest::newRow("ttyS with a UART: present")
            << kTtyS << Facts(kTtyS, true) << Found{kUart} << Status(kTtyS, {}, {}, true);
        QTest::newRow("a plain file is no device") << "/srv/notes/ports.txt" << Facts("/srv/notes/ports.txt", false)
                                                   << Found{} << Status("/srv/notes/ports.txt", {}, {}, false);
        QTest::newRow("present, refused to this user")
            << kUsb << Facts(kUsb, true, true) << Found{kFtdi} << Status(kUsb, {}, "FT232R USB UART", true, true);
    }

    void status()
    {
        QFETCH(QString, device);
        QFETCH(DeviceFacts, facts);
        QFETCH(Found, found);
        QFETCH(PortStatus, status);
        QCOMPARE(StatusOf(2, device, facts, found), status);
    }

    // The facts as the file system gives them, on real files.
    void facts()
    {
        Pty pty;
        QVERIFY(pty.isOpen());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("usb-adapter-if00-port0"));
        QVERIFY(QFile::link(pty.slavePath(), link));
        const QString plain = dir.filePath(QStringLiteral("plain"));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const DeviceFacts direct = FactsOf(pty.slavePath());
        QCOMPARE(direct.canonical, pty.slavePath());
        QVERIFY(direct.characterDevice);
        QVERIFY(!direct.accessDenied);  // made by this user
        const DeviceFacts linked = FactsOf(link);
        QCOMPARE(linked.canonical, pty.slavePath());
        QVERIFY(linked.characterDevice);
        QVERIFY(!FactsOf(plain).characterDevice);
        const DeviceFacts missing = FactsOf(dir.filePath(QStringLiteral("none")));
        QVERIFY(missing.canonical.isEmpty());
        QVERIFY(!missing.characterDevice);
    }

    void listing()
    {
        const QList<PortStatus> statuses{
            {1, kById, kUsb, QStringLiteral("FT232R USB UART"), true, false},
            {2, kTtyS, {}, {}, false, false},
            {3, kPts, {}, {}, true, false},
            {25, kUsb, {}, {}, true, true},
        };
        QCOMPARE(PortListing(statuses),
                 QStringLiteral("COM1  %1  FT232R USB UART\nCOM3  %2\nCOM25  %3\n").arg(kById, kPts, kUsb));
        QCOMPARE(PortListing({}), QString());
    }

    // Another program's lock comes back from Qt as PermissionError too; it
    // is not a matter of permissions, so nothing is written.
    void heldByAnotherProgramIsNoPermissionProblem()
    {
        Pty pty;
        QVERIFY(pty.isOpen());
        QProcess holder;
        holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/serial_port_holder"), {pty.slavePath()});
        QVERIFY2(holder.waitForReadyRead(10000), holder.readAllStandardError().constData());
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        QSerialPort direct(pty.slavePath());
        QVERIFY(!direct.open(QIODevice::ReadWrite));
        QCOMPARE(direct.error(), QSerialPort::PermissionError);

        QTest::failOnWarning(QRegularExpression(QStringLiteral("dialout|permission")));
        qputenv("CO2TOOL_COM9", pty.slavePath().toLocal8Bit());
        SerialControl control;
        QVERIFY(control.setCommPort(9));
        QVERIFY(!control.setPortOpen(true));
        ReportRefusedOpen(pty.slavePath(), QSerialPort::PermissionError);
        qunsetenv("CO2TOOL_COM9");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestPortStatus)
#include "test_port_status.moc"
