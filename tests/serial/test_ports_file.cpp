// The ports file: its lines, its place, and its complaints about bad lines.
#include "serial/ports_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The warning for line `line` of `path`.
QByteArray BadLine(const QString& path, int line)
{
    return QStringLiteral("%1:%2: not COMn=DEVICE (n 1-25), line ignored").arg(path).arg(line).toLocal8Bit();
}

using Ports = QMap<int, QString>;
using Lines = QList<int>;
using Repeats = QList<PortsFile::Repeat>;

// Replaces the whole file, so no line of an earlier text is left behind. The file is closed on
// return, which puts the text on disk before the next read.
bool Write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}
}  // namespace

Q_DECLARE_METATYPE(PortsFile::Repeat)

class TestPortsFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Ports>("ports");
        QTest::addColumn<Lines>("badLines");
        QTest::addColumn<Repeats>("repeats");

        QTest::newRow("empty") << "" << Ports{} << Lines{} << Repeats{};
        // The last line counts even without a newline after it.
        QTest::newRow("one line, no newline at the end")
            << "COM1=/dev/ttyUSB0" << Ports{{1, "/dev/ttyUSB0"}} << Lines{} << Repeats{};
        QTest::newRow("comments and blank lines")
            << "# adapters on the bench\n\n   # indented comment\nCOM2=/dev/serial/by-id/usb-FTDI-if00-port0\n\n"
            << Ports{{2, "/dev/serial/by-id/usb-FTDI-if00-port0"}} << Lines{} << Repeats{};
        QTest::newRow("blanks around name and device") << "  COM3 =  /dev/ttyACM0  \n\tCOM4\t=\t/dev/pts/7\t\n"
                                                       << Ports{{3, "/dev/ttyACM0"}, {4, "/dev/pts/7"}} << Lines{} << Repeats{};
        QTest::newRow("blanks inside the device stay") << "COM5=/dev/serial/by-path/my adapter\n"
                                                       << Ports{{5, "/dev/serial/by-path/my adapter"}} << Lines{} << Repeats{};
        // The CR before a newline belongs to the line end and must not become part of the device
        // name. A CR anywhere else makes the line bad, as a row below shows.
        QTest::newRow("CRLF line ends") << "COM1=/dev/a\r\nCOM2=/dev/b\r\n"
                                        << Ports{{1, "/dev/a"}, {2, "/dev/b"}} << Lines{} << Repeats{};
        QTest::newRow("COM1 and COM25, the ends of the list") << "COM1=/dev/a\nCOM25=/dev/b\n"
                                                              << Ports{{1, "/dev/a"}, {25, "/dev/b"}} << Lines{} << Repeats{};
        QTest::newRow("lower case com") << "com7=/dev/c\n" << Ports{{7, "/dev/c"}} << Lines{} << Repeats{};
        QTest::newRow("the first line for a port stands, as the first match does")
            << "COM1=/dev/a\nCOM1=/dev/b\n" << Ports{{1, "/dev/a"}} << Lines{} << Repeats{{2, 1, 1}};
        QTest::newRow("repeats counted against the first line, in any case")
            << "COM4=/dev/a\n# x\ncom4 = /dev/b\nCOM5=/dev/c\nCOM4=/dev/a\n" << Ports{{4, "/dev/a"}, {5, "/dev/c"}}
            << Lines{} << Repeats{{3, 1, 4}, {5, 1, 4}};
        QTest::newRow("a bad line does not take the port") << "COM1=\nCOM1=/dev/b\n" << Ports{{1, "/dev/b"}}
                                                           << Lines{1} << Repeats{};
        // Control characters belong in no device name: the line is malformed, the others stand.
        QTest::newRow("NUL in the device") << QString::fromUtf8("COM1=/dev/ttyUSB0\0x\nCOM2=/dev/b\n", 32)
                                           << Ports{{2, "/dev/b"}} << Lines{1} << Repeats{};
        // The length must be given, or the text would end at the NUL: 17 characters up to ttyUSB0,
        // the NUL and the newline make 19.
        QTest::newRow("NUL at the end") << QString::fromUtf8("COM1=/dev/ttyUSB0\0\n", 19) << Ports{} << Lines{1}
                                        << Repeats{};
        QTest::newRow("escape in the device") << "COM1=/dev/tty\x1b[2JUSB0\n" << Ports{} << Lines{1} << Repeats{};
        QTest::newRow("bell in the name") << "CO\aM1=/dev/a\n" << Ports{} << Lines{1} << Repeats{};
        QTest::newRow("DEL in the device") << "COM1=/dev/a\x7f\n" << Ports{} << Lines{1} << Repeats{};
        // Reading the CR as a line end would give two valid ports; the whole line is refused and
        // neither is mapped.
        QTest::newRow("a CR inside a line") << "COM1=/dev/a\rCOM2=/dev/b\n" << Ports{} << Lines{1} << Repeats{};
        QTest::newRow("tabs are blanks") << "\tCOM1\t=\t/dev/a\t\n" << Ports{{1, "/dev/a"}} << Lines{} << Repeats{};
        QTest::newRow("COM0 and COM26 are off the list") << "COM0=/dev/a\nCOM26=/dev/b\nCOM6=/dev/c\n"
                                                         << Ports{{6, "/dev/c"}} << Lines{1, 2} << Repeats{};
        QTest::newRow("bad lines are numbered from 1, blank and comment lines counted")
            << "# first\n\nCOM1\nCOM2=\n=/dev/x\nCOM01=/dev/y\nCOMX=/dev/z\nttyUSB0\nCOM 3=/dev/w\nCOM9=/dev/ok\n"
            << Ports{{9, "/dev/ok"}} << Lines{3, 4, 5, 6, 7, 8, 9} << Repeats{};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Ports, ports);
        QFETCH(Lines, badLines);
        QFETCH(Repeats, repeats);
        // Parsing works on text alone; files and warnings come in only with ReadPortsFile, tested
        // further down.
        const PortsFile parsed = ParsePortsFile(text);
        QCOMPARE(parsed.ports, ports);
        QCOMPARE(parsed.badLines, badLines);
        QCOMPARE(parsed.repeats, repeats);
    }

    void placeFollowsTheConfigurationFolder()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // Set while the program runs, so the path has to follow the variable's present value.
        // Nothing is created there: the path is worked out whether or not the file exists.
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

        // An expected message must be announced before the call that writes it. It is then kept
        // out of the log, and the test fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, BadLine(path, 2).constData());
        QTest::ignoreMessage(QtWarningMsg, BadLine(path, 4).constData());
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // commas inside the braces.
        QCOMPARE(ReadPortsFile(path), (Ports{{1, "/dev/ttyUSB0"}}));

        QCOMPARE(ReadPortsFile(path), (Ports{{1, "/dev/ttyUSB0"}}));  // nothing new to say

        QVERIFY(Write(path, "COM3=/dev/ttyACM0\nCOM3 /dev/ttyACM1\n"));
        QTest::ignoreMessage(QtWarningMsg, BadLine(path, 2).constData());
        QCOMPARE(ReadPortsFile(path), (Ports{{3, "/dev/ttyACM0"}}));
        QCOMPARE(ReadPortsFile(path), (Ports{{3, "/dev/ttyACM0"}}));
    }

    // Only a regular file of at most 1 MiB is read, and never waited for;
    // anything else maps nothing, with one warning that names it and says
    // why, the first time only.
    void hostileFiles_data()
    {
        // The kind picks the branch in hostileFiles() that builds the file; a new row needs a
        // branch of the same name there.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("warning");  // after "<path>: "; empty: none
        QTest::addColumn<Ports>("ports");
        QTest::newRow("FIFO, no writer") << "fifo" << "a FIFO, not a regular file, ignored" << Ports{};
        QTest::newRow("FIFO, with a writer that never ends")
            << "fifo with writer" << "a FIFO, not a regular file, ignored" << Ports{};
        QTest::newRow("link to /dev/zero") << "zero" << "a device, not a regular file, ignored" << Ports{};
        QTest::newRow("folder") << "folder" << "a folder, not a regular file, ignored" << Ports{};
        QTest::newRow("socket") << "socket" << "a socket, not a regular file, ignored" << Ports{};
        // This wording is the system's own text for the error ELOOP, as "Permission denied" below
        // is for EACCES.
        QTest::newRow("link to itself") << "loop" << "Too many levels of symbolic links, ignored" << Ports{};
        QTest::newRow("link to nothing") << "dangling" << "a link to nothing, ignored" << Ports{};
        QTest::newRow("1 MiB and a byte") << "too large" << "larger than 1048576 bytes, ignored" << Ports{};
        // The limit itself is still allowed, and the empty warning means that none may appear.
        QTest::newRow("exactly 1 MiB: read") << "largest" << "" << Ports{{1, "/dev/a"}};
        QTest::newRow("no permission") << "mode 000" << "Permission denied, ignored" << Ports{};
    }
    void hostileFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, warning);
        QFETCH(Ports, ports);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("ports"));
        const QByteArray name = QFile::encodeName(path);
        // Kept outside the branch so that the FIFO still has its writer during both reads. If it
        // closed earlier, a reader would see the end of the data and the case would be lost.
        std::unique_ptr<QFile> writer;
        if (kind.startsWith(u"fifo")) {
            // An ordinary open of a FIFO for reading waits until a writer comes, so with none this
            // row would hang if the file were opened that way.
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
            if (kind == u"fifo with writer") {
                // Opened read-write, so that the open does not wait for a reader.
                const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK);
                QVERIFY(fd >= 0);
                writer = std::make_unique<QFile>();
                // The QFile takes over the descriptor and closes it when the test ends.
                QVERIFY(writer->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
                // A valid line on purpose: the expected empty map shows that the content of a FIFO
                // is not used. The flush moves the line from QFile's buffer into the FIFO.
                writer->write("COM1=/dev/a\n");
                writer->flush();
            }
        } else if (kind == u"zero") {
            // Reading /dev/zero never reaches an end, so a reader that went on until the end of
            // the file would not return.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"socket") {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address was zeroed and the name is copied without its NUL, so at least one byte
            // must stay free for the terminator; hence >= and not >.
            if (name.size() >= qsizetype(sizeof address.sun_path))
                QSKIP("the folder's name is too long for a socket");
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            // bind() is what creates the socket's entry in the folder. Closing the descriptor
            // leaves that entry in place for the reads below.
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        } else if (kind == u"loop") {
            // The link's target is its own name; symlink() does not ask whether the target exists.
            QCOMPARE(::symlink(name.constData(), name.constData()), 0);
        } else if (kind == u"dangling") {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        } else if (kind == u"too large" || kind == u"largest") {
            QByteArray text = "COM1=/dev/a\n";
            // The first line has 12 bytes, so 1048564 '#' characters fill the file to exactly
            // 1048576, and one more makes it too large. As they form a comment line, they cause no
            // warning about a bad line.
            text += QByteArray(kPortsFileMaxBytes - text.size() + (kind == u"too large" ? 1 : 0), '#');
            QVERIFY(Write(path, text));
        } else if (kind == u"mode 000") {
            // Permission bits do not stop root, so the expected refusal would never come.
            if (::geteuid() == 0)
                QSKIP("root reads a file of mode 000; the folder, the loop and the FIFO are its unreadable cases");
            QVERIFY(Write(path, "COM1=/dev/a\n"));
            QVERIFY(QFile::setPermissions(path, {}));
        }
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));  // all but the one expected
        // Announced only when a warning is due, because an announced message that does not come
        // fails the test.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, (path + QStringLiteral(": ") + warning).toLocal8Bit().constData());
        QCOMPARE(ReadPortsFile(path), ports);
        // No second announcement is made, so a repeated warning would fail here.
        QCOMPARE(ReadPortsFile(path), ports);  // said once
    }

    void missingFileMapsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // Neither the folder nor the file exists, the usual state before anyone writes a ports
        // file, so this stays silent. A link to nothing, in contrast, does get a warning.
        QCOMPARE(ReadPortsFile(dir.filePath(QStringLiteral("co2tool/ports"))), Ports{});
    }
};

QTEST_GUILESS_MAIN(TestPortsFile)
#include "test_ports_file.moc"
