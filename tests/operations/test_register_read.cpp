// The register read and its reply, end to end: the real window, the real
// serial layer, the simulated sensor on a pseudo-terminal.
#include "support/window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
const QString kPortClosed = QStringLiteral("打开串口出错，请确定串口是否已被占用");
// The tests compare the messages character by character, so the ASCII ! and the comma in
// kLengthRange are part of what is pinned.
const QString kStation = QStringLiteral("你输入的设备地址格式有误!");
const QString kFunction = QStringLiteral("你输入的功能码格式有误!");
const QString kLength = QStringLiteral("你输入的数据长度格式有误!");
const QString kStart = QStringLiteral("你输入的起始地址格式有误!");
// A count that reads as a number but lies out of range gets this text; one that does not read as a
// number gets kLength.
const QString kLengthRange = QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-8!");

QStringList ValueTexts(const Controls& ui)
{
    QStringList out;
    for (QLineEdit* box : ui.txtValue)
        out << box->text();
    return out;
}

// Gives the boxes a colour the program must change. Without it, boxes that are black from the
// start would pass the check after a reply.
void PaintValuesRed(const Controls& ui)
{
    for (QLineEdit* box : ui.txtValue) {
        QPalette p = box->palette();
        // Set without a colour group, so active, inactive and disabled boxes all turn red and the
        // result does not hang on which window has the focus.
        p.setColor(QPalette::Text, Qt::red);
        box->setPalette(p);
    }
}

QList<bool> BlackValues(const Controls& ui)
{
    QList<bool> out;
    for (QLineEdit* box : ui.txtValue)
        out << (box->palette().color(QPalette::Text) == QColor(Qt::black));
    return out;
}

// Takes text, not numbers, so that entries such as "x", "" or " +1 " can be typed in. Start comes
// before length here, while the window checks length before start.
void SetEntries(const Controls& ui, const QString& station, const QString& function, const QString& start,
                const QString& length)
{
    ui.txtStationID->setText(station);
    ui.txtFunID->setText(function);
    ui.txtStartID->setText(start);
    ui.txtDataLength->setText(length);
}
}  // namespace

