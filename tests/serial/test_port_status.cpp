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
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(DeviceFacts)
Q_DECLARE_METATYPE(FoundPort)
Q_DECLARE_METATYPE(PortStatus)

char* toString(const PortStatus& s)
{
    // Flags print as 1 or 0, and the parentheses hold the system location, so a listed adapter
    // under its own name reads: COM2 /dev/ttyUSB0 () "FT232R USB UART" present=1 denied=0 and so
    // on. Without this, a failed QCOMPARE could not show which field differs.
    return QTest::toString(QStringLiteral("COM%1 %2 (%3) \"%4\" present=%5 denied=%6 notTerminal=%7 named=%8")
                               .arg(s.port)
                               .arg(s.device, s.systemLocation, s.description)
                               .arg(s.present)
                               .arg(s.accessDenied)
                               .arg(s.notTerminal)
                               .arg(s.named));
}

namespace {

using Found = QList<FoundPort>;

const QString kUsb = QStringLiteral("/dev/ttyUSB0");
const QString kById = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
const QString kPts = QStringLiteral("/dev/pts/7");
const QString kTtyS = QStringLiteral("/dev/ttyS3");

// A character device is a terminal unless told otherwise.
DeviceFacts Facts(const QString& canonical, bool characterDevice, bool denied = false,
                  std::optional<bool> terminal = std::nullopt)
{
    // Facts(kPts, true) gives a terminal and Facts(path, false) gives none. Only a device such as
    // /dev/null, a character device but no terminal, needs the last argument.
    return {canonical, characterDevice, denied, terminal.value_or(characterDevice)};
}

// One adapter known by two names, its device path and its by-id link. Rows that name either must
// find this same entry.
const FoundPort kFtdi{QStringLiteral("ttyUSB0"), kUsb, QStringLiteral("FT232R USB UART"), kById};
// Neither description nor by-id link: being in the list at all is what marks this port as having a
// UART.
const FoundPort kUart{QStringLiteral("ttyS3"), kTtyS, QString(), QString()};

PortStatus Status(const QString& device, const QString& location, const QString& description, bool present,
                  bool denied = false, bool notTerminal = false)
{
    // Port 2 is the number status() passes to StatusOf, and the two must agree. The last member,
    // named, is not given and takes its default.
    return {2, device, location, description, present, denied, notTerminal};
}

}  // namespace

