// Every kind of reply after every kind of request, end to end: what the reply
// box, the value and address boxes, the count of sound replies (成功接收) and
// the link indicator show. Only a sound reply counts, fills boxes and turns
// the link good; whatever else arrives is shown and turns it down.
#include "framing/frames.h"
#include "framing/hex_text.h"
#include "operations/reply_handler.h"
#include "support/window_fixture.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <limits>

namespace {

enum class Command { Read, Write, Change, AddressRead };

QString S(const char* text) { return QString::fromUtf8(text); }

int Number(const QLabel* label) { return label->text().toInt(); }

QByteArray Bytes(const framing::Frame& frame)
{
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

const QByteArray kDefaultRead = Hex("01 03 00 00 00 08 44 0C");
const QByteArray kDefaultReply = Hex("01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB");

// Fills the boxes so that a change by the reply shows, and returns the button.
QPushButton* Prepare(const Controls& ui, Command command)
{
    for (QLineEdit* box : ui.txtValue)
        box->setText(S("old"));
    ui.txtStationID->setText(S("1"));
    ui.txtSetID[0]->setText(S("77"));
    switch (command) {
    case Command::Read: return ui.comDoOnce;
    case Command::Write: ui.txtValue[2]->setText(S("1.5")); return ui.cmdSet[0];
    case Command::Change:
        ui.txtSetID[0]->setText(S("1"));
        ui.txtSetID[1]->setText(S("5"));
        return ui.cmdChangeID;
    case Command::AddressRead: return ui.cmdReadAdd;
    }
    return nullptr;
}

// The boxes a reply fills: the CO2 value for a read, both address boxes otherwise.
QStringList Filled(const Controls& ui, Command command)
{
    if (command == Command::Read)
        return {ui.txtValue[0]->text()};
    return {ui.txtSetID[0]->text(), ui.txtStationID->text()};
}

// What the boxes show after a sound reply from co2sim at address 1.
QStringList SoundResult(Command command)
{
    switch (command) {
    case Command::Read: return {S("400")};
    case Command::Write: return {S("250"), S("250")};    // the echo's byte 0
    case Command::Change: return {S("5"), S("5")};       // the address written, byte 5 of the echo
    case Command::AddressRead: return {S("1"), S("1")};  // the answering device
    }
    return {};
}

// The request each prepared command sends.
framing::Frame RequestOf(Command command)
{
    switch (command) {
    case Command::Read: return framing::RegisterReadFrame(1, 3, 0, 8);
    case Command::Write: return framing::ParameterWriteFrame(0, 15000);
    case Command::Change: return framing::AddressChangeFrame(1, 5);
    case Command::AddressRead: return framing::AddressReadFrame();
    }
    return {};
}

QStringList Untouched(Command command)
{
    switch (command) {
    case Command::Read: return {S("old")};
    case Command::Change: return {S("1"), S("1")};
    case Command::Write:
    case Command::AddressRead: return {S("77"), S("1")};
    }
    return {};
}

QString Name(Command command)
{
    switch (command) {
    case Command::Read: return S("read");
    case Command::Write: return S("write");
    case Command::Change: return S("address change");
    case Command::AddressRead: return S("address read");
    }
    return {};
}

constexpr Command kCommands[] = {Command::Read, Command::Write, Command::Change, Command::AddressRead};

}  // namespace

Q_DECLARE_METATYPE(Command)

class TestReplies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replyKinds_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("sound");
        struct Kind {
            const char* name;
            QStringList options;
            bool sound;
            QList<Command> only = {};  // the commands the row is for; empty: all four
        };
        const Kind kinds[] = {
            {"sound", {}, true},
            {"bad crc", {S("--bad-crc-every"), S("1")}, false},
            {"exception", {S("--exception-every"), S("1")}, false},
            {"cut short", {S("--cut-after"), S("4")}, false},
            {"one byte short of a read", {S("--cut-after"), S("20")}, false, {Command::Read}},
            {"one byte short of an echo", {S("--cut-after"), S("7")}, false, {Command::Write, Command::Change}},
            {"one byte short of the address", {S("--cut-after"), S("6")}, false, {Command::AddressRead}},
            {"noise before", {S("--noise-before"), S("A55A")}, false},
            {"another device", {S("--other-device-every"), S("1")}, false, {Command::Read, Command::Change}},
            {"another function", {S("--other-function-every"), S("1")}, false},
            {"wrong byte count", {S("--wrong-count-every"), S("1")}, false, {Command::Read, Command::AddressRead}},
            {"bytes after the reply", {S("--trailing"), S("3")}, true},
            {"reply in chunks", {S("--split"), S("3:8")}, true},
        };
        for (const Kind& kind : kinds)
            for (Command command : kCommands)
                if (kind.only.isEmpty() || kind.only.contains(command))
                    QTest::newRow(qPrintable(S(kind.name) + S(" after ") + Name(command)))
                        << kind.options << command << kind.sound;
    }
    void replyKinds()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(Command, command);
        QFETCH(bool, sound);
        WindowFixture f(simOptions);
        const Controls& ui = f.ui();
        QPushButton* button = Prepare(ui, command);
        ui.lblErrCounter->setText(S("3"));
        f.state().RecCount = 3;

        f.click(button);
        // What the sim sent first, in the reply box as soon as it is judged.
        QVERIFY(f.replyShown());
        const QByteArray sent = f.sim().sent().constFirst();
        const QString shown = ui.txtState->toPlainText();
        QVERIFY2(framing::ReplyText(sent).startsWith(shown) && !shown.isEmpty(), qPrintable(shown));

        QCOMPARE(Filled(ui, command), sound ? SoundResult(command) : Untouched(command));
        QCOMPARE(ui.lblErrCounter->text(), sound ? S("4") : S("3"));
        QCOMPARE(f.frontImage(), sound ? S("imgConnected") : S("imgNotConnected"));
        QVERIFY(f.boxes().boxes.isEmpty());
    }

    // A request to the configuration address 250 may be answered by any one
    // device: its own address comes back, and is sound.
    void anyDeviceAnswersTheConfigurationAddress_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("write") << Command::Write;
        QTest::newRow("address read") << Command::AddressRead;
    }
    void anyDeviceAnswersTheConfigurationAddress()
    {
        QFETCH(Command, command);
        WindowFixture f({S("--other-device-every"), S("1")});  // answers from address 2
        const Controls& ui = f.ui();
        f.click(Prepare(ui, command));
        QTRY_COMPARE(Filled(ui, command), (QStringList{S("2"), S("2")}));
        QCOMPARE(ui.lblErrCounter->text(), S("1"));
        QCOMPARE(f.frontImage(), S("imgConnected"));
    }

    // No reply at all: nothing to show or count. Until the timeout a read
    // leaves the request-in-flight picture in front, a write the link-good
    // one; then the link shows down and the status line says 无应答.
    void noReply_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("front");
        QTest::newRow("read") << Command::Read << S("ImgYellow");
        QTest::newRow("write") << Command::Write << S("imgConnected");
        QTest::newRow("address change") << Command::Change << S("imgConnected");
        QTest::newRow("address read") << Command::AddressRead << S("imgConnected");
    }
    void noReply()
    {
        QFETCH(Command, command);
        QFETCH(QString, front);
        WindowFixture f({S("--no-reply-every"), S("1")});
        const Controls& ui = f.ui();
        QPushButton* button = Prepare(ui, command);
        f.click(button);
        QVERIFY(f.requestArrived());
        QCOMPARE(f.sim().received().size(), 1);
        QTest::qWait(3 * f.comm().SilenceMs());
        QVERIFY(ui.txtState->toPlainText().isEmpty());
        QCOMPARE(Filled(ui, command), Untouched(command));
        QCOMPARE(ui.lblErrCounter->text(), S("0"));
        QCOMPARE(f.frontImage(), front);
        QVERIFY(ui.lblStatus->text().isEmpty() || ui.lblStatus->text().startsWith(S("串口已打开")));

        QTRY_COMPARE_WITH_TIMEOUT(f.frontImage(), S("imgNotConnected"), 2000);
        QVERIFY2(ui.lblStatus->text().startsWith(S("无应答 (500 ms 内未收到数据)  ")),
                 qPrintable(ui.lblStatus->text()));
        QVERIFY(ui.txtState->toPlainText().isEmpty());
        QCOMPARE(Filled(ui, command), Untouched(command));
        QCOMPARE(ui.lblErrCounter->text(), S("0"));
        QVERIFY(!f.comm().ReplyAwaited());
    }

    // Polling a sensor whose every reply is spoilt: 成功接收 keeps its start
    // value and the link never shows good.
    void pollingOnBadRepliesNeverTurnsGreen()
    {
        WindowFixture f({S("--bad-crc-every"), S("1"), S("--line-timing")});
        const Controls& ui = f.ui();
        const QString counterAtStart = ui.lblErrCounter->text();
        QStringList fronts;
        connect(&f.window().traffic(), &Traffic::ReplyJudged, this, [&] { fronts << f.frontImage(); });
        ui.txtTimerSet->setText(S("100"));
        f.click(ui.cmdOneM);
        QTRY_VERIFY_WITH_TIMEOUT(fronts.size() >= 8, 5000);
        f.click(ui.cmdStopOnce);
        QCOMPARE(ui.lblErrCounter->text(), counterAtStart);
        QCOMPARE(f.state().RecCount, 1);  // as 循环 set it
        QCOMPARE(fronts, QStringList(fronts.size(), S("imgNotConnected")));
        QVERIFY(Number(ui.lblCounter) >= 9);
    }

    // At the shortest interval a spoilt reply is still judged before the next
    // request: the whole length in, only the frame gap is waited for.
    void spoiltRepliesShowAtFiftyMilliseconds()
    {
        WindowFixture f({S("--bad-crc-every"), S("1"), S("--line-timing")});
        const Controls& ui = f.ui();
        QStringList fronts;
        connect(&f.window().traffic(), &Traffic::ReplyJudged, this, [&] { fronts << f.frontImage(); });
        ui.txtTimerSet->setText(S("50"));
        f.click(ui.cmdOneM);
        QTRY_VERIFY_WITH_TIMEOUT(Number(ui.lblCounter) >= 20, 5000);
        f.click(ui.cmdStopOnce);
        QVERIFY2(fronts.size() >= 5, qPrintable(QString::number(fronts.size())));
        QCOMPARE(fronts, QStringList(fronts.size(), S("imgNotConnected")));
    }

    // A reply judged, then the same reply again before the next request: no
    // request awaits it, so it is a stray burst, shown as such and never
    // counted or decoded as a success.
    void secondReplyIsAStrayBurst()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        f.click(ui.comDoOnce);
        QVERIFY(f.replyShown());
        QCOMPARE(ui.txtValue[0]->text(), S("400"));
        QCOMPARE(ui.lblErrCounter->text(), S("1"));
        ui.txtValue[0]->setText(S("old"));
        ui.txtState->clear();
        // The sim answers a request it did not see as such: the tool's read
        // sent once more by hand, past the window.
        f.comm().Output(QByteArray::fromHex("010300000008440C"));
        QTRY_VERIFY2(ui.lblStatus->text().startsWith(S("无请求时收到数据 (21 字节)  ")),
                     qPrintable(ui.lblStatus->text()));
        QCOMPARE(ui.txtState->toPlainText(), framing::ReplyText(kDefaultReply));
        QCOMPARE(ui.txtValue[0]->text(), S("old"));
        QCOMPARE(ui.lblErrCounter->text(), S("1"));
        QCOMPARE(f.frontImage(), S("imgNotConnected"));
    }

    // A reply whose first bytes already reach the threshold of a write (6 of
    // the echo's 8) is judged only when whole.
    void writeEchoIsJudgedWhole()
    {
        WindowFixture f({S("--split"), S("6:15")});
        const Controls& ui = f.ui();
        QPushButton* button = Prepare(ui, Command::Write);
        f.click(button);
        QVERIFY(f.replyShown());
        QCOMPARE(ui.txtState->toPlainText(), framing::ReplyText(Bytes(framing::ParameterWriteFrame(0, 15000))));
        QCOMPARE(f.frontImage(), S("imgConnected"));
        QCOMPARE(ui.lblErrCounter->text(), S("1"));
    }

    // A reply that came too late for its request is a stray burst of its
    // own; the next request's reply is judged alone.
    void lateReplyIsStrayAndTheNextJudgedAlone()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        f.click(ui.comDoOnce);
        QVERIFY(f.replyShown());
        // An address read past the window: its 7 bytes come when no request awaits them.
        f.comm().Output(Bytes(framing::AddressReadFrame()));
        QTRY_VERIFY2(ui.lblStatus->text().startsWith(S("无请求时收到数据 (7 字节)  ")),
                     qPrintable(ui.lblStatus->text()));
        QCOMPARE(f.sim().sent().size(), 2);
        QCOMPARE(ui.lblErrCounter->text(), S("1"));
        ui.txtValue[0]->setText(S("old"));
        f.click(ui.comDoOnce);
        QVERIFY(f.replyShown(2));
        QCOMPARE(ui.txtState->toPlainText(), framing::ReplyText(kDefaultReply));
        QCOMPARE(ui.txtValue[0]->text(), S("400"));
        QCOMPARE(ui.lblErrCounter->text(), S("2"));
        QCOMPARE(f.frontImage(), S("imgConnected"));
    }

    // Bytes that came but were not yet taken from the driver when the next
    // request goes out are discarded with it, not taken for its reply.
    void staleBytesInTheDriverAreDiscarded()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        f.click(ui.comDoOnce);
        QVERIFY(f.replyShown());
        // An address read past the window, its 7-byte answer left in the
        // driver: the event loop does not run meanwhile.
        f.comm().Output(Bytes(framing::AddressReadFrame()));
        const QDeadlineTimer deadline(WindowFixture::patience(3000));
        while (f.sim().sent().size() < 2 && !deadline.hasExpired())
            QThread::msleep(5);
        QThread::msleep(20);
        f.click(ui.comDoOnce);
        QVERIFY(f.replyShown(2));
        QCOMPARE(ui.txtState->toPlainText(), framing::ReplyText(kDefaultReply));
        QCOMPARE(ui.lblErrCounter->text(), S("2"));
        QCOMPARE(f.frontImage(), S("imgConnected"));
    }

    // A reply handler that runs late finds the next bytes already in the
    // driver: they go with the reply it took, so that they cannot pass for a
    // reply later.
    void bytesBehindTheReplyAreDropped()
    {
        // The reply, then 100 ms later 21 random bytes, as many as a reply.
        WindowFixture f({S("--split"), S("21:100"), S("--trailing"), S("21")});
        const Controls& ui = f.ui();
        // The window's handler, held until the sim has sent everything.
        QObject::disconnect(&f.comm(), &SerialControl::OnComm, &f.window().exchange(), nullptr);
        connect(&f.comm(), &SerialControl::OnComm, this, [&] {
            const QDeadlineTimer deadline(WindowFixture::patience(5000));
            while (f.sim().sent().isEmpty() && !deadline.hasExpired())
                QThread::msleep(2);
            f.window().exchange().OnComm();
        });
        f.click(ui.comDoOnce);
        QVERIFY(f.replyShown());
        QTest::qWait(3 * f.comm().SilenceMs());
        // (On a machine too slow for the 100 ms the random bytes are part of the reply.)
        QVERIFY2(ui.txtState->toPlainText().startsWith(framing::ReplyText(kDefaultReply)),
                 qPrintable(ui.txtState->toPlainText()));
        QCOMPARE(ui.lblErrCounter->text(), S("1"));
        QCOMPARE(f.frontImage(), S("imgConnected"));
        QCOMPARE(f.comm().InBufferCount(), 0);
    }

    // The count of sound replies stops at its largest value.
    void soundReplyCountStopsAtItsLimit()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
        f.state().RecCount = kMax - 1;
        for (int read = 0; read < 2; ++read) {
            const qsizetype sent = f.sim().sent().size();
            f.click(ui.comDoOnce);
            QVERIFY(f.replyShown(sent));
            QCOMPARE(f.state().RecCount, kMax);
            QCOMPARE(ui.lblErrCounter->text(), S("2147483647"));
        }
    }

    // The control's other events are no replies: the device lost after a
    // reply leaves the reply box and the count as they were, but the link
    // shows down and the status line names the device lost and why.
    void lostDeviceIsNoReply()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        f.click(ui.comDoOnce);
        QVERIFY(f.replyShown());
        f.sim().kill();
        QTRY_COMPARE(f.comm().CommEvent(), int(SerialControl::comEventDeviceLost));
        QVERIFY(!f.comm().PortOpen());
        QCOMPARE(ui.txtState->toPlainText(), framing::ReplyText(kDefaultReply));
        QCOMPARE(ui.lblErrCounter->text(), S("1"));
        QCOMPARE(f.frontImage(), S("imgNotConnected"));
        // The device and the system's reason.
        QVERIFY2(ui.lblStatus->text().startsWith(S("串口已断开 COM1 (%1: ").arg(f.sim().devicePath())),
                 qPrintable(ui.lblStatus->text()));
    }

    // A read is written, then shown; the other requests are shown, then
    // written. The announcement of the written request sees which came first.
    void shownAndWrittenInOrder_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("read") << Command::Read << false;
        QTest::newRow("write") << Command::Write << true;
        QTest::newRow("address change") << Command::Change << true;
        QTest::newRow("address read") << Command::AddressRead << true;
    }
    void shownAndWrittenInOrder()
    {
        QFETCH(Command, command);
        QFETCH(bool, shownFirst);
        QStringList shownWhenWritten;
        QList<QByteArray> written;
        WindowFixture f;
        const Controls& ui = f.ui();
        QPushButton* button = Prepare(ui, command);
        ui.txtCommand->setPlainText(S("previous"));
        connect(&f.window().traffic(), &Traffic::RequestSent, this, [&](const SentRequest& request) {
            shownWhenWritten << ui.txtCommand->toPlainText();
            written << Bytes(request.frame);
        });
        f.click(button);
        const framing::Frame frame = RequestOf(command);
        const QString text = framing::FrameText(frame);
        QCOMPARE(written, QList<QByteArray>{Bytes(frame)});
        QCOMPARE(ui.txtCommand->toPlainText(), text);
        QCOMPARE(shownWhenWritten, QStringList{shownFirst ? text : S("previous")});
        QVERIFY(f.requestArrived());
        QCOMPARE(f.sim().received(), written);
    }

    // What the window announces for records kept beside it: each request
    // written, each reply judged against it, and the registers' values for a
    // sound read only.
    void announcements_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<int>("boxValues");
        QTest::newRow("sound") << QStringList() << S("ok") << 8;
        QTest::newRow("bad crc") << QStringList{S("--bad-crc-every"), S("1")} << S("bad-crc") << 0;
        QTest::newRow("exception") << QStringList{S("--exception-every"), S("1")} << S("exception-04") << 0;
    }
    void announcements()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QString, verdict);
        QFETCH(int, boxValues);
        QList<QByteArray> written;
        QList<QByteArray> judgedRequests;
        QList<QByteArray> replies;
        QStringList verdicts;
        QList<int> values;
        WindowFixture f(simOptions);
        Traffic& traffic = f.window().traffic();
        connect(&traffic, &Traffic::RequestSent, this,
                [&](const SentRequest& request) { written << Bytes(request.frame); });
        connect(&traffic, &Traffic::ReplyJudged, this,
                [&](const SentRequest& request, const QByteArray& reply, const framing::Judgement& judgement,
                    const framing::RegisterDecoding& decoding) {
                    judgedRequests << Bytes(request.frame);
                    replies << reply;
                    verdicts << framing::VerdictName(judgement);
                    values << static_cast<int>(decoding.values.size());
                });
        f.click(f.ui().comDoOnce);
        QVERIFY(f.replyShown());
        QCOMPARE(written, QList<QByteArray>{kDefaultRead});
        QCOMPARE(judgedRequests, QList<QByteArray>{kDefaultRead});
        QCOMPARE(replies, QList<QByteArray>{f.sim().sent().constFirst()});
        QCOMPARE(verdicts, QStringList{verdict});
        QCOMPARE(values, QList<int>{boxValues});
    }
};

QTEST_MAIN(TestReplies)
#include "test_replies.moc"
