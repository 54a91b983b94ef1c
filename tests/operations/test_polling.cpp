// Cyclic polling on the real window against the simulated sensor. Ticks are
// real timer ticks except where a test steps the clock by calling the tick.
#include "operations/cyclic_polling.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
const QString kNotANumber = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!");
const QString kOutOfRange = QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!");
const QString kPortClosed = QStringLiteral("打开串口出错，请确定串口是否已被占用");
const QString kLengthRange = QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-8!");

int Number(QLabel* label) { return label->text().toInt(); }
}  // namespace

class TestPolling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void intervalEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<int>("interval");
        QTest::newRow("50") << QStringLiteral("50") << QString() << 50;
        QTest::newRow("60000") << QStringLiteral("60000") << QString() << 60000;
        QTest::newRow("60000.6") << QStringLiteral("60000.6") << QString() << 60001;
        QTest::newRow("50.5") << QStringLiteral("50.5") << QString() << 50;
        QTest::newRow("50.6") << QStringLiteral("50.6") << QString() << 51;
        QTest::newRow("49.9") << QStringLiteral("49.9") << kOutOfRange << 0;
        QTest::newRow("60001") << QStringLiteral("60001") << kOutOfRange << 0;
        QTest::newRow("0") << QStringLiteral("0") << kOutOfRange << 0;
        QTest::newRow("-5") << QStringLiteral("-5") << kOutOfRange << 0;
        QTest::newRow("letters") << QStringLiteral("abc") << kNotANumber << 0;
        QTest::newRow("empty") << QString() << kNotANumber << 0;
    }
    void intervalEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(int, interval);
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.lblCounter->setText(QStringLiteral("7"));
        ui.lblErrCounter->setText(QStringLiteral("9"));
        f.state().RecCount = 9;
        ui.txtTimerSet->setText(entry);
        f.click(ui.cmdOneM);
        // The counts restart before the check, accepted or not.
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("1"));
        QCOMPARE(f.state().RecCount, 1);
        QCOMPARE(ui.lblErrCounter->text(), QStringLiteral("9"));
        QCOMPARE(f.boxes().texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(f.window().Timer2().Interval(), interval);
        QCOMPARE(f.window().Timer2().Running(), message.isEmpty());
        f.click(ui.cmdStopOnce);
        QVERIFY(!f.window().Timer2().Running());
        QCOMPARE(f.window().Timer2().Interval(), interval);
    }

    void pollsAtFiftyMilliseconds()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.txtTimerSet->setText(QStringLiteral("50"));
        f.click(ui.cmdOneM);
        QVERIFY(f.window().Timer2().Running());
        QTRY_VERIFY_WITH_TIMEOUT(Number(ui.lblCounter) >= 20, 20000);
        f.click(ui.cmdStopOnce);
        // Every request had its reply: the two counts meet once the last is in.
        QTRY_COMPARE(ui.lblErrCounter->text(), ui.lblCounter->text());
        QCOMPARE(f.sim().received().size(), Number(ui.lblCounter) - 1);
        QCOMPARE(ui.txtValue[0]->text(), QStringLiteral("400"));
        QVERIFY(f.boxes().boxes.isEmpty());
    }

    void firstTickAfterOneSecond()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        f.click(ui.cmdOneM);  // "1000" from the layout
        QVERIFY(f.window().Timer2().Running());
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("1"));
        QCOMPARE(ui.lblErrCounter->text(), QStringLiteral("0"));
        QTRY_COMPARE_WITH_TIMEOUT(ui.lblCounter->text(), QStringLiteral("2"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(ui.lblErrCounter->text(), QStringLiteral("2"), 5000);
        f.click(ui.cmdStopOnce);
    }

    void refusedIntervalKeepsPolling()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.txtTimerSet->setText(QStringLiteral("100"));
        f.click(ui.cmdOneM);
        QVERIFY(f.window().Timer2().Running());
        QTRY_VERIFY(Number(ui.lblCounter) >= 3);
        ui.txtTimerSet->setText(QStringLiteral("10"));
        f.click(ui.cmdOneM);
        QCOMPARE(f.boxes().texts(), QStringList{kOutOfRange});
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("1"));
        QCOMPARE(f.window().Timer2().Interval(), 100);
        QTRY_VERIFY(Number(ui.lblCounter) >= 3);
        f.click(ui.cmdStopOnce);
    }

    // Closing the port while polling: the next tick reports it once, later
    // ticks send and count nothing, a port selection resumes.
    void closedPortSuspendsAndSelectionResumes()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.txtTimerSet->setText(QStringLiteral("50"));
        f.click(ui.cmdOneM);
        QVERIFY(f.window().Timer2().Running());
        QTRY_VERIFY(Number(ui.lblErrCounter) >= 3);
        f.click(ui.cmdCom);  // caption only: the port was opened by start-up
        QVERIFY(f.comm().PortOpen());
        f.click(ui.cmdCom);  // closes
        QVERIFY(!f.comm().PortOpen());
        QVERIFY(f.state().PortReady);
        QTRY_COMPARE(f.boxes().texts(), QStringList{kPortClosed});
        QVERIFY(!f.state().PortReady);
        QCOMPARE(f.frontImage(), QStringLiteral("imgNotConnected"));
        const QString ticks = ui.lblCounter->text();
        const qsizetype received = f.sim().received().size();
        QTest::qWait(300);
        QCOMPARE(ui.lblCounter->text(), ticks);
        QCOMPARE(f.sim().received().size(), received);
        QCOMPARE(f.boxes().boxes.size(), 1);

        ui.Combo1->setCurrentIndex(0);
        Q_EMIT ui.Combo1->activated(0);
        QVERIFY(f.comm().PortOpen());
        QTRY_VERIFY(Number(ui.lblCounter) >= ticks.toInt() + 3);
        QTRY_VERIFY(f.sim().received().size() >= received + 3);
        f.click(ui.cmdStopOnce);
        QCOMPARE(f.boxes().boxes.size(), 1);
    }

    // A refused entry found by a tick shows its message once and stops
    // polling, as 停止 would; after the entry is mended 循环 starts again.
    void refusedEntryStopsPolling_data()
    {
        QTest::addColumn<QLineEdit * Controls::*>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("station") << &Controls::txtStationID << QStringLiteral("你输入的设备地址格式有误!");
        QTest::newRow("count 9") << &Controls::txtDataLength << kLengthRange;
    }
    void refusedEntryStopsPolling()
    {
        QFETCH(QLineEdit * Controls::*, entry);
        QFETCH(QString, message);
        WindowFixture f;
        const Controls& ui = f.ui();
        QLineEdit* box = ui.*entry;
        const QString good = box->text();
        box->setText(entry == &Controls::txtDataLength ? QStringLiteral("9") : QStringLiteral("x"));
        ui.txtTimerSet->setText(QStringLiteral("50"));
        f.click(ui.cmdOneM);
        QVERIFY(f.window().Timer2().Running());
        QTRY_COMPARE(f.boxes().boxes.size(), 1);
        QCOMPARE(f.boxes().texts(), QStringList{message});
        QVERIFY(!f.window().Timer2().Running());
        const QString ticks = ui.lblCounter->text();
        QTest::qWait(300);
        QCOMPARE(f.boxes().boxes.size(), 1);
        QCOMPARE(ui.lblCounter->text(), ticks);
        QVERIFY(f.sim().received().isEmpty());

        box->setText(good);
        f.click(ui.cmdOneM);
        QVERIFY(f.window().Timer2().Running());
        QTRY_VERIFY(f.sim().received().size() >= 3);
        f.click(ui.cmdStopOnce);
        QVERIFY(!f.window().Timer2().Running());
        QCOMPARE(f.boxes().boxes.size(), 1);
    }

    // A box opened by a button spins its own event loop; ticks arriving
    // meanwhile are skipped rather than sending under it, and polling goes on
    // once it is closed.
    void noTickWhileABoxIsOpen()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        int ticksWhileOpen = -1;
        qsizetype sentWhileOpen = -1;
        f.boxes().whileOpen = [&] {
            const QString before = ui.lblCounter->text();
            const qsizetype received = f.sim().received().size();
            QTest::qWait(400);
            ticksWhileOpen = Number(ui.lblCounter) - before.toInt();
            sentWhileOpen = f.sim().received().size() - received;
        };
        ui.txtTimerSet->setText(QStringLiteral("50"));
        f.click(ui.cmdOneM);
        QVERIFY(f.window().Timer2().Running());
        QTRY_VERIFY(f.sim().received().size() >= 2);
        ui.txtValue[2]->setText(QStringLiteral("x"));
        f.click(ui.cmdSet[0]);
        QCOMPARE(f.boxes().texts(), QStringList{QStringLiteral("你输入的值有误!")});
        QCOMPARE(ticksWhileOpen, 0);
        QVERIFY(sentWhileOpen <= 1);  // a request already on its way may still arrive
        const qsizetype after = f.sim().received().size();
        QTRY_VERIFY(f.sim().received().size() >= after + 3);
        f.click(ui.cmdStopOnce);
    }

    void emptyCountIsRepaired()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.txtDataLength->clear();
        PollTick(f.context());
        QCOMPARE(ui.txtDataLength->text(), QStringLiteral("1"));
        QVERIFY(f.requestArrived());
        QCOMPARE(f.sim().received(), QList<QByteArray>{Hex("01 03 00 00 00 01 84 0A")});
        QVERIFY(f.replyShown());
        QCOMPARE(ui.txtValue[0]->text(), QStringLiteral("400"));
    }

    void tickCounterWraps()
    {
        WindowFixture f;
        const Controls& ui = f.ui();
        ui.lblCounter->setText(QStringLiteral("65535"));
        PollTick(f.context());
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("65536"));
        PollTick(f.context());
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("1"));
        // Not ready: the wrap still happens, the count does not go up.
        ui.lblCounter->setText(QStringLiteral("65536"));
        f.state().PortReady = false;
        PollTick(f.context());
        QCOMPARE(ui.lblCounter->text(), QStringLiteral("0"));
    }

    void stopWhileReplyOnItsWay()
    {
        WindowFixture f({QStringLiteral("--turnaround"), QStringLiteral("300")});
        const Controls& ui = f.ui();
        // The first tick comes after a second, the reply 300 ms after it: the
        // stop lands while the reply is on its way, long before a second tick.
        f.click(ui.cmdOneM);
        QVERIFY(f.window().Timer2().Running());
        QTRY_COMPARE_WITH_TIMEOUT(f.sim().received().size(), 1, 10000);
        f.click(ui.cmdStopOnce);
        QTRY_COMPARE(ui.txtValue[0]->text(), QStringLiteral("400"));
        QCOMPARE(ui.lblErrCounter->text(), QStringLiteral("2"));
        QCOMPARE(ui.txtState->toPlainText().size(), 63);
        QTest::qWait(300);
        QCOMPARE(f.sim().received().size(), 1);
    }

    // The adapter is pulled while polling: nothing hangs, the port reads
    // closed, the next tick reports it once; a new device and a port
    // selection bring polling back.
    void deviceVanishesAndComesBack()
    {
        auto f = std::make_unique<WindowFixture>();
        const Controls& ui = f->ui();
        ui.txtTimerSet->setText(QStringLiteral("50"));
        f->click(ui.cmdOneM);
        QVERIFY(f->window().Timer2().Running());
        QTRY_VERIFY(Number(ui.lblErrCounter) >= 3);
        f->sim().kill();
        QTRY_VERIFY(!f->comm().PortOpen());
        QTRY_COMPARE(f->boxes().texts(), QStringList{kPortClosed});
        QVERIFY(!f->state().PortReady);
        QTest::qWait(200);
        QCOMPARE(f->boxes().boxes.size(), 1);

        SimProcess again;
        QVERIFY2(again.isRunning(), qPrintable(again.errorText()));
        qputenv("CO2TOOL_COM1", again.devicePath().toLocal8Bit());
        ui.Combo1->setCurrentIndex(0);
        Q_EMIT ui.Combo1->activated(0);
        QVERIFY(f->comm().PortOpen());
        QTRY_VERIFY(again.received().size() >= 3);
        f->click(ui.cmdStopOnce);
        QCOMPARE(f->boxes().boxes.size(), 1);
    }
};

QTEST_MAIN(TestPolling)
#include "test_polling.moc"
