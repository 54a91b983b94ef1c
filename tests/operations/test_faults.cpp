// What engineers' hands and broken lines do to the tool: hostile entries in
// every box a command reads, a flood of garbage while polling.
#include "framing/frames.h"
#include "support/resident_memory.h"
#include "support/window_fixture.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

// Builds an expected request from its six leading bytes; framing::Sealed completes it to the eight
// that are compared with what the sim received.
QByteArray Frame(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5)
{
    const framing::Frame f = framing::Sealed(b0, b1, b2, b3, b4, b5);
    // This constructor copies the bytes, so the result outlives the local f.
    return QByteArray(reinterpret_cast<const char*>(f.data()), 8);
}

// One input box, the button that reads it, and the outcome expected for each kind of entry.
struct Target {
    const char* name;
    // Lookups rather than pointers, because hostileEntries builds a new window for each entry and
    // the widgets differ each time.
    std::function<QLineEdit*(const Controls&)> box;
    std::function<QPushButton*(const Controls&)> button;
    QString message;       // for an entry that does not read as a number
    QByteArray minusZero;  // what "-0" gives: a frame, or empty for `zeroMessage`
    QString zeroMessage;
    QByteArray plusFive;  // what "+5" gives: a frame, or empty for `fiveMessage`
    QString fiveMessage;
};

// This text and kTimerRange differ only in the lower limit they name, 100 against 50. Texts are
// compared exactly, so the two cannot be merged.
const QString kTimerNumber = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!");
const QString kTimerRange = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!");
const QString kZeroAddress = QStringLiteral("请指定正确的设备地址，正确值范围为1-250");

// Each frame differs from the untouched form's request in one field. For "station", "+5" turns 1 3
// 0 0 0 8 into 5 3 0 0 0 8; for "start" the 5 lands in the fourth byte. For "new address" it lands
// in the last one, the value being written.
QList<Target> Targets()
{
    return {
        {"station",
         [](const Controls& u) { return u.txtStationID; },
         [](const Controls& u) { return u.comDoOnce; },
         QStringLiteral("你输入的设备地址格式有误!"),
         Frame(0, 3, 0, 0, 0, 8),
         {},
         Frame(5, 3, 0, 0, 0, 8),
         {}},
        {"function",
         [](const Controls& u) { return u.txtFunID; },
         [](const Controls& u) { return u.comDoOnce; },
         QStringLiteral("你输入的功能码格式有误!"),
         Frame(1, 0, 0, 0, 0, 8),
         {},
         Frame(1, 5, 0, 0, 0, 8),
         {}},
        {"start",
         [](const Controls& u) { return u.txtStartID; },
         [](const Controls& u) { return u.comDoOnce; },
         QStringLiteral("你输入的起始地址格式有误!"),
         Frame(1, 3, 0, 0, 0, 8),
         {},
         Frame(1, 3, 0, 5, 0, 8),
         {}},
        {"length",
         [](const Controls& u) { return u.txtDataLength; },
         [](const Controls& u) { return u.comDoOnce; },
         QStringLiteral("你输入的数据长度格式有误!"),
         Frame(1, 3, 0, 0, 0, 0),
         {},
         Frame(1, 3, 0, 0, 0, 5),
         {}},
        {"interval",
         [](const Controls& u) { return u.txtTimerSet; },
         [](const Controls& u) { return u.cmdOneM; },
         kTimerNumber,
         {},
         kTimerRange,
         {},
         kTimerRange},
        {"offset row",
         [](const Controls& u) { return u.txtValue[3]; },
         [](const Controls& u) { return u.cmdSet[1]; },
         QStringLiteral("你输入的值有误!"),
         Frame(250, 6, 10, 2, 0, 0),
         {},
         Frame(250, 6, 10, 2, 0, 5),
         {}},
        {"present address",
         [](const Controls& u) { return u.txtSetID[0]; },
         [](const Controls& u) { return u.cmdChangeID; },
         QStringLiteral("你输入的原设备地址格式有误!"),
         {},
         kZeroAddress,
         Frame(5, 6, 11, 0, 0, 1),
         {}},
        {"new address",
         [](const Controls& u) { return u.txtSetID[1]; },
         [](const Controls& u) { return u.cmdChangeID; },
         QStringLiteral("你输入的目标设备地址格式有误!"),
         {},
         kZeroAddress,
         Frame(1, 6, 11, 0, 0, 5),
         {}},
    };
}

}  // namespace

class TestFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostileEntries_data()
    {
        // The row carries only an index, which hostileEntries looks up in a second call of
        // Targets(), so the list must keep the same order between calls.
        QTest::addColumn<int>("target");
        const QList<Target> targets = Targets();
        for (int i = 0; i < targets.size(); ++i)
            QTest::newRow(targets[i].name) << i;
    }
    void hostileEntries()
    {
        QFETCH(int, target);
        // A copy, since the list returned by Targets() is gone at the end of this statement.
        const Target t = Targets()[target];
        // All of these must give t.message: empty, blank, 1,048,576 nines, an exponent beyond
        // double, hex, a grouped number, the non-finite names, and full-width and Arabic-Indic
        // digits.
        const QStringList notNumbers{QString(),
                                     QStringLiteral("   "),
                                     QString(1 << 20, QLatin1Char('9')),
                                     QStringLiteral("1e999"),
                                     QStringLiteral("0x10"),
                                     QStringLiteral("1,000"),
                                     QStringLiteral("nan"),
                                     QStringLiteral("inf"),
                                     QStringLiteral("１２"),
                                     QStringLiteral("١٢")};
        // An empty frame means that the entry must be refused with message; otherwise message is
        // not looked at.
        struct Case {
            QString entry;
            QString message;
            QByteArray frame;
        };
        QList<Case> cases;
        for (const QString& entry : notNumbers)
            cases.append({entry, t.message, {}});
        // These two do read as numbers, so the outcome depends on the box: "-0" goes out as
        // address 0 from "station" but is out of range for "interval".
        cases.append({QStringLiteral("-0"), t.zeroMessage, t.minusZero});
        cases.append({QStringLiteral("+5"), t.fiveMessage, t.plusFive});

        for (const Case& c : cases) {
            // A new fixture per entry keeps message boxes and received requests from one entry out
            // of the next one's checks.
            WindowFixture f;
            const Controls& ui = f.ui();
            // Failure texts show at most 12 characters, or the long entry would fill the log.
            const QString shown = c.entry.left(12);
            t.box(ui)->setText(c.entry);
            f.click(t.button(ui));
            // cmdOneM starts this timer when it takes the interval; stopped here, it cannot add
            // requests to those checked below.
            f.window().Timer2().setEnabled(false);
            if (c.frame.isEmpty()) {
                // Comparing the whole list also fails on a second message box.
                QVERIFY2(f.boxes().texts() == QStringList{c.message}, qPrintable(shown));
                QVERIFY2(f.receivedBeforeNextRead().isEmpty(), qPrintable(shown));
            } else {
                QVERIFY2(f.boxes().boxes.isEmpty(), qPrintable(shown));
                QVERIFY2(f.requestArrived(), qPrintable(shown));
                // Exactly one request, byte for byte; a repeated one fails too.
                QVERIFY2(f.sim().received() == QList<QByteArray>{c.frame}, qPrintable(shown));
            }
        }
    }

    // A mebibyte of random bytes while polling at 50 ms: the window lives,
    // memory stays bounded, ticks go on, and a read afterwards decodes right.
    void floodWhilePolling()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.txtTimerSet->setText(QStringLiteral("50"));
        f.click(ui.cmdOneM);
        QVERIFY(f.window().Timer2().Running());
        // Polling is under way before the first memory reading, so what its start allocates is not
        // put down to the flood.
        QTRY_VERIFY(ui.lblErrCounter->text().toInt() >= 3);
        const long before = ResidentKiB();
        f.sim().flood();
        const int ticksAtFlood = ui.lblCounter->text().toInt();
        // Twenty more ticks take about a second at 50 ms; the 30 seconds leave room for a slow
        // machine still working through the flood.
        QTRY_VERIFY_WITH_TIMEOUT(ui.lblCounter->text().toInt() >= ticksAtFlood + 20, 30000);
        // qWait keeps the event loop running, so the window goes on reading meanwhile.
        QTest::qWait(1000);  // the flood's tail
        // The growth allowed below is 64 MiB, for a flood of one. A smaller figure than before
        // gives a negative difference and passes.
        const long after = ResidentKiB();
        f.click(ui.cmdStopOnce);
        qInfo("resident memory %ld KiB before the flood, %ld KiB after", before, after);
#if !defined(__SANITIZE_ADDRESS__)
        // (AddressSanitizer holds freed memory back on purpose; it checks leaks itself.)
        QVERIFY(after - before < 64 * 1024);
#endif

        // The last tick's reply may still be on its way: once it has been
        // judged it cannot pass for the reply to the read below.
        QTRY_VERIFY_WITH_TIMEOUT(!f.window().MSComm1().ReplyAwaited(), 5000);
        // With the boxes emptied, the values checked below must come from the new read and not
        // from an earlier poll.
        for (QLineEdit* box : ui.txtValue)
            box->clear();
        QTRY_VERIFY(f.sim().sent().size() > 0);
        f.click(ui.comDoOnce);
        // The first register of the reply, 01 90, is 0x0190 = 400. The third, 27 10, is 10000 and
        // is shown as 1.0000.
        QTRY_COMPARE(ui.txtValue[0]->text(), QStringLiteral("400"));
        QCOMPARE(ui.txtValue[2]->text(), QStringLiteral("1.0000"));
        // The full text must match: 21 bytes, of which 0x10 = 16 are data for eight registers. Any
        // flood byte left in front of the reply would show here.
        QTRY_COMPARE(ui.txtState->toPlainText(),
                     QStringLiteral(" 01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB"));
    }
};

// Widgets need the application object that QTEST_MAIN creates. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFaults)
#include "test_faults.moc"
