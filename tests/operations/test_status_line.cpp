// The window says why: the status line's words for each fault co2sim can
// make, the response timeout, partial replies judged at 50 ms polling, the
// lamp going down before a port's box, polling again after a replug, and the
// port list's tooltip naming the reason of a failed open.
#include "framing/hex_text.h"
#include "operations/port_commands.h"
#include "operations/traffic_record.h"
#include "record_csv.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(framing::Judgement)

namespace {

enum class Command { Read, Write, AddressRead };

QString S(const char* text) { return QString::fromUtf8(text); }

const QByteArray kDefaultReply = Hex("01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB");

QPushButton* Prepare(const Controls& ui, Command command)
{
    switch (command) {
    case Command::Read: return ui.comDoOnce;
    case Command::Write: ui.txtValue[2]->setText(S("1.5")); return ui.cmdSet[0];  // 设置 of the range scaling
    case Command::AddressRead: return ui.cmdReadAdd;
    }
    return nullptr;
}

// The status line: the words, two spaces, the time.
bool SaysAtATime(const QString& status, const QString& words)
{
    static const QRegularExpression kTime(QStringLiteral("^  \\d\\d:\\d\\d:\\d\\d$"));
    return status.startsWith(words) && kTime.match(status.mid(words.size())).hasMatch();
}

// The record's rows, each as column name -> field.
QList<QMap<QString, QString>> RecordRows(const QString& path)
{
    const RecordCsv csv = ReadRecordCsv(path);
    QList<QMap<QString, QString>> rows;
    if (csv.rows.isEmpty())
        return rows;
    const QStringList header = csv.rows.first();
    for (const QStringList& row : csv.rows.mid(1)) {
        QMap<QString, QString> fields;
        for (int i = 0; i < header.size() && i < row.size(); ++i)
            fields.insert(header[i], row[i]);
        rows << fields;
    }
    return rows;
}

}  // namespace

class TestStatusLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One judgement reaches the lamp, the status line and the record's word.
    void verdictWords_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("outcome");
        const auto row = [](const char* name, const QStringList& options, Command command, const char* words,
                            const char* outcome) {
            QTest::newRow(name) << options << int(command) << S(words) << S(outcome);
        };
        const auto exception = [](const char* code) {
            return QStringList{S("--exception-every"), S("1"), S("--exception-code"), S(code)};
        };
        row("sound read", {}, Command::Read, "应答正常", "ok");
        row("sound 设置", {}, Command::Write, "应答正常", "ok");
        row("设置, exception 02", exception("2"), Command::Write, "异常应答 02 非法数据地址", "exception-02");
        row("read, exception 01", exception("1"), Command::Read, "异常应答 01 非法功能", "exception-01");
        row("read, exception 04", exception("4"), Command::Read, "异常应答 04 从站设备故障", "exception-04");
        row("read, exception 0B", exception("11"), Command::Read, "异常应答 0B 网关目标设备响应失败", "exception-0B");
        row("read, exception 07", exception("7"), Command::Read, "异常应答 07 未知异常", "exception-07");
        row("read, bad crc", {S("--bad-crc-every"), S("1")}, Command::Read, "CRC校验错误", "bad-crc");
        row("read, cut after 10", {S("--cut-after"), S("10")}, Command::Read, "应答不完整 (收到 10 字节，应为 21 字节)",
            "cut-short");
        row("address read, cut after 4", {S("--cut-after"), S("4")}, Command::AddressRead,
            "应答不完整 (收到 4 字节，应为 7 字节)", "cut-short");
        row("read, another device", {S("--other-device-every"), S("1")}, Command::Read, "非本机应答 (地址 2)",
            "other-device");
        row("read, another function", {S("--other-function-every"), S("1")}, Command::Read, "功能码不符",
            "other-function");
        row("read, wrong count", {S("--wrong-count-every"), S("1")}, Command::Read, "字节数不符", "wrong-count");
        row("read, noise before", {S("--noise-before"), S("A55A")}, Command::Read, "杂散数据", "noise");
    }
    void verdictWords()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(int, command);
        QFETCH(QString, words);
        QFETCH(QString, outcome);
        WindowFixture f(simOptions);
        const Controls& ui = f.ui();
        QSignalSpy judged(&f.window().traffic(), &Traffic::ReplyJudged);
        f.click(Prepare(ui, Command(command)));
        QTRY_COMPARE(judged.size(), 1);
        QVERIFY2(SaysAtATime(ui.lblStatus->text(), words), qPrintable(ui.lblStatus->text()));
        QCOMPARE(framing::VerdictName(judged[0][2].value<framing::Judgement>()), outcome);
        QCOMPARE(f.frontImage(), outcome == u"ok" ? S("imgConnected") : S("imgNotConnected"));
        QVERIFY(f.boxes().boxes.isEmpty());
        // A late or second event must not take the words back.
        QTest::qWait(3 * f.comm().SilenceMs());
        QVERIFY2(ui.lblStatus->text().startsWith(words), qPrintable(ui.lblStatus->text()));
    }

    // co2sim stopped: the request waits in flight until the timeout, counted
    // from the end of the request, then the lamp turns red with 无应答.
    void noReplyAfterTheTimeout_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("300 ms") << 300;
        QTest::newRow("default 500 ms") << 500;
    }
    void noReplyAfterTheTimeout()
    {
        QFETCH(int, timeoutMs);
        WindowFixture f;
        const Controls& ui = f.ui();
        f.comm().setReplyTimeoutMs(timeoutMs);
        f.sim().pause();
        QSignalSpy judged(&f.window().traffic(), &Traffic::ReplyJudged);
        f.click(ui.comDoOnce);
        QCOMPARE(f.frontImage(), S("ImgYellow"));
        QTest::qWait(timeoutMs / 2);
        QCOMPARE(f.frontImage(), S("ImgYellow"));
        QCOMPARE(judged.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(f.frontImage(), S("imgNotConnected"), timeoutMs + 2000);
        QVERIFY2(SaysAtATime(ui.lblStatus->text(), S("无应答 (%1 ms 内未收到数据)").arg(timeoutMs)),
                 qPrintable(ui.lblStatus->text()));
        QCOMPARE(judged.size(), 1);
        QCOMPARE(framing::VerdictName(judged[0][2].value<framing::Judgement>()), S("no-reply"));
        QVERIFY(ui.txtState->toPlainText().isEmpty());
        QVERIFY(f.boxes().boxes.isEmpty());

        // The sim wakes and answers late: no request awaits the reply any
        // more, so it is shown as a stray burst and judged against nothing.
        f.sim().resume();
        QTRY_VERIFY2(SaysAtATime(ui.lblStatus->text(), S("无请求时收到数据 (21 字节)")),
                     qPrintable(ui.lblStatus->text()));
        QCOMPARE(ui.txtState->toPlainText(), framing::ReplyText(kDefaultReply));
        QCOMPARE(f.frontImage(), S("imgNotConnected"));
        QCOMPARE(ui.lblErrCounter->text(), S("0"));
        QTest::qWait(100);
        QCOMPARE(judged.size(), 1);
    }

    // Polling at 50 ms: what has come of a reply is judged before the next
    // request's discard, so a reply cut short is recorded with its bytes, not
    // as no-reply.
    void partialRepliesAt50ms_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<int>("cutTo");  // the bytes every third reply is cut to; 0: a drip, every reply partial
        QTest::newRow("every third cut after 10")
            << QStringList{S("--cut-after"), S("10"), S("--cut-every"), S("3")} << 10;
        // The cut reply's silence ends past the next tick: only the tick can judge it.
        QTest::newRow("every third cut after 10, 30 ms late")
            << QStringList{S("--cut-after"), S("10"), S("--cut-every"), S("3"), S("--turnaround"), S("30")} << 10;
        QTest::newRow("a byte every 30 ms") << QStringList{S("--split"), S("1:30")} << 0;
    }
    void partialRepliesAt50ms()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(int, cutTo);
        WindowFixture f(simOptions);
        const Controls& ui = f.ui();
        WindowRecord rec(f);
        QVERIFY2(rec.record, qPrintable(rec.error));
        ui.txtTimerSet->setText(S("50"));
        f.click(ui.cmdOneM);
        QTRY_VERIFY_WITH_TIMEOUT(RecordRows(rec.path).size() >= 30, 20000);
        f.click(ui.cmdStopOnce);
        QTest::qWait(600);  // the last request's reply or timeout
        rec.record.reset();

        const QList<QMap<QString, QString>> rows = RecordRows(rec.path);
        int cut = 0;
        int unanswered = 0;
        for (const auto& row : rows) {
            const QString outcome = row.value(S("outcome"));
            if (outcome == u"no-reply" || row.value(S("reply")).isEmpty())
                ++unanswered;
            if (outcome == u"cut-short") {
                ++cut;
                if (cutTo > 0)
                    QCOMPARE(row.value(S("reply")), framing::ReplyText(kDefaultReply.left(cutTo)).trimmed());
            }
        }
        qInfo("%d rows, %d cut short, %d without a byte", int(rows.size()), cut, unanswered);
        // A reply late past its tick on a loaded machine may still find nothing;
        // without the judgement at the tick a third of the rows would.
        QVERIFY(unanswered <= int(rows.size()) / 10);
        QVERIFY(cut >= int(rows.size()) / 4);
    }

    // Polling through a link, co2sim killed and started again on it: the link
    // shows down with the box, 循环 says the port is not ready, 打开串口 makes
    // it ready, and polling goes on.
    void replugAndPollAgain()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(S("com1"));
        WindowFixture f({S("--link"), link});
        const Controls& ui = f.ui();
        qputenv("CO2TOOL_COM1", link.toLocal8Bit());
        PortSelection(f.context());
        QVERIFY(f.comm().PortOpen());
        QCOMPARE(f.comm().OpenedDevice(), link);
        QVERIFY2(SaysAtATime(ui.lblStatus->text(), S("串口已打开 COM1 (%1)").arg(link)),
                 qPrintable(ui.lblStatus->text()));

        ui.txtTimerSet->setText(S("100"));
        f.click(ui.cmdOneM);
        QTRY_VERIFY(ui.lblErrCounter->text().toInt() >= 3);

        QString frontAtBox;
        f.boxes().whileOpen = [&] { frontAtBox = f.frontImage(); };
        // (The device lost names itself in the status line: test_replies.)
        f.sim().kill();
        QTRY_COMPARE(f.boxes().texts(), QStringList{S("打开串口出错，请确定串口是否已被占用")});
        QCOMPARE(frontAtBox, S("imgNotConnected"));
        QVERIFY(!f.state().PortReady);

        f.click(ui.cmdOneM);
        QVERIFY2(SaysAtATime(ui.lblStatus->text(), S("串口未就绪 COM1，循环不发送：请打开串口或重新选择端口")),
                 qPrintable(ui.lblStatus->text()));

        SimProcess again({S("--link"), link});
        QVERIFY2(again.isRunning(), qPrintable(again.errorText()));
        QCOMPARE(ui.cmdCom->text(), S("打开串口"));
        f.click(ui.cmdCom);
        QVERIFY(f.comm().PortOpen());
        QVERIFY(f.state().PortReady);
        QVERIFY2(SaysAtATime(ui.lblStatus->text(), S("串口已打开 COM1 (%1)").arg(link)),
                 qPrintable(ui.lblStatus->text()));
        f.click(ui.cmdOneM);
        QTRY_VERIFY_WITH_TIMEOUT(again.received().size() >= 3, 5000);
        QTRY_VERIFY(ui.lblErrCounter->text().toInt() >= 3);
        f.click(ui.cmdStopOnce);
        QCOMPARE(f.boxes().boxes.size(), 1);
        QTRY_VERIFY(SaysAtATime(ui.lblStatus->text(), S("应答正常")));
    }

    // A port that does not open names its device and the system's reason in
    // the status line and the port list's tooltip, until an open succeeds;
    // the port button's box comes with the lamp already down.
    void failedOpenSaysWhy()
    {
        WindowFixture f({}, WindowFixture::Com1::Missing);
        const Controls& ui = f.ui();
        const QString why = S("无法打开 COM1 (/dev/co2tool-no-such-device: No such file or directory)");
        QVERIFY(f.boxes().boxes.isEmpty());  // start-up shows no box
        QVERIFY2(SaysAtATime(ui.lblStatus->text(), why), qPrintable(ui.lblStatus->text()));
        QCOMPARE(ui.Combo1->toolTip(), why);
        QCOMPARE(f.frontImage(), S("imgNotConnected"));

        QString frontAtBox;
        QString statusAtBox;
        f.boxes().whileOpen = [&] {
            frontAtBox = f.frontImage();
            statusAtBox = ui.lblStatus->text();
        };
        f.click(ui.cmdCom);
        QCOMPARE(f.boxes().texts(), QStringList{S("串口已打开或被占用！")});
        QCOMPARE(frontAtBox, S("imgNotConnected"));
        QVERIFY2(SaysAtATime(statusAtBox, why), qPrintable(statusAtBox));
        QCOMPARE(ui.cmdCom->text(), S("关闭串口"));

        SimProcess sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorText()));
        qputenv("CO2TOOL_COM1", sim.devicePath().toLocal8Bit());
        f.click(ui.cmdCom);  // caption back to 打开串口, the port untouched
        QVERIFY(!f.comm().PortOpen());
        f.click(ui.cmdCom);
        QVERIFY(f.comm().PortOpen());
        QCOMPARE(ui.Combo1->toolTip(), QString());
        QVERIFY2(SaysAtATime(ui.lblStatus->text(), S("串口已打开 COM1 (%1)").arg(sim.devicePath())),
                 qPrintable(ui.lblStatus->text()));
        QCOMPARE(f.boxes().boxes.size(), 1);
    }
};

QTEST_MAIN(TestStatusLine)
#include "test_status_line.moc"
