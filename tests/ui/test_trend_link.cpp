// The trend fed from the real window's traffic: sound CO2 readings only, the
// alarm limit once read, kept from start-up on and shown by Ctrl+T.
#include "support/window_fixture.h"
#include "ui/trend_link.h"
#include "ui/trend_window.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

namespace {

// Reads the kept readings back through SaveData rather than the plot, so the result needs no
// redraw. A failed save gives the single row "not saved", which no expected list contains, and the
// comparison then prints it.
QStringList SavedRows(TrendWindow& w)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trend.csv"));
    if (!w.SaveData(path))
        return {QStringLiteral("not saved")};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QStringList rows = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    rows.removeFirst();  // the header
    // Drops the time, which differs with each run: "2026-12-31T10:00:00.000+00:00,400" leaves
    // "400".
    for (QString& row : rows)
        row = row.section(u',', 1).trimmed();
    return rows;
}

// The points of the plot's line of that name; -1 without one.
int PointsOf(QWidget& w, const QString& name)
{
    const auto* plot = w.findChild<QCustomPlot*>();
    for (int i = 0; plot && i < plot->graphCount(); ++i)
        if (plot->graph(i)->name() == name)
            return plot->graph(i)->dataCount();
    return -1;
}

// Redraws first, so that a limit just handed in is on the plot without waiting for the window's
// own redraw.
int AlarmPoints(TrendWindow& w)
{
    w.Redraw();
    return PointsOf(w, QStringLiteral("报警上限值"));
}

// Does not redraw, so it sees what the window has drawn by itself.
int Co2Points(QWidget& w) { return PointsOf(w, QStringLiteral("CO2")); }

}  // namespace

class TestTrendLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Reads before the window exists are kept and shown when Ctrl+T opens it.
    void readingsFromStartUpOn_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("alarm");
        // Register 0 carries CO2. A read of eight from there also brings the alarm limit, a read
        // of one stops before it, and a start at 2 passes CO2 by. The two rows of 400 come from
        // the two reads made before the window opens.
        QTest::newRow("default read") << QStringList() << "0"
                                      << "8" << QStringList{"400", "400"} << true;
        QTest::newRow("CO2 only") << QStringList() << "0"
                                  << "1" << QStringList{"400", "400"} << false;
        QTest::newRow("no CO2 register") << QStringList() << "2"
                                         << "3" << QStringList() << false;
        QTest::newRow("spoilt replies") << QStringList{"--bad-crc-every", "1"} << "0"
                                        << "8" << QStringList() << false;
    }
    void readingsFromStartUpOn()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QString, start);
        QFETCH(QString, count);
        QFETCH(QStringList, rows);
        QFETCH(bool, alarm);
        WindowFixture f(simOptions);
        TrendLink link(f.window().traffic(), f.window());
        f.ui().txtStartID->setText(start);
        f.ui().txtDataLength->setText(count);
        for (int i = 0; i < 2; ++i) {
            // Counted before the click, so a reply sent while the click is still being handled
            // also counts as new.
            const qsizetype before = f.sim().sent().size();
            f.click(f.ui().comDoOnce);
            QTRY_VERIFY(f.sim().sent().size() > before && !f.ui().txtState->toPlainText().isEmpty());
        }
        // Nothing has asked for the window yet, so the link itself must be holding both readings.
        QVERIFY(!link.Window());
        QTest::keyClick(&f.window(), Qt::Key_T, Qt::ControlModifier);
        TrendWindow* made = link.Window();
        QVERIFY(made);
        QVERIFY(made->isVisible());
        QVERIFY(!made->windowIcon().isNull());
        QCOMPARE(SavedRows(*made), rows);
        QCOMPARE(AlarmPoints(*made) > 0, alarm);

        // Once open, further readings go straight to it.
        f.click(f.ui().comDoOnce);
        // Two earlier rows and this read make three; where no sound CO2 arrives the list stays
        // empty.
        QTRY_COMPARE(SavedRows(*made).size(), rows.isEmpty() ? 0 : 3);
    }

    // Ctrl+T again brings up the same window, with what came while it was closed.
    void closedWindowComesBack()
    {
        WindowFixture f;
        TrendLink link(f.window().traffic(), f.window());
        link.Show();
        TrendWindow* window = link.Window();
        QVERIFY(window && window->isVisible());
        // Closing must hide the window and not delete it: the same pointer is used and compared
        // again below.
        window->close();
        QVERIFY(!window->isVisible());
        const qsizetype before = f.sim().sent().size();
        f.click(f.ui().comDoOnce);
        QTRY_VERIFY(f.sim().sent().size() > before && !f.ui().txtState->toPlainText().isEmpty());
        f.window().activateWindow();  // Ctrl+T is the main window's
        // Activation arrives through the event loop, and a shortcut fires only in the active
        // window, so the key has to wait for it.
        QTRY_VERIFY(f.window().isActiveWindow());
        QTest::keyClick(&f.window(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(link.Window(), window);
        QVERIFY(window->isVisible());
        // Retried, since the plot may be drawn a moment after the window appears.
        QTRY_COMPARE(Co2Points(*window), 1);
    }
};

// The moc file included next holds the meta-object code for the Q_OBJECT class defined here;
// without it the test does not link.
QTEST_MAIN(TestTrendLink)
#include "test_trend_link.moc"