// Each test builds its own WindowFixture, so counters, entries and what the sensor has received
// start afresh.
class TestRegisterRead : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultReadFillsTheBoxes()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        PaintValuesRed(ui);
        const QString counterBefore = ui.lblErrCounter->text();
        f.click(ui.comDoOnce);

        // Written before it is shown, with the threshold at the reply's length.
        QCOMPARE(ui.txtCommand->toPlainText(), QStringLiteral("01 03 00 00 00 08 44 0C "));
        QCOMPARE(f.state().CmdText, QStringLiteral("01 03 00 00 00 08 44 0C "));
        // Address, function and byte count make 3 bytes, eight registers 16, the CRC 2: 21 in all.
        QCOMPARE(f.state().RecLength, 21);
        QCOMPARE(f.comm().RThreshold(), 21);
        QCOMPARE(f.state().CmdType, CmdType::RegisterRead);
        // HiByte holds the CRC byte that is sent first, 44, and LoByte the one after it.
        QCOMPARE(f.state().HiByte, 0x44);
        QCOMPARE(f.state().LoByte, 0x0C);
        // This and the empty reply box must be checked before replyShown waits: the reply changes
        // both.
        QCOMPARE(f.frontImage(), QStringLiteral("ImgYellow"));
        QVERIFY(ui.txtState->toPlainText().isEmpty());

        QVERIFY(f.replyShown());
        QCOMPARE(ValueTexts(ui), (QStringList{QStringLiteral("400"), QStringLiteral("0"), QStringLiteral("1.0000"),
                                              QStringLiteral("-100"), QStringLiteral("2000"), QStringLiteral("1000"),
                                              QStringLiteral("0"), QStringLiteral("0")}));
        QCOMPARE(BlackValues(ui), QList<bool>(8, true));
        const QString reply = ui.txtState->toPlainText();
        // Here the blank stands before each byte, while the request box has it after each. That
        // makes 21 * 3 = 63 characters.
        QCOMPARE(reply, QStringLiteral(" 01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB"));
        QCOMPARE(reply.size(), 63);
        // Goes up by one for a sound reply, whatever the label's name suggests.
        QCOMPARE(ui.lblErrCounter->text(), QString::number(counterBefore.toInt() + 1));
        QCOMPARE(f.frontImage(), QStringLiteral("imgConnected"));
        QCOMPARE(f.sim().received(), QList<QByteArray>{Hex("01 03 00 00 00 08 44 0C")});
        QVERIFY(f.boxes().boxes.isEmpty());
    }

    // Each refused entry shows its message and sends nothing; the checks come
    // in their order, the spelling checks before the checks that a number fits
    // its frame byte, which keep the same order among themselves.
    void entryChecks_data()
    {
        QTest::addColumn<QStringList>("entries");  // station, function, start, length
        QTest::addColumn<QString>("message");
        auto row = [](const char* name, std::initializer_list<const char*> e, const QString& m) {
            QStringList entries;
            for (const char* s : e)
                entries << QString::fromUtf8(s);
            QTest::newRow(name) << entries << m;
        };
        row("station not a number", {"a", "3", "0", "8"}, kStation);
        row("function empty", {"1", "", "0", "8"}, kFunction);
        // Start and length are both wrong, and the message for the length comes, which shows that
        // it is checked first.
        row("length before start", {"1", "3", "x", "y"}, kLength);
        // Hex spelling is refused: the x makes it no number, though 0x1 would fit the byte.
        row("start not a number", {"1", "3", "0x1", "8"}, kStart);
        row("count 9", {"1", "3", "0", "9"}, kLengthRange);
        row("station first", {"z", "z", "z", "z"}, kStation);
        row("station 300", {"300", "3", "0", "8"}, kStation);
        row("station -1", {"-1", "3", "0", "8"}, kStation);
        row("function -1", {"1", "-1", "0", "8"}, kFunction);
        // The function is rounded before it is compared with 255: 255.5 goes to 256 and no longer
        // fits the byte.
        row("function 255.5 rounds to 256", {"1", "255.5", "0", "8"}, kFunction);
        row("start -1", {"1", "3", "-1", "8"}, kStart);
        row("negative count", {"1", "3", "0", "-1"}, kLengthRange);
        // The range of the count belongs to the first round of checks. The station 300 reads well
        // as a number and fails only in the second round, so the count is reported.
        row("count 9 before station 300", {"300", "3", "0", "9"}, kLengthRange);
        row("station 300 before function -1", {"300", "-1", "0", "8"}, kStation);
        row("function 256 before start 256", {"1", "256", "256", "8"}, kFunction);
    }
    void entryChecks()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, message);
        WindowFixture f;
        const Controls& ui = f.ui();
        // Marker texts: if the window cleared or rewrote a box before refusing the entry, the
        // comparison below would show it.
        ui.txtCommand->setPlainText(QStringLiteral("previous"));
        ui.txtState->setPlainText(QStringLiteral("last reply"));
        SetEntries(ui, entries[0], entries[1], entries[2], entries[3]);
        f.click(ui.comDoOnce);
        // One message and no second: the checks stop at the first that fails.
        QCOMPARE(f.boxes().texts(), QStringList{message});
        QCOMPARE(f.boxes().boxes.first().title, QString());
        QCOMPARE(f.boxes().boxes.first().icon, MessageBoxes::Icon::None);
        QCOMPARE(ui.txtCommand->toPlainText(), QStringLiteral("previous"));
        QCOMPARE(ui.txtState->toPlainText(), QStringLiteral("last reply"));
        QCOMPARE(f.state().CmdType, CmdType::None);
        QCOMPARE(f.frontImage(), QStringLiteral("imgConnected"));
        // An empty list means that no byte of the refused request reached the sensor.
        QCOMPARE(f.receivedBeforeNextRead(), QList<QByteArray>());
    }

    void acceptedSpellingsAndTheirFrames_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("recLength");
        auto row = [](const char* name, std::initializer_list<const char*> e, const char* frame, int len) {
            QStringList entries;
            for (const char* s : e)
                entries << QString::fromUtf8(s);
            QTest::newRow(name) << entries << Hex(frame) << len;
        };
        // The count drops its fraction, so 8.9 reads eight registers, where rounding would give 9
        // and a refusal.
        row("count 8.9 reads 8", {"1", "3", "0", "8.9"}, "01 03 00 00 00 08 44 0C", 21);
        row("count 0", {"1", "3", "0", "0"}, "01 03 00 00 00 00 45 CA", 5);
        row("function 3.5 is 4", {"1", "3.5", "0", "8"}, "01 04 00 00 00 08 F1 CC", 21);
        // The function is rounded, with a half going to the even neighbour: 2.5 becomes 2 and 3.5
        // becomes 4. Rounding halves up would send 03 here.
        row("function 2.5 is 2", {"1", "2.5", "0", "8"}, "01 02 00 00 00 08 79 CC", 21);
        // Blanks around the entry and a plus sign are accepted. Three registers make a reply of 3
        // + 6 + 2 = 11 bytes.
        row("spaces and sign", {" +1 ", "3", "2", "3"}, "01 03 00 02 00 03 A4 0B", 11);
        row("station 250", {"250", "3", "0", "1"}, "FA 03 00 00 00 01 91 81", 7);
    }
    void acceptedSpellingsAndTheirFrames()
    {
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, frame);
        QFETCH(int, recLength);
        WindowFixture f;
        SetEntries(f.ui(), entries[0], entries[1], entries[2], entries[3]);
        f.click(f.ui().comDoOnce);
        QVERIFY(f.boxes().boxes.isEmpty());
        QCOMPARE(f.state().RecLength, recLength);
        // The threshold must follow the count that was read from the entry, or the reply would be
        // taken too early or too late.
        QCOMPARE(f.comm().RThreshold(), recLength);
        // Waits for the request alone, as the test is about the frame sent and not about what the
        // sensor makes of it.
        QVERIFY(f.requestArrived());
        QCOMPARE(f.sim().received(), QList<QByteArray>{frame});
    }

    void portClosed()
    {
        WindowFixture f({}, WindowFixture::Com1::Missing);
        const Controls& ui = f.ui();
        QVERIFY(f.boxes().boxes.isEmpty());  // start-up says nothing
        QVERIFY(!f.comm().PortOpen());
        // The flag does not follow the port at start-up: it is still true with COM1 missing, and
        // goes down further below, when a read finds the port closed.
        QVERIFY(f.state().PortReady);
        QCOMPARE(f.frontImage(), QStringLiteral("imgNotConnected"));

        // A bad entry is all that is reported, and the port is not looked at.
        ui.txtFunID->setText(QStringLiteral("x"));
        f.click(ui.comDoOnce);
        QCOMPARE(f.boxes().texts(), QStringList{kFunction});
        QVERIFY(f.state().PortReady);

        ui.txtFunID->setText(QStringLiteral("3"));
        ui.txtCommand->setPlainText(QStringLiteral("previous"));
        ui.txtState->setPlainText(QStringLiteral("last reply"));
        // Drops the message of the bad entry, so that the check after the next click sees the new
        // box alone.
        f.boxes().boxes.clear();
        // The link goes down and the status line says why before the box
        // waits for its OK: the lamp never contradicts the box.
        BringToFront(ui.imgConnected);
        QString frontWhileOpen;
        QString statusWhileOpen;
        // Samples the window while the box is open. Looked at after the click, lamp and status
        // line would be the same whether they were set before the box or after it.
        f.boxes().whileOpen = [&] {
            frontWhileOpen = f.frontImage();
            statusWhileOpen = ui.lblStatus->text();
        };
        f.click(ui.comDoOnce);
        QCOMPARE(f.boxes().texts(), QStringList{kPortClosed});
        QCOMPARE(frontWhileOpen, QStringLiteral("imgNotConnected"));
        QVERIFY2(statusWhileOpen.startsWith(QStringLiteral("串口未打开 COM1")), qPrintable(statusWhileOpen));
        QCOMPARE(f.frontImage(), QStringLiteral("imgNotConnected"));
        QVERIFY(!f.state().PortReady);
        QCOMPARE(ui.txtCommand->toPlainText(), QStringLiteral("previous"));
        // The reply box is emptied although nothing could be sent, while the request box keeps its
        // text. A refused entry leaves both as they were.
        QVERIFY(ui.txtState->toPlainText().isEmpty());
    }

    void splitReplyIsDecodedWhole()
    {
        // Gaps within a reply shorter than the silence that ends a frame, as a
        // USB adapter delivers its chunks.
        WindowFixture f({QStringLiteral("--split"), QStringLiteral("4:10")});
        const Controls& ui = f.ui();
        f.click(ui.comDoOnce);
        QVERIFY(f.replyShown());
        // The first four bytes are 01 03 10 01, so the cut falls inside the first register: 400
        // needs the 01 before it and the 90 after it.
        QCOMPARE(ui.txtValue[0]->text(), QStringLiteral("400"));
        QCOMPARE(ui.txtState->toPlainText().size(), 63);
        // One reply counted, not one for each chunk.
        QCOMPARE(ui.lblErrCounter->text(), QStringLiteral("1"));
        QCOMPARE(ui.txtValue[3]->text(), QStringLiteral("-100"));
    }

    void shorterReadKeepsOtherBoxes()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        // Any box the reply does not fill must still say "old" afterwards.
        for (QLineEdit* box : ui.txtValue)
            box->setText(QStringLiteral("old"));
        PaintValuesRed(ui);
        SetEntries(ui, QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("3"));
        f.click(ui.comDoOnce);
        QVERIFY(f.replyShown());
        // Start 2 and count 3 fill the boxes 2, 3 and 4: the start address picks the first box.
        QCOMPARE(ValueTexts(ui), (QStringList{QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("1.0000"),
                                              QStringLiteral("-100"), QStringLiteral("2000"), QStringLiteral("old"),
                                              QStringLiteral("old"), QStringLiteral("old")}));
        // The colour goes by the count and begins at the first box: three registers turn boxes 0
        // to 2 black, whichever boxes the values went to.
        QCOMPARE(BlackValues(ui), (QList<bool>{true, true, true, false, false, false, false, false}));
    }

    void eventBeforeAnyRequestFillsNothing()
    {
        WindowFixture f({QStringLiteral("--stray"), QStringLiteral("A55A"), QStringLiteral("--stray-interval"),
                         QStringLiteral("100")});
        const Controls& ui = f.ui();
        // Waits for the stray bytes to be shown; the checks after it would also pass if nothing
        // had arrived yet.
        QTRY_VERIFY(!ui.txtState->toPlainText().isEmpty());
        QCOMPARE(f.state().CmdType, CmdType::None);
        QCOMPARE(f.state().RecCount, 0);
        // Bytes without a request are shown, yet they turn the link down and leave the count at 0.
        QCOMPARE(f.frontImage(), QStringLiteral("imgNotConnected"));
        for (QLineEdit* box : ui.txtValue)
            QCOMPARE(box->text(), QStringLiteral("0"));
        QCOMPARE(ui.txtStationID->text(), QStringLiteral("1"));
    }
};

// The tests drive real widgets, so this needs the full application object and a display platform
// to run on.
QTEST_MAIN(TestRegisterRead)
#include "test_register_read.moc"
