// Which device each COM entry stands for, as a pure function of the command
// line, the variables, the ports file and the adapters found.
#include "serial/port_map.h"

#include <QTest>

// QTest keeps the cells of a data table as QVariant, and QFETCH needs the type registered. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FoundPort)
Q_DECLARE_METATYPE(PortTarget)

char* toString(const PortTarget& target)
{
    // The origin's numeric value is the index, so these names must keep the order of PortOrigin's
    // enumerators. An enumerator added without a name here would read past the end of the array.
    static const char* const kOrigins[] = {"command line", "environment", "file", "adapter", "fixed"};
    // QCOMPARE deletes the returned string once it has printed it, so it must come from
    // QTest::toString and not point to a local or static buffer. A target prints as "/dev/ttyUSB0
    // (adapter)".
    return QTest::toString(QStringLiteral("%1 (%2)").arg(target.device, QLatin1String(kOrigins[int(target.origin)])));
}

namespace {

using Origin = PortOrigin;
using Map = QMap<int, QString>;
using Found = QList<FoundPort>;
using Expected = QMap<int, PortTarget>;

// Usb("ttyUSB0") stands for an adapter at /dev/ttyUSB0 without a by-id link: an empty byId means
// there is none.
FoundPort Usb(const char* name, const char* byId = "", const char* description = "USB Serial")
{
    return {QLatin1String(name), QStringLiteral("/dev/") + QLatin1String(name), QLatin1String(description),
            QLatin1String(byId)};
}

// These two first differ after "usb-", where '1' sorts before 'F'. So kById1 comes ahead of
// kById0, which the row on by-id order depends on.
const char* const kById0 = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K0000-if00-port0";
const char* const kById1 = "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0";

PortTarget T(const char* device, Origin origin) { return {QLatin1String(device), origin}; }

}  // namespace

