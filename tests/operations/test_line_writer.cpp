// Lines on a stream whose reader has stalled: never waited for where the
// window writes, waited for without a window until a stop signal comes, and
// written whole where there is room, a long line in pieces. Real pipes.
#include "operations/line_writer.h"
#include "operations/stop_signals.h"
#include "support/stalled_pipe.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <thread>

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

}  // namespace

class TestLineWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { IgnoreBrokenPipes(); }

    // Room: the line and its break, whole; a line longer than a pipe's atomic
    // write too, in pieces, while the reader reads.
    void writesWhole_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("a line") << 40;
        QTest::newRow("longer than PIPE_BUF") << 3 * PIPE_BUF + 5;
    }
    void writesWhole()
    {
        QFETCH(int, length);
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        const QString line(length, u'a');
        QByteArray read;
        std::thread reader([&] {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
                read.append(buffer, n);
        });
        // A line that needs more than one piece may find the reader behind: only waiting writes it for sure.
        StreamLines lines(fds[1], length <= PIPE_BUF ? StreamLines::Wait::Never : StreamLines::Wait::UntilStopped);
        const LineFate fate = lines.Write(line);
        ::close(fds[1]);
        reader.join();
        ::close(fds[0]);
        QCOMPARE(fate, LineFate::Written);
        QCOMPARE(read, (line + u'\n').toUtf8());
    }

    // The window's way: a full pipe loses the line at once.
    void neverWaits()
    {
        StalledPipe pipe;
        QVERIFY(pipe.isFull());
        StreamLines lines(pipe.writeFd(), StreamLines::Wait::Never);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 100; ++i)
            QCOMPARE(lines.Write(S("co2tool: 串口打开失败")), LineFate::Stalled);
        qInfo("100 lines lost in %lld ms", clock.elapsed());
    }

    // Without a window: a full pipe holds the line until a stop signal
    // comes, then not a moment longer, nor any line after it.
    void waitsUntilStopped_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void waitsUntilStopped()
    {
        QFETCH(int, signal);
        StalledPipe pipe;
        QVERIFY(pipe.isFull());
        StopSignals stops;
        QVERIFY(!StopRaised());
        StreamLines lines(pipe.writeFd(), StreamLines::Wait::UntilStopped);
        static constexpr int kSignalAfterMs = 300;
        std::thread signaller([signal] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSignalAfterMs));
            ::kill(::getpid(), signal);
        });
        QElapsedTimer clock;
        clock.start();
        const LineFate fate = lines.Write(S("2026-12-31T10:15:02.123+00:00 400 ok"));
        const qint64 waited = clock.elapsed();
        signaller.join();
        QCOMPARE(fate, LineFate::Stalled);
        QVERIFY(StopRaised());
        qInfo("held %lld ms, the signal sent after %d ms", waited, kSignalAfterMs);
        QVERIFY2(waited >= kSignalAfterMs - 20, qPrintable(QString::number(waited)));  // it did wait
        clock.restart();
        QCOMPARE(lines.Write(S("summary")), LineFate::Stalled);
        QVERIFY2(clock.elapsed() < 50, qPrintable(QString::number(clock.elapsed())));  // a look, no wait
    }

    // A stream somebody else made non-blocking and that is full: the same.
    void nonBlockingStreamOfAnother()
    {
        StalledPipe pipe;
        QVERIFY(pipe.isFull());
        ::fcntl(pipe.writeFd(), F_SETFL, O_NONBLOCK);
        QCOMPARE(StreamLines(pipe.writeFd(), StreamLines::Wait::Never).Write(S("line")), LineFate::Stalled);
    }

    // A reader gone: the system's reason.
    void closedPipeFails()
    {
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        ::close(fds[0]);
        StreamLines lines(fds[1], StreamLines::Wait::UntilStopped);
        QCOMPARE(lines.Write(S("line")), LineFate::Failed);
        QCOMPARE(lines.Reason(), S("Broken pipe"));
        ::close(fds[1]);
    }
};

QTEST_GUILESS_MAIN(TestLineWriter)
#include "test_line_writer.moc"
