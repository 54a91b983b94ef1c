// Closing the main window ends the program, even with the trend window open:
// polling stops, the last request's record row is written, the port closes.
#include "operations/traffic_record.h"
#include "../operations/record_csv.h"
#include "support/window_fixture.h"
#include "ui/trend_link.h"
#include "ui/trend_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestClosing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closingTheMainWindowEndsTheProgram()
    {
        WindowFixture f({QStringLiteral("--turnaround"), QStringLiteral("20")});
        WindowRecord rec(f);
        QVERIFY2(rec.record, qPrintable(rec.error));
        TrendLink trend(f.window().traffic(), f.window());
        trend.Show();
        QVERIFY(trend.Window() && trend.Window()->isVisible());

        f.ui().txtTimerSet->setText(QStringLiteral("50"));
        f.click(f.ui().cmdOneM);
        constexpr int kNotEnded = 99;
        // Closed while polling, just after the fifth request: its reply, 20 ms
        // late, is still on its way.
        int sent = 0;
        connect(&f.window().traffic(), &Traffic::RequestSent, &f.window(), [&] {
            if (++sent == 5)
                QTimer::singleShot(0, &f.window(), [&] { f.window().close(); });
        });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(kNotEnded); });
        QCOMPARE(QApplication::exec(), 0);

        QVERIFY(!f.window().Timer2().Running());
        QVERIFY(!f.comm().PortOpen());
        QVERIFY(!trend.Window()->isVisible());
        QCOMPARE(sent, 5);
        // Every request written has its row by now, before the record is closed.
        QCOMPARE(ReadRecordCsv(rec.path).rows.size() - 1, sent);
        // The sim takes in the five, and nothing after them.
        QTRY_COMPARE(f.sim().received().size(), 5);
        QTest::qWait(200);
        QCOMPARE(f.sim().received().size(), 5);
    }
};

QTEST_MAIN(TestClosing)
#include "test_closing.moc"