// QTest runs each test slot once for every row its "_data" slot adds. Adapters, variables and file
// entries are all made up here and handed to MapPort, so the results do not depend on the devices
// or settings of the machine.
class TestPortMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every row checks all 25 entries: those not listed under "expected" must
    // be /dev/ttyS<n-1>.
    void precedence_data()
    {
        // QFETCH finds a column by this name and checks its type, at run time only. A column
        // renamed or retyped here must be changed in precedence() too.
        QTest::addColumn<Map>("commandLine");
        QTest::addColumn<Map>("environment");
        QTest::addColumn<Map>("file");
        QTest::addColumn<Found>("found");
        QTest::addColumn<Expected>("expected");

        QTest::newRow("nothing: every entry is ttyS<n-1>") << Map{} << Map{} << Map{} << Found{} << Expected{};
        QTest::newRow("command line") << Map{{1, "/dev/pts/4"}} << Map{} << Map{} << Found{}
                                      << Expected{{1, T("/dev/pts/4", Origin::CommandLine)}};
        QTest::newRow("command line over variable") << Map{{2, "/dev/pts/4"}} << Map{{2, "/dev/pts/5"}} << Map{}
                                                    << Found{} << Expected{{2, T("/dev/pts/4", Origin::CommandLine)}};
        QTest::newRow("variable over file") << Map{} << Map{{3, "/dev/pts/5"}} << Map{{3, "/dev/pts/6"}} << Found{}
                                            << Expected{{3, T("/dev/pts/5", Origin::Environment)}};
        // COM25 is the last entry of the list, so this row also checks its upper end.
        QTest::newRow("file") << Map{} << Map{} << Map{{25, "/dev/pts/6"}} << Found{}
                              << Expected{{25, T("/dev/pts/6", Origin::File)}};
        // The adapter loses COM1 to the file but is not dropped: it moves on to COM2, the next
        // free number.
        QTest::newRow("file over adapter")
            << Map{} << Map{} << Map{{1, "/dev/pts/6"}} << Found{Usb("ttyUSB0")}
            << Expected{{1, T("/dev/pts/6", Origin::File)}, {2, T("/dev/ttyUSB0", Origin::Adapter)}};
        QTest::newRow("one adapter is COM1")
            << Map{} << Map{} << Map{} << Found{Usb("ttyUSB0")} << Expected{{1, T("/dev/ttyUSB0", Origin::Adapter)}};
        // With 1, 2 and 4 taken, ttyUSB0 gets 3 and ttyUSB1 jumps over 4 to 5. Numbers from all
        // three sources have to be set aside before the first adapter is placed.
        QTest::newRow("adapters skip every number mapped above")
            << Map{{1, "/dev/pts/1"}} << Map{{2, "/dev/pts/2"}} << Map{{4, "/dev/pts/4"}}
            << Found{Usb("ttyUSB0"), Usb("ttyUSB1")}
            << Expected{{1, T("/dev/pts/1", Origin::CommandLine)},
                        {2, T("/dev/pts/2", Origin::Environment)},
                        {3, T("/dev/ttyUSB0", Origin::Adapter)},
                        {4, T("/dev/pts/4", Origin::File)},
                        {5, T("/dev/ttyUSB1", Origin::Adapter)}};
        // ttyUSB7 is not among the adapters found, yet it keeps COM1. Falling back to ttyUSB0
        // would silently open a different device than the one asked for.
        QTest::newRow("a mapping to an absent device still wins")
            << Map{{1, "/dev/ttyUSB7"}} << Map{} << Map{} << Found{Usb("ttyUSB0")}
            << Expected{{1, T("/dev/ttyUSB7", Origin::CommandLine)}, {2, T("/dev/ttyUSB0", Origin::Adapter)}};
        // The empty string must fall through to the file. precedence() depends on this in every
        // row, as its lookup returns an empty string for ports without a variable.
        QTest::newRow("an empty variable is unset") << Map{} << Map{{1, ""}} << Map{{1, "/dev/pts/6"}} << Found{}
                                                    << Expected{{1, T("/dev/pts/6", Origin::File)}};
        QTest::newRow("by-id name preferred")
            << Map{} << Map{} << Map{} << Found{Usb("ttyUSB0", kById0)} << Expected{{1, T(kById0, Origin::Adapter)}};
        // ttyACM0 is second in the list but gets COM1, so a name that is passed over uses up no
        // number.
        QTest::newRow("ACM adapters count, ttyS and others do not")
            << Map{} << Map{} << Map{} << Found{Usb("ttyS0"), Usb("ttyACM0"), Usb("ttyAMA0"), Usb("rfcomm0")}
            << Expected{{1, T("/dev/ttyACM0", Origin::Adapter)}};
        // Plain string order would put ttyUSB10 before ttyUSB2; the number at the end has to be
        // compared as a number.
        QTest::newRow("stable order: by name, whatever order they are found in")
            << Map{} << Map{} << Map{} << Found{Usb("ttyUSB10"), Usb("ttyUSB2"), Usb("ttyACM0"), Usb("ttyUSB0")}
            << Expected{{1, T("/dev/ttyACM0", Origin::Adapter)},
                        {2, T("/dev/ttyUSB0", Origin::Adapter)},
                        {3, T("/dev/ttyUSB2", Origin::Adapter)},
                        {4, T("/dev/ttyUSB10", Origin::Adapter)}};
        // ttyUSB1 came first this time; its by-id name still sorts after the other's.
        QTest::newRow("stable order: by by-id name, not by kernel number")
            << Map{} << Map{} << Map{} << Found{Usb("ttyUSB0", kById0), Usb("ttyUSB1", kById1)}
            << Expected{{1, T(kById1, Origin::Adapter)}, {2, T(kById0, Origin::Adapter)}};
        // COM5 already has ttyUSB0, so ttyUSB1 is the first adapter left and takes COM1, not COM2.
        QTest::newRow("an adapter already mapped takes no second number")
            << Map{} << Map{} << Map{{5, "/dev/ttyUSB0"}} << Found{Usb("ttyUSB0"), Usb("ttyUSB1")}
            << Expected{{1, T("/dev/ttyUSB1", Origin::Adapter)}, {5, T("/dev/ttyUSB0", Origin::File)}};
        // The mapping gives the by-id link while the adapter also has the path /dev/ttyUSB0, so
        // both names must be compared. COM1 stays at /dev/ttyS0.
        QTest::newRow("an adapter already mapped by its by-id name takes no second number")
            << Map{{3, kById0}} << Map{} << Map{} << Found{Usb("ttyUSB0", kById0)}
            << Expected{{3, T(kById0, Origin::CommandLine)}};
        // COM2 is taken, which leaves 24 entries for 26 adapters: ttyUSB0 gets COM1, ttyUSB1 gets
        // COM3, and so on to ttyUSB23 at COM25. ttyUSB24 and ttyUSB25 get none.
        QTest::newRow("more adapters than free entries: the last ones get none")
            << Map{} << Map{} << Map{{2, "/dev/pts/2"}} <<
            [] {
                Found found;
                // Added from the highest number down, so the expected order can come only from
                // sorting.
                for (int i = 25; i >= 0; --i)
                    found << Usb(qPrintable(QStringLiteral("ttyUSB%1").arg(i)));
                return found;
            }()
            << [] {
                   Expected expected{{2, T("/dev/pts/2", Origin::File)}};
                   // The adapter number i moves on only when a port takes one: port 3 gets i = 1
                   // and port 25 gets i = 23.
                   for (int port = 1, i = 0; port <= 25; ++port) {
                       if (port != 2)
                           expected.insert(port, {QStringLiteral("/dev/ttyUSB%1").arg(i++), Origin::Adapter});
                   }
                   return expected;
               }();
    }

    void precedence()
    {
        QFETCH(Map, commandLine);
        QFETCH(Map, environment);
        QFETCH(Map, file);
        QFETCH(Found, found);
        QFETCH(Expected, expected);
        // The variables are passed as a function from port to value, the other sources as plain
        // data. The lambda holds its own copy of the map.
        const PortSources sources{commandLine, [environment](int port) { return environment.value(port); }, file,
                                  found};
        for (int port = 1; port <= 25; ++port) {
            // COM numbers start at 1 and ttyS numbers at 0, so COM1 is ttyS0 and COM25 is ttyS24.
            const PortTarget fixed{QStringLiteral("/dev/ttyS%1").arg(port - 1), Origin::Fixed};
            // A failed QCOMPARE leaves the function at once, so only the first wrong port of a row
            // is reported.
            QCOMPARE(MapPort(port, sources), expected.value(port, fixed));
        }
    }

    // Numbers beyond the list (the control takes up to 255) keep the variable
    // and the fixed name; adapters stay on the list's entries.
    void beyondTheList_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<PortTarget>("expected");
        QTest::newRow("COM26") << 26 << QString() << T("/dev/ttyS25", Origin::Fixed);
        QTest::newRow("COM255") << 255 << QString() << T("/dev/ttyS254", Origin::Fixed);
        QTest::newRow("COM255, variable") << 255 << "/dev/pts/9" << T("/dev/pts/9", Origin::Environment);
    }

    void beyondTheList()
    {
        QFETCH(int, port);
        QFETCH(QString, variable);
        QFETCH(PortTarget, expected);
        // The one adapter is there to show that it does not reach these ports: with COM26 and no
        // variable the answer is still ttyS25. The lookup answers for the tested port alone.
        const PortSources sources{{}, [&](int n) { return n == port ? variable : QString(); }, {}, {Usb("ttyUSB0")}};
        QCOMPARE(MapPort(port, sources), expected);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPortMap)
#include "test_port_map.moc"
