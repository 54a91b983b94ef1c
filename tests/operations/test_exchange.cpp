// One exchange a request, in the window: every request settled once, the
// lamp, the counter, the status line and the record taking that one
// settlement; bytes no request awaits shown as a stray burst, never judged.
#include "framing/hex_text.h"
#include "operations/traffic_record.h"
#include "record_csv.h"
#include "support/window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QEventLoop>

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// What the test does to the line once the window is up.
enum class Action {
    LateReply,        // one read, answered after its timeout
    NoiseAfterReply,  // one read, then noise on the idle line
    CloseHalfIn,      // one read, the port closed with part of its reply in
    FailedWrite,      // the sim gone before the read is written
    Superseded,       // a read, and the next before its reply
    PortLost,         // the sim gone while a read waits
};

struct Outcome {
    QStringList verdicts;  // the record's outcome, request by request
    QString status;        // how the status line begins at the end
    QString lamp;
    QString count;  // 成功接收
};

QStringList Outcomes(const QString& path)
{
    QStringList outcomes;
    const RecordCsv csv = ReadRecordCsv(path);
    for (const QStringList& row : csv.rows.mid(1))
        outcomes << row.value(kOutcomeColumn);
    return outcomes;
}

}  // namespace

Q_DECLARE_METATYPE(Action)

class TestExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settledOnce_data()
    {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("verdicts");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("lamp");
        QTest::addColumn<QString>("count");
        QTest::newRow("late reply after the timeout")
            << QStringList{S("--turnaround"), S("200")} << 100 << Action::LateReply << QStringList{S("no-reply")}
            << S("无请求时收到数据 (21 字节)") << S("imgNotConnected") << S("0");
        QTest::newRow("noise after a sound reply")
            << QStringList{S("--stray"), S("A55A"), S("--stray-interval"), S("400")} << 500 << Action::NoiseAfterReply
            << QStringList{S("ok")} << S("无请求时收到数据 (2 字节)") << S("imgNotConnected") << S("1");
        QTest::newRow("closing the port with a reply half in")
            << QStringList{S("--line-timing")} << 3000 << Action::CloseHalfIn << QStringList{S("cut-short")}
            << S("串口已关闭 COM1") << S("imgNotConnected") << S("0");
        QTest::newRow("a failed write") << QStringList{} << 500 << Action::FailedWrite << QStringList{S("no-reply")}
                                        << S("串口已断开 COM1") << S("imgNotConnected") << S("0");
        QTest::newRow("the port lost with a request waiting")
            << QStringList{S("--turnaround"), S("3000")} << 5000 << Action::PortLost << QStringList{S("no-reply")}
            << S("串口已断开 COM1") << S("imgNotConnected") << S("0");
        QTest::newRow("a superseded request")
            << QStringList{S("--turnaround"), S("300")} << 1000 << Action::Superseded
            << QStringList{S("no-reply"), S("ok")} << S("应答正常") << S("imgConnected") << S("1");
    }

    void settledOnce()
    {
        QFETCH(QStringList, sim);
        QFETCH(int, timeoutMs);
        QFETCH(Action, action);
        QFETCH(QStringList, verdicts);
        QFETCH(QString, status);
        QFETCH(QString, lamp);
        QFETCH(QString, count);

        WindowFixture f(sim);
        const Controls& ui = f.ui();
        f.comm().setReplyTimeoutMs(timeoutMs);
        WindowRecord rec(f);
        QVERIFY2(rec.record, qPrintable(rec.error));
        QSignalSpy judged(&f.window().traffic(), &Traffic::ReplyJudged);
        QSignalSpy strays(&f.window().exchange(), &Exchange::Stray);
        const auto says = [&](const QString& words) { return ui.lblStatus->text().startsWith(words); };

        switch (action) {
        case Action::LateReply:
            f.click(ui.comDoOnce);
            QTRY_COMPARE(judged.size(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(strays.size(), 1, 3000);
            QCOMPARE(ui.txtState->toPlainText(), framing::ReplyText(strays[0][0].toByteArray()));
            break;
        case Action::NoiseAfterReply:
            // Right after a burst, so that the next comes well after the reply.
            QTRY_COMPARE_WITH_TIMEOUT(strays.size(), 1, 3000);
            f.click(ui.comDoOnce);
            QTRY_COMPARE(judged.size(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(strays.size(), 2, 3000);
            break;
        case Action::CloseHalfIn: {
            // The reply at the line's pace, a byte a millisecond: closed
            // once ten of its bytes are in, in the driver or taken.
            f.click(ui.comDoOnce);
            QElapsedTimer waited;
            waited.start();
            while (f.comm().InBufferCount() < 10 && waited.elapsed() < 3000)
                QCoreApplication::processEvents();
            QCOMPARE(judged.size(), 0);
            // The port button offers to close an open port after one press
            // that only changes its caption.
            if (ui.cmdCom->text() == S("打开串口"))
                f.click(ui.cmdCom);
            f.click(ui.cmdCom);
            QCOMPARE(judged.size(), 1);
            const qsizetype shown = ui.txtState->toPlainText().size() / 3;
            QVERIFY2(shown >= 10 && shown < 21, qPrintable(ui.txtState->toPlainText()));
            break;
        }
        case Action::FailedWrite:
            // Gone, and not yet noticed: the write is what fails.
            f.sim().kill();
            QThread::msleep(200);
            f.click(ui.comDoOnce);
            QVERIFY2(f.boxes().boxes.isEmpty(), qPrintable(f.boxes().texts().join(u',')));
            QCOMPARE(judged.size(), 1);
            QVERIFY2(says(S("发送出错 COM1 (%1: ").arg(f.sim().devicePath())), qPrintable(ui.lblStatus->text()));
            QTRY_VERIFY(!f.comm().PortOpen());
            break;
        case Action::PortLost:
            f.click(ui.comDoOnce);
            QVERIFY(f.requestArrived());
            f.sim().kill();
            QTRY_COMPARE(judged.size(), 1);
            QVERIFY2(says(S("串口已断开 COM1 (%1: ").arg(f.sim().devicePath())), qPrintable(ui.lblStatus->text()));
            break;
        case Action::Superseded:
            f.click(ui.comDoOnce);
            QTest::qWait(100);
            QCOMPARE(judged.size(), 0);
            f.click(ui.comDoOnce);
            QCOMPARE(judged.size(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(judged.size(), 2, 3000);
            break;
        }
        QTest::qWait(2 * f.comm().SilenceMs());
        rec.record.reset();
        QCOMPARE(Outcomes(rec.path), verdicts);
        QStringList named;
        for (const QList<QVariant>& j : judged)
            named << framing::VerdictName(j[2].value<framing::Judgement>());
        QCOMPARE(named, verdicts);
        QVERIFY2(says(status), qPrintable(ui.lblStatus->text()));
        QCOMPARE(f.frontImage(), lamp);
        QCOMPARE(ui.lblErrCounter->text(), count);
        QVERIFY(!f.window().exchange().Pending());
    }

    // Polling at 50 ms under each fault of the sim: the counters, the
    // verdicts announced and the record agree, request by request.
    void pollingAgreesWithTheRecord_data()
    {
        QTest::addColumn<QStringList>("sim");
        const auto row = [](const char* name, std::initializer_list<const char*> options) {
            QStringList list;
            for (const char* o : options)
                list << S(o);
            QTest::newRow(name) << list;
        };
        row("bad crc", {"--bad-crc-every", "3"});
        row("no reply", {"--no-reply-every", "3"});
        row("exception", {"--exception-every", "3"});
        row("other device", {"--other-device-every", "3"});
        row("cut short", {"--cut-after", "10", "--cut-every", "3"});
        row("split past the silence", {"--split", "7:30"});
        row("late replies", {"--turnaround", "60"});
        row("noise before", {"--noise-before", "A55A", "--noise-every", "3"});
        row("stray bytes", {"--stray", "A55A", "--stray-interval", "70"});
        row("trailing bytes", {"--trailing", "5"});
        row("line timing", {"--line-timing"});
    }

    void pollingAgreesWithTheRecord()
    {
        QFETCH(QStringList, sim);
        WindowFixture f(sim);
        const Controls& ui = f.ui();
        WindowRecord rec(f);
        QVERIFY2(rec.record, qPrintable(rec.error));
        QSignalSpy judged(&f.window().traffic(), &Traffic::ReplyJudged);
        QSignalSpy sent(&f.window().traffic(), &Traffic::RequestSent);

        ui.txtTimerSet->setText(S("50"));
        f.click(ui.cmdOneM);
        QTest::qWait(1000);
        f.click(ui.cmdStopOnce);
        QTRY_VERIFY_WITH_TIMEOUT(!f.window().exchange().Pending(), 2000);
        rec.record.reset();

        QStringList named;
        for (const QList<QVariant>& j : judged)
            named << framing::VerdictName(j[2].value<framing::Judgement>());
        QVERIFY2(sent.size() >= 10, qPrintable(QString::number(sent.size())));
        QCOMPARE(named.size(), sent.size());
        QCOMPARE(Outcomes(rec.path), named);
        const auto sound = named.count(S("ok"));
        QCOMPARE(ui.lblCounter->text(), QString::number(1 + sent.size()));
        QCOMPARE(ui.lblErrCounter->text(), sound > 0 ? QString::number(1 + sound) : S("0"));
    }

    // A reply in pieces of 7 bytes: sound while the gaps stay below the
    // silence (24 ms at 9600 baud), cut short once they are past it, never
    // back. The gaps keep some 6 ms from the silence, for a loaded machine's
    // late timers; the receiver's own bounds are tested to the microsecond.
    void splitReplyByItsGap()
    {
        QStringList verdicts;
        for (const int gapMs : {2, 8, 14, 18, 35, 38, 42, 60}) {
            WindowFixture f({S("--split"), S("7:%1").arg(gapMs)});
            QSignalSpy judged(&f.window().traffic(), &Traffic::ReplyJudged);
            // Waited in an event loop of its own: QTest's waits sleep in
            // slices, and bytes or timers would be seen up to a slice late.
            QEventLoop loop;
            connect(&f.window().traffic(), &Traffic::ReplyJudged, &loop, &QEventLoop::quit);
            QTimer::singleShot(3000, &loop, &QEventLoop::quit);
            f.click(f.ui().comDoOnce);
            loop.exec();
            QCOMPARE(judged.size(), 1);
            verdicts << QStringLiteral("%1:%2").arg(gapMs).arg(
                framing::VerdictName(judged[0][2].value<framing::Judgement>()));
        }
        QCOMPARE(verdicts, (QStringList{S("2:ok"), S("8:ok"), S("14:ok"), S("18:ok"), S("35:cut-short"),
                                        S("38:cut-short"), S("42:cut-short"), S("60:cut-short")}));
    }
};

QTEST_MAIN(TestExchange)
#include "test_exchange.moc"