// status() works on made-up facts, while facts() and terminals() ask the real file system. The
// listing tests check exact text, and the last test needs a second process that holds a device.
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
        // The second field is filled only when the name leads somewhere else: here kUsb, in the
        // row above nothing, because the device and its canonical path are the same.
        QTest::newRow("its by-id link: the same adapter, and where it leads")
            << kById << Facts(kUsb, true) << Found{kFtdi} << Status(kById, kUsb, "FT232R USB UART", true);
        // An empty canonical path means nothing is there. The status is then absent, but not "no
        // terminal".
        QTest::newRow("adapter pulled out") << kUsb << Facts({}, false) << Found{} << Status(kUsb, {}, {}, false);
        // The list of found ports has no pseudo-terminals, so presence here has to come from the
        // facts alone.
        QTest::newRow("pseudo-terminal: not listed, present")
            << kPts << Facts(kPts, true) << Found{kFtdi} << Status(kPts, {}, {}, true);
        // The facts are the same as for the pseudo-terminal above, yet the port is absent: the
        // kernel can make ttyS nodes without hardware behind them. For these names the list of
        // found ports decides.
        QTest::newRow("ttyS node without a UART: absent")
            << kTtyS << Facts(kTtyS, true) << Found{kFtdi} << Status(kTtyS, {}, {}, false);
        QTest::newRow("ttyS with a UART: present")
            << kTtyS << Facts(kTtyS, true) << Found{kUart} << Status(kTtyS, {}, {}, true);
        // Unlike the adapter that was pulled out, the canonical path is not empty, so this sets
        // notTerminal and not merely present=false.
        QTest::newRow("a plain file is there, but no terminal")
            << "/srv/notes/ports.txt" << Facts("/srv/notes/ports.txt", false) << Found{}
            << Status("/srv/notes/ports.txt", {}, {}, false, false, true);
        QTest::newRow("a character device that is no terminal (/dev/null)")
            << "/dev/null" << Facts("/dev/null", true, false, false) << Found{}
            << Status("/dev/null", {}, {}, false, false, true);
        QTest::newRow("a link to a device that is no terminal")
            << "/srv/null-link" << Facts("/dev/null", true, false, false) << Found{}
            << Status("/srv/null-link", "/dev/null", {}, false, false, true);
        // Being refused does not make a port absent: present and accessDenied are both set, so the
        // user can be told about permissions and not about a missing device.
        QTest::newRow("a terminal refused to this user counts as one")
            << kPts << Facts(kPts, true, true, true) << Found{} << Status(kPts, {}, {}, true, true);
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
        // A pseudo-terminal gives a real terminal device without any hardware, and one that this
        // user may open.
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
        // The empty canonical path tells a missing name from the plain file above, as neither is a
        // character device.
        const DeviceFacts missing = FactsOf(dir.filePath(QStringLiteral("none")));
        QVERIFY(missing.canonical.isEmpty());
        QVERIFY(!missing.characterDevice);
    }

    // Which names answer as serial terminals, asked of the real devices.
    void terminals_data()
    {
        QTest::addColumn<QString>("device");  // %1: a pseudo-terminal, %r: it without "/dev/"
        QTest::addColumn<bool>("characterDevice");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("pseudo-terminal") << "%1" << true << true;
        QTest::newRow("pseudo-terminal named without /dev/") << "%r" << true << true;
        QTest::newRow("/dev/null") << "/dev/null" << true << false;
        QTest::newRow("/dev/zero") << "/dev/zero" << true << false;
        QTest::newRow("null, without /dev/") << "null" << true << false;
        QTest::newRow("/dev/tty, whichever terminal this is") << "/dev/tty" << true << false;
        QTest::newRow("/dev/console") << "/dev/console" << true << false;
        QTest::newRow("/dev/ptmx, which would make a new terminal") << "/dev/ptmx" << true << false;
        QTest::newRow("a folder") << "/dev" << false << false;
    }
    void terminals()
    {
        QFETCH(QString, device);
        QFETCH(bool, characterDevice);
        QFETCH(bool, terminal);
        Pty pty;
        QVERIFY(pty.isOpen());
        // mid(5) drops the five characters of "/dev/", so /dev/pts/7 becomes pts/7. Rows without a
        // placeholder pass through unchanged.
        device.replace(QStringLiteral("%1"), pty.slavePath()).replace(QStringLiteral("%r"), pty.slavePath().mid(5));
        // Names may come without "/dev/", so the full location is looked up. Some systems, such as
        // containers, lack /dev/console; the row is then skipped and does not fail.
        if (!QFileInfo::exists(SystemLocation(device)))
            QSKIP("no such device here");
        const DeviceFacts facts = FactsOf(device);
        QCOMPARE(facts.characterDevice, characterDevice);
        QCOMPARE(facts.terminal, terminal);
        // A name refused as a terminal must still resolve, or it would be reported as missing.
        QVERIFY(!facts.canonical.isEmpty());
    }

    void listing()
    {
        // COM2 is absent and must be left out. COM25 is present but refused to this user, and is
        // listed all the same.
        const QList<PortStatus> statuses{
            {1, kById, kUsb, QStringLiteral("FT232R USB UART"), true, false},
            {2, kTtyS, {}, {}, false, false},
            {3, kPts, {}, {}, true, false},
            {25, kUsb, {}, {}, true, true},
        };
        // Two blanks separate the fields, and a port without a description ends right after its
        // device, with no blanks trailing.
        QCOMPARE(PortListing(statuses),
                 QStringLiteral("COM1  %1  FT232R USB UART\nCOM3  %2\nCOM25  %3\n").arg(kById, kPts, kUsb));
        QCOMPARE(PortListing({}), QString());
    }

    // Named entries that are not listed get a note that tells missing from no terminal.
    void listingNotes()
    {
        // The last two flags are notTerminal and named. Named, absent and not marked as a
        // non-terminal: this is the case that reads "missing".
        PortStatus missing{4, kUsb, {}, {}, false, false, false, true};
        PortStatus null{5, QStringLiteral("/dev/null"), {}, {}, false, false, true, true};
        PortStatus present{6, kPts, {}, {}, true, false, false, true};
        // Absent like COM4 but not named by anyone, so it gets no note; otherwise each unused
        // fixed entry would add a line.
        PortStatus fixed{7, kTtyS, {}, {}, false, false, false, false};
        QCOMPARE(PortListingNotes({missing, null, present, fixed}),
                 QStringLiteral("co2tool: COM4 %1: missing\nco2tool: COM5 /dev/null: not a serial terminal\n").arg(kUsb));
    }

    // Another program's lock comes back from Qt as PermissionError too; it
    // is not a matter of permissions, so nothing is written.
    void heldByAnotherProgramIsNoPermissionProblem()
    {
        Pty pty;
        QVERIFY(pty.isOpen());
        QProcess holder;
        // The helper program has to lie beside the test's own executable.
        holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/serial_port_holder"), {pty.slavePath()});
        // Waiting for "held" makes sure the lock is taken before the opens below; otherwise the
        // test could win the race and open the device itself.
        QVERIFY2(holder.waitForReadyRead(10000), holder.readAllStandardError().constData());
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        // Confirms the premise first: QSerialPort gives PermissionError for a device that is
        // merely locked.
        QSerialPort direct(pty.slavePath());
        QVERIFY(!direct.open(QIODevice::ReadWrite));
        QCOMPARE(direct.error(), QSerialPort::PermissionError);

        // From here to the end of this test, a warning that contains either word fails it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("dialout|permission")));
        // Points COM9 at the held device; without the variable the port would stand for
        // /dev/ttyS8. It is removed again below so that later tests do not see it.
        qputenv("CO2TOOL_COM9", pty.slavePath().toLocal8Bit());
        SerialControl control;
        QVERIFY(control.setCommPort(9));
        QVERIFY(!control.setPortOpen(true));
        // Called directly with the same error code, so the function itself has to tell a lock from
        // a refusal by looking at the device.
        ReportRefusedOpen(pty.slavePath(), QSerialPort::PermissionError);
        qunsetenv("CO2TOOL_COM9");
        // The end of its standard input ends the helper's read loop; it then exits and releases
        // the device.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestPortStatus)
#include "test_port_status.moc"
