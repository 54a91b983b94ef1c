// Parameter write, address change and address read, end to end against the
// simulated sensor.
#include "support/window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
// The message boxes are compared with these texts in full, so a changed wording or punctuation
// mark in the window breaks the refused rows.
const QString kBadValue = QStringLiteral("你输入的值有误!");
const QString kBadPresent = QStringLiteral("你输入的原设备地址格式有误!");
const QString kBadTarget = QStringLiteral("你输入的目标设备地址格式有误!");
// Differs from the next text only in its closing mark. That mark tells the two refusals apart: an
// address that comes to 0 gives this one, an address outside the range the other.
const QString kZeroAddress = QStringLiteral("请指定正确的设备地址，正确值范围为1-250");
const QString kAddressRange = QStringLiteral("请指定正确的设备地址，正确值范围为1-250!");

// Renders a frame as the command box shows it, upper-case hex with a space after every byte, the
// last included: bytes FA 06 give "FA 06 ". Without the trailing space the comparisons with
// txtCommand would fail.
QString FrameText(const QByteArray& frame) { return QString::fromLatin1(frame.toHex(' ').toUpper()) + u' '; }
}  // namespace

// Each test builds its own WindowFixture, so port, simulated sensor and command state start afresh
// for every data row. A test fills the window's boxes, clicks a button, then compares three views
// of the result: the text in the window, the command state that decides how a reply is read, and
// the bytes the sensor received.
class TestConfigure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Entries of the parameter rows and the frames they give; a refused entry
    // shows its message and sends nothing.
    void parameterWrite_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("frame");  // empty: refused
        auto row = [](const char* name, int r, const char* entry, const char* frame) {
            QTest::newRow(name) << r << QString::fromUtf8(entry) << Hex(frame);
        };
        // Row 0 is sent as ten-thousandths in a big-endian 16-bit value: 1 becomes 10000, hex 27
        // 10. The other rows are sent unscaled. Byte 3 is twice the row number, and the last two
        // bytes are the CRC.
        row("row 0, 1", 0, "1", "FA 06 0A 00 27 10 85 A5");
        row("row 0, 1.2345", 0, "1.2345", "FA 06 0A 00 30 39 4B 8B");
        row("row 0, 0.2", 0, "0.2", "FA 06 0A 00 07 D0 9C 35");
        // Negative values travel as two's complement: 65536 - 100 = 65436, hex FF 9C.
        row("row 1, -100", 1, "-100", "FA 06 0A 02 FF 9C 7F C0");
        row("row 2, 2000", 2, "2000", "FA 06 0A 04 07 D0 DD F4");
        row("row 2, 3000", 2, "3000", "FA 06 0A 04 0B B8 D9 1A");
        // Halves round to the even neighbour, so 2.5 gives 2 while 3.5 in the next row gives 4.
        // Rounding halves up would give 3 here.
        row("row 1, 2.5 to even", 1, "2.5", "FA 06 0A 02 00 02 BF 98");
        row("row 1, 3.5 to even", 1, "3.5", "FA 06 0A 02 00 04 3F 9A");
        row("row 1, -1", 1, "-1", "FA 06 0A 02 FF FF 3F E9");
        // The lowest whole number accepted: 65536 is added to a negative entry, which leaves 1.
        // The entry -65536 would leave 0 and is refused.
        row("row 1, -65535", 1, "-65535", "FA 06 0A 02 00 01 FF 99");
        row("row 1, 65536", 1, "65536", "");
        row("row 1, -65536", 1, "-65536", "");
        // The limit applies after scaling: 6.6 becomes 66000, above 65535.
        row("row 0, 6.6 beyond 16 bits", 0, "6.6", "");
        // The sum is rounded after 65536 is added: 65535.7 rounds to 65536, which no longer fits
        // 16 bits, so a small negative fraction is refused and not sent as 0.
        row("row 1, -0.3 rounds to 65536", 1, "-0.3", "");
        row("row 1, empty", 1, "", "");
        row("row 1, letters", 1, "abc", "");
        // Too large for a double, so it is refused as a bad number.
        row("row 3, 1e999", 3, "1e999", "");
        row("row 3, hex", 3, "0x10", "");
    }
    void parameterWrite()
    {
        QFETCH(int, row);
        QFETCH(QString, entry);
        QFETCH(QByteArray, frame);
        WindowFixture f;
        const Controls& ui = f.ui();
        // A known text in the command box lets a refused entry prove that the box was left alone.
        ui.txtCommand->setPlainText(QStringLiteral("previous"));
        // The writable rows begin at the third value box, so row 0 is box 2 and row 3 is box 5,
        // while the buttons count from 0.
        ui.txtValue[static_cast<std::size_t>(row + 2)]->setText(entry);
        f.click(ui.cmdSet[static_cast<std::size_t>(row)]);
        if (frame.isEmpty()) {
            QCOMPARE(f.boxes().texts(), QStringList{kBadValue});
            QCOMPARE(ui.txtCommand->toPlainText(), QStringLiteral("previous"));
            QCOMPARE(f.state().CmdType, CmdType::None);
            QCOMPARE(f.receivedBeforeNextRead(), QList<QByteArray>());
            return;
        }
        QVERIFY(f.boxes().boxes.isEmpty());
        QCOMPARE(ui.txtCommand->toPlainText(), FrameText(frame));
        // A parameter write is filed under the same command type as an address read, which is why
        // its reply goes to the address boxes.
        QCOMPARE(f.state().CmdType, CmdType::AddressReply);
        QCOMPARE(f.state().RecLength, 6);
        QCOMPARE(f.comm().RThreshold(), 6);
        QCOMPARE(f.frontImage(), QStringLiteral("imgConnected"));
        QVERIFY(f.requestArrived());
        QCOMPARE(f.sim().received(), QList<QByteArray>{frame});
    }

    // A write changes what the next read shows; its reply's first byte goes
    // into both address boxes, as after an address read.
    void writeThenReadBack()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.txtValue[5]->setText(QStringLiteral("1500"));
        f.click(ui.cmdSet[3]);
        QVERIFY(f.replyShown());
        // The cast keeps an address above 127 positive: where char is signed, byte FA would
        // otherwise read as -6 and not 250.
        const QString answering = QString::number(static_cast<std::uint8_t>(f.sim().sent().first()[0]));
        QCOMPARE(ui.txtSetID[0]->text(), answering);
        QCOMPARE(ui.txtStationID->text(), answering);
        QVERIFY(!ui.txtState->toPlainText().isEmpty());

        // Every shown row, written and read back.
        const char* entries[] = {"1.5", "-250", "4000", "900"};
        // All four boxes are filled before the first click, so the later entries must survive the
        // replies to the earlier writes.
        for (int row = 0; row < 4; ++row)
            ui.txtValue[static_cast<std::size_t>(row + 2)]->setText(QString::fromLatin1(entries[row]));
        for (int row = 0; row < 4; ++row) {
            // The count of replies taken before the click makes the wait below end on this write's
            // reply and not on an earlier one.
            const qsizetype before = f.sim().sent().size();
            f.click(ui.cmdSet[static_cast<std::size_t>(row)]);
            QVERIFY(f.replyShown(before));
        }
        // Emptied so that the values compared below can only have come from the read.
        for (QLineEdit* box : ui.txtValue)
            box->clear();
        // The write replies have overwritten the station box, so the read's address is put back to
        // 1.
        ui.txtStationID->setText(QStringLiteral("1"));
        f.click(ui.comDoOnce);
        // Five writes have been answered by now, one alone and four in the loop, so the read's
        // reply is the sixth.
        QVERIFY(f.replyShown(5));
        QCOMPARE(ui.txtValue[2]->text(), QStringLiteral("1.5000"));
        QCOMPARE(ui.txtValue[3]->text(), QStringLiteral("-250"));
        QCOMPARE(ui.txtValue[4]->text(), QStringLiteral("4000"));
        QCOMPARE(ui.txtValue[5]->text(), QStringLiteral("900"));
        QVERIFY(f.boxes().boxes.isEmpty());
    }

    void addressChecks_data()
    {
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");  // empty: sent
        QTest::addColumn<QByteArray>("frame");
        auto row = [](const char* name, const char* p, const char* t, const QString& m, const char* frame) {
            QTest::newRow(name) << QString::fromUtf8(p) << QString::fromUtf8(t) << m << Hex(frame);
        };
        row("1 to 2", "1", "2", QString(), "01 06 0B 00 00 02 0A 2F");
        // Addresses are cut to whole numbers, not rounded: 1.9 stays 1, where rounding would give
        // 2.
        row("1.9 is 1", "1.9", "2", QString(), "01 06 0B 00 00 02 0A 2F");
        row("to 250", "1", "250", QString(), "01 06 0B 00 00 FA 0B AD");
        // The present address may go up to 255, though the target stops at 250.
        row("from 255", "255", "2", QString(), "FF 06 0B 00 00 02 1F F1");
        // Both entries are bad here, and only the present address is reported, because it is
        // checked first.
        row("empty present first", "", "x", kBadPresent, "");
        row("target not a number", "1", "x", kBadTarget, "");
        row("present 0", "0", "2", kZeroAddress, "");
        // 0.5 is cut to 0 and so gets the message for zero, not the one for a bad number.
        row("target 0", "1", "0.5", kZeroAddress, "");
        row("target 251", "1", "251", kAddressRange, "");
        row("negative target", "1", "-3", kAddressRange, "");
        row("present 256", "256", "2", kAddressRange, "");
        row("present -1", "-1", "2", kAddressRange, "");
    }
    void addressChecks()
    {
        QFETCH(QString, present);
        QFETCH(QString, target);
        QFETCH(QString, message);
        QFETCH(QByteArray, frame);
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.txtSetID[0]->setText(present);
        ui.txtSetID[1]->setText(target);
        f.click(ui.cmdChangeID);
        if (!message.isEmpty()) {
            QCOMPARE(f.boxes().texts(), QStringList{message});
            QCOMPARE(f.state().CmdType, CmdType::None);
            QCOMPARE(f.receivedBeforeNextRead(), QList<QByteArray>());
            return;
        }
        QVERIFY(f.boxes().boxes.isEmpty());
        QCOMPARE(ui.txtCommand->toPlainText(), FrameText(frame));
        QCOMPARE(f.state().CmdType, CmdType::AddressChange);
        QCOMPARE(f.comm().RThreshold(), 6);
        QVERIFY(f.requestArrived());
        QCOMPARE(f.sim().received(), QList<QByteArray>{frame});
    }

    // The new address comes from the echo's value byte (byte 5), not byte 3,
    // which is always 0: the next read goes to the new address and is answered.
    void addressChangeMovesTheSensor()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.txtSetID[0]->setText(QStringLiteral("1"));
        ui.txtSetID[1]->setText(QStringLiteral("5"));
        f.click(ui.cmdChangeID);
        QVERIFY(f.replyShown());
        QCOMPARE(ui.txtSetID[0]->text(), QStringLiteral("5"));
        QCOMPARE(ui.txtStationID->text(), QStringLiteral("5"));
        // Reply text has a space before each byte, where command text has it after.
        QVERIFY(ui.txtState->toPlainText().startsWith(QStringLiteral(" 01 06 0B 00 00 05")));

        for (QLineEdit* box : ui.txtValue)
            box->clear();
        f.click(ui.comDoOnce);
        QVERIFY(f.replyShown(1));
        QCOMPARE(ui.txtValue[0]->text(), QStringLiteral("400"));
        // The request starts with the new address 05 and asks for eight registers from 0.
        QCOMPARE(f.sim().received().last(), Hex("05 03 00 00 00 08 45 88"));
    }

    void addressRead()
    {
        // The sensor sits at 7 while the request goes to FA (250), so the 7 shown below can only
        // come from the reply.
        WindowFixture f({QStringLiteral("--address"), QStringLiteral("7")});
        const Controls& ui = f.ui();
        ui.txtSetID[0]->setText(QStringLiteral("99"));
        f.click(ui.cmdReadAdd);
        QCOMPARE(ui.txtCommand->toPlainText(), QStringLiteral("FA 03 00 00 00 01 91 81 "));
        QCOMPARE(f.state().CmdType, CmdType::AddressReply);
        // One register makes a reply of 7 bytes: address, function, byte count, two data bytes and
        // two of CRC.
        QCOMPARE(f.comm().RThreshold(), 7);
        QVERIFY(f.replyShown());
        QCOMPARE(ui.txtSetID[0]->text(), QStringLiteral("7"));
        QCOMPARE(ui.txtStationID->text(), QStringLiteral("7"));
        QCOMPARE(f.sim().received(), QList<QByteArray>{Hex("FA 03 00 00 00 01 91 81")});
        QCOMPARE(f.frontImage(), QStringLiteral("imgConnected"));
    }

    // With the port closed each command still shows its frame, brings the
    // link-down image forward and sends nothing.
    void portClosedSendsNothing()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        // Closing takes two presses: the first on an open port only changes the button's caption.
        f.click(ui.cmdCom);
        f.click(ui.cmdCom);
        QVERIFY(!f.comm().PortOpen());
        struct Case {
            QPushButton* button;
            const char* text;
            CmdType cmdType;
        };
        int announced = 0;  // requests written
        QObject::connect(&f.window().traffic(), &Traffic::RequestSent, &f.window(), [&] { ++announced; });
        // The frames come from the boxes as the window starts: 0 in the first writable row, and 1
        // as both present and target address.
        const Case cases[] = {{ui.cmdSet[0], "FA 06 0A 00 00 00 9F 99 ", CmdType::AddressReply},
                              {ui.cmdChangeID, "01 06 0B 00 00 01 4A 2E ", CmdType::AddressChange},
                              {ui.cmdReadAdd, "FA 03 00 00 00 01 91 81 ", CmdType::AddressReply}};
        for (const Case& c : cases) {
            // Reset for each case, as the image and the emptied reply box left by one case would
            // otherwise satisfy the next.
            BringToFront(ui.imgConnected);
            ui.txtState->setPlainText(QStringLiteral("last reply"));
            f.click(c.button);
            QCOMPARE(ui.txtCommand->toPlainText(), QString::fromLatin1(c.text));
            QCOMPARE(f.frontImage(), QStringLiteral("imgNotConnected"));
            QVERIFY(ui.txtState->toPlainText().isEmpty());
            QCOMPARE(f.state().CmdType, c.cmdType);
        }
        QVERIFY(f.boxes().boxes.isEmpty());
        QCOMPARE(announced, 0);
        f.click(ui.cmdCom);  // opens again
        QVERIFY(f.comm().PortOpen());
        QCOMPARE(f.receivedBeforeNextRead(), QList<QByteArray>());
    }

    // A write pressed while polling: the reply handler goes by the request
    // most recently sent, so the write's echo fills the address boxes and
    // never the value boxes.
    void writeWhilePolling()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.txtTimerSet->setText(QStringLiteral("500"));
        f.click(ui.cmdOneM);
        QVERIFY(f.window().Timer2().Running());
        // Waits for a first poll to fill the boxes, so that the entry below replaces a value
        // already read.
        QTRY_COMPARE(ui.txtValue[4]->text(), QStringLiteral("2000"));
        ui.txtSetID[0]->setText(QStringLiteral("99"));
        // Entered directly before the press, since a poll's reply rewrites this box. 2500 is hex
        // 09 C4 in the frame awaited below.
        ui.txtValue[4]->setText(QStringLiteral("2500"));
        f.click(ui.cmdSet[2]);
        QCOMPARE(f.state().CmdType, CmdType::AddressReply);
        QTRY_VERIFY(f.sim().received().contains(Hex("FA 06 0A 04 09 C4 D9 9B")));
        const QString answering = QString::number(static_cast<std::uint8_t>(f.sim().sent().last()[0]));
        QTRY_COMPARE(ui.txtSetID[0]->text(), answering);
        QCOMPARE(ui.txtValue[0]->text(), QStringLiteral("400"));
        // The next tick reads again, at the address the echo named.
        ui.txtStationID->setText(QStringLiteral("1"));
        // Byte count hex 10 is 16, the eight registers of a read, so this text cannot be the
        // write's echo.
        QTRY_VERIFY(ui.txtState->toPlainText().startsWith(QStringLiteral(" 01 03 10")));
        QTRY_COMPARE(ui.txtValue[4]->text(), QStringLiteral("2500"));
        f.click(ui.cmdStopOnce);
    }
};

QTEST_MAIN(TestConfigure)
#include "test_configure.moc"
