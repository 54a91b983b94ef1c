// The ports file: its lines, its place, and its complaints about bad lines.
#include "serial/ports_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The warning for line `line` of `path`.
QByteArray BadLine(const QString& path, int line)
{
    return QStringLiteral("%1:%2: not COMn=DEVICE (n 1-25), line ignored").arg(path).arg(line).toLocal8Bit();
}

using Ports = QMap<int, QString>;
using Lines = QList<int>;

bool Write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}
}  // namespace

class TestPortsFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Ports>("ports");
        QTest::addColumn<Lines>("badLines");

        QTest::newRow("empty") << "" << Ports{} << Lines{};
        QTest::newRow("one line, no newline at the end")
            << "COM1=/dev/ttyUSB0" << Ports{{1, "/dev/ttyUSB0"}} << Lines{};
        QTest::newRow("comments and blank lines")
            << "# adapters on the bench\n\n   # indented comment\nCOM2=/dev/serial/by-id/usb-FTDI-if00-port0\n\n"
            << Ports{{2, "/dev/serial/by-id/usb-FTDI-if00-port0"}} << Lines{};
        QTest::newRow("blanks around name and device") << "  COM3 =  /dev/ttyACM0  \n\tCOM4\t=\t/dev/pts/7\t\n"
                                                       << Ports{{3, "/dev/ttyACM0"}, {4, "/dev/pts/7"}} << Lines{};
        QTest::newRow("blanks inside the device stay") << "COM5=/dev/serial/by-path/my adapter\n"
                                                       << Ports{{5, "/dev/serial/by-path/my adapter"}} << Lines{};
        QTest::newRow("CRLF line ends") << "COM1=/dev/a\r\nCOM2=/dev/b\r\n"
                                        << Ports{{1, "/dev/a"}, {2, "/dev/b"}} << Lines{};
        QTest::newRow("COM1 and COM25, the ends of the list") << "COM1=/dev/a\nCOM25=/dev/b\n"
                                                              << Ports{{1, "/dev/a"}, {25, "/dev/b"}} << Lines{};
        QTest::newRow("lower case com") << "com7=/dev/c\n" << Ports{{7, "/dev/c"}} << Lines{};
        QTest::newRow("the first line for a port stands, as the first match does")
            << "COM1=/dev/a\nCOM1=/dev/b\n" << Ports{{1, "/dev/a"}} << Lines{};
        QTest::newRow("COM0 and COM26 are off the list") << "COM0=/dev/a\nCOM26=/dev/b\nCOM6=/dev/c\n"
                                                         << Ports{{6, "/dev/c"}} << Lines{1, 2};
        QTest::newRow("bad lines are numbered from 1, blank and comment lines counted")
            << "# first\n\nCOM1\nCOM2=\n=/dev/x\nCOM01=/dev/y\nCOMX=/dev/z\nttyUSB0\nCOM 3=/dev/w\nCOM9=/dev/ok\n"
            << Ports{{9, "/dev/ok"}} << Lines{3, 4, 5, 6, 7, 8, 9};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Ports, ports);
        QFETCH(Lines, badLines);
        const PortsFile parsed = ParsePortsFile(text);
        QCOMPARE(parsed.ports, ports);
        QCOMPARE(parsed.badLines, badLines);
    }

    void placeFollowsTheConfigurationFolder()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QCOMPARE(PortsFilePath(), config.filePath(QStringLiteral("co2tool/ports")));
        qunsetenv("XDG_CONFIG_HOME");
    }

    // One warning naming file and line per bad line, when a text is first
    // read; not again at every open; again when the file has changed.
    void badLinesAreReportedOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("ports"));
        QVERIFY(Write(path, "COM1=/dev/ttyUSB0\nCOM26=/dev/ttyUSB1\n# note\nCOM2\n"));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));  // all but the ones expected below

        QTest::ignoreMessage(QtWarningMsg, BadLine(path, 2).constData());
        QTest::ignoreMessage(QtWarningMsg, BadLine(path, 4).constData());
        QCOMPARE(ReadPortsFile(path), (Ports{{1, "/dev/ttyUSB0"}}));

        QCOMPARE(ReadPortsFile(path), (Ports{{1, "/dev/ttyUSB0"}}));  // nothing new to say

        QVERIFY(Write(path, "COM3=/dev/ttyACM0\nCOM3 /dev/ttyACM1\n"));
        QTest::ignoreMessage(QtWarningMsg, BadLine(path, 2).constData());
        QCOMPARE(ReadPortsFile(path), (Ports{{3, "/dev/ttyACM0"}}));
        QCOMPARE(ReadPortsFile(path), (Ports{{3, "/dev/ttyACM0"}}));
    }

    void missingFileMapsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QCOMPARE(ReadPortsFile(dir.filePath(QStringLiteral("co2tool/ports"))), Ports{});
    }
};

QTEST_GUILESS_MAIN(TestPortsFile)
#include "test_ports_file.moc"
