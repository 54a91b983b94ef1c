// A reader that has stopped reading: co2tool --poll and --scan with stdout or
// stderr a full pipe that nobody reads are held, and each stop signal ends
// them all the same, as an interrupted run ends; the window with such a
// stderr goes on. Real pipes, the real program, the real window.
#include "operations/headless_poll.h"
#include "operations/headless_scan.h"
#include "support/stalled_pipe.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

int Rows(const QString& record)
{
    QFile file(record);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("\r\n")) - 1 : -1;
}

// co2tool with stdout, stderr or both a stalled pipe, no display, COM1 the sim.
class HeldTool {
public:
    // portsFile: the text of the ports file it reads, none when empty.
    HeldTool(const QStringList& arguments, bool outStalled, bool errStalled, const QByteArray& portsFile = {})
    {
        if (!portsFile.isEmpty()) {
            QDir(config_.path()).mkpath(S("co2tool"));
            QFile file(config_.filePath(S("co2tool/ports")));
            if (!file.open(QIODevice::WriteOnly) || file.write(portsFile) != portsFile.size())
                return;
        }
        QProcessEnvironment environment;
        const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"PATH", "LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (own.contains(QLatin1String(name)))
                environment.insert(QLatin1String(name), own.value(QLatin1String(name)));
        }
        environment.insert(S("XDG_CONFIG_HOME"), config_.path());
        environment.insert(S("QT_QPA_PLATFORM"), S("offscreen"));  // for the window; the runs without one need none
        environment.insert(S("XDG_RUNTIME_DIR"), runtime_.path());
        process.setProcessEnvironment(environment);
        const int outFd = outStalled ? out_.writeFd() : -1;
        const int errFd = errStalled ? err_.writeFd() : -1;
        process.setChildProcessModifier([outFd, errFd] {
            if (outFd >= 0)
                ::dup2(outFd, STDOUT_FILENO);
            if (errFd >= 0)
                ::dup2(errFd, STDERR_FILENO);
        });
        process.start(qEnvironmentVariable("CO2TOOL"), arguments);
    }
    ~HeldTool()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool ready() const { return out_.isFull() && err_.isFull(); }

    // Signals it and waits (generously) for its end; the time it took, -1 when it did not end.
    qint64 Stop(int signal)
    {
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(process.processId()), signal);
        return process.waitForFinished(5000) ? clock.elapsed() : -1;
    }

    QProcess process;

private:
    QTemporaryDir config_;
    QTemporaryDir runtime_;
    StalledPipe out_;
    StalledPipe err_;
};

}  // namespace

class TestStalledReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --poll | sleep 600: the first row is written, its line is held, no
    // request follows; a signal ends the run with the record whole, the
    // summary on stderr when that takes it, and the status of an interrupted
    // run whose replies were sound.
    void pollEndsAtASignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("errStalled");
        for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
            QTest::addRow("%s, stdout held", name) << signal << false;
            QTest::addRow("%s, stdout and stderr held", name) << signal << true;
        }
    }
    void pollEndsAtASignal()
    {
        QFETCH(int, signal);
        QFETCH(bool, errStalled);
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString record = dir.filePath(S("record.csv"));
        HeldTool tool({S("--poll"), S("50"), S("--port"), S("COM1=") + sim.devicePath(), S("--log"), record}, true,
                      errStalled);
        QVERIFY(tool.ready());
        QTRY_VERIFY_WITH_TIMEOUT(Rows(record) >= 1, 10000);
        QVERIFY(!tool.process.waitForFinished(500));  // held in the write, not ended
        QCOMPARE(Rows(record), 1);
        QCOMPARE(sim.received().size(), 1);

        const qint64 ms = tool.Stop(signal);
        qInfo("ended %lld ms after the signal", ms);
        QVERIFY(ms >= 0);
        QCOMPARE(tool.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.process.exitCode(), kPollAllSound);
        QCOMPARE(Rows(record), 1);
        QCOMPARE(sim.received().size(), 1);
        if (!errStalled)
            QCOMPARE(QString::fromUtf8(tool.process.readAllStandardError()),
                     S("summary sent=1 sound=1 failed=0 co2_min=400 co2_mean=400.0 co2_max=400 lost=0\n"));
    }

    // --scan with its progress (stderr) or its finding (stdout) held: a
    // signal ends it as a cancelled scan.
    void scanEndsAtASignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("outStalled");
        for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
            // Held at its first progress line, with the address read at 250 on its way: not judged.
            QTest::addRow("%s, stderr held", name) << signal << false;
            // Held at its first finding, whose row is already written.
            QTest::addRow("%s, stdout held", name) << signal << true;
        }
    }
    void scanEndsAtASignal()
    {
        QFETCH(int, signal);
        QFETCH(bool, outStalled);
        const int rows = outStalled ? 1 : 0;
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString record = dir.filePath(S("found.csv"));
        HeldTool tool({S("--scan"), S("--port"), S("COM1=") + sim.devicePath(), S("--log"), record}, outStalled,
                      !outStalled);
        QVERIFY(tool.ready());
        QTRY_VERIFY_WITH_TIMEOUT(Rows(record) >= rows, 10000);
        QVERIFY(!tool.process.waitForFinished(500));
        const qsizetype sent = sim.received().size();

        const qint64 ms = tool.Stop(signal);
        qInfo("ended %lld ms after the signal, %lld requests sent", ms, qint64(sent));
        QVERIFY(ms >= 0);
        QCOMPARE(tool.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.received().size(), sent);  // nothing after the signal
        QCOMPARE(Rows(record), rows);
        // Cut short by the signal, whatever it had found.
        QCOMPARE(tool.process.exitCode(), kScanCutShort);
        if (outStalled) {
            const QString err = QString::fromUtf8(tool.process.readAllStandardError());
            QVERIFY2(QRegularExpression(S("\nscan cancelled after [0-9.]+ s \\(response timeout 30 ms\\): 1 found\n$"))
                         .match(err)
                         .hasMatch(),
                     qPrintable(err));
        }
    }

    // Qt's messages in the window (here the ports file's complaint, at the
    // start-up's open) go to stderr without waiting: with stderr held the
    // window still comes up and opens its record after them.
    void windowStartsPastAStalledStderr()
    {
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString record = dir.filePath(S("record.csv"));
        HeldTool tool({S("--log"), record}, false, true, "COM1=" + sim.devicePath().toLocal8Bit() + "\nnot a line\n");
        QVERIFY(tool.ready());
        QTRY_VERIFY_WITH_TIMEOUT(Rows(record) == 0, 10000);  // the header: start-up went past the complaint
        QCOMPARE(tool.process.state(), QProcess::Running);
    }

    // A FIFO as the record, with nobody reading it: refused at once with one
    // line naming it, status 2, in every mode; nothing is sent.
    void fifoRecordRefusedAtOnce_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("errStalled");  // the line is lost then, and the refusal still at once
        QTest::newRow("--poll") << QStringList{S("--poll"), S("50")} << false;
        QTest::newRow("--scan") << QStringList{S("--scan")} << false;
        QTest::newRow("the window") << QStringList{} << false;
        QTest::newRow("the window, stderr held") << QStringList{} << true;
    }
    void fifoRecordRefusedAtOnce()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, errStalled);
        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        QTemporaryDir dir;
        const QString fifo = dir.filePath(S("record.fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        HeldTool tool(arguments + QStringList{S("--port"), S("COM1=") + sim.devicePath(), S("--log"), fifo}, false,
                      errStalled);
        QVERIFY(tool.process.waitForFinished(10000));
        QCOMPARE(tool.process.exitCode(), 2);
        if (!errStalled)
            QCOMPARE(QString::fromUtf8(tool.process.readAllStandardError()),
                     S("co2tool: cannot open the record %1: a FIFO, not a regular file or a device\n").arg(fifo));
        QCOMPARE(tool.process.readAllStandardOutput(), QByteArray());
        QVERIFY(sim.received().isEmpty());
    }

    // The window's faults go to stderr too; a stderr nobody reads loses
    // them and the window goes on: every read with the port closed shows its
    // words and its box.
    void windowGoesOnPastAStalledStderr()
    {
        WindowFixture f({}, WindowFixture::Com1::Missing);
        StalledPipe err;
        QVERIFY(err.isFull());
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(err.writeFd(), STDERR_FILENO);
        QElapsedTimer clock;
        clock.start();
        constexpr int kReads = 50;
        for (int i = 0; i < kReads; ++i)
            f.click(f.ui().comDoOnce);
        const qint64 ms = clock.elapsed();
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        qInfo("%d reads with the port closed in %lld ms", kReads, ms);
        QCOMPARE(f.boxes().boxes.size(), kReads);
        QVERIFY(!f.ui().lblStatus->text().isEmpty());
    }
};

QTEST_MAIN(TestStalledReader)
#include "test_stalled_reader.moc"
