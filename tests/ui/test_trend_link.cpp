// The trend fed from the real window's traffic: sound CO2 readings only, the
// alarm limit once read, kept from start-up on and shown by Ctrl+T.
#include "support/window_fixture.h"
#include "ui/trend_link.h"
#include "ui/trend_window.h"

#include <QChart>
#include <QChartView>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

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
    for (QString& row : rows)
        row = row.section(u',', 1).trimmed();
    return rows;
}

int AlarmPoints(TrendWindow& w)
{
    w.Redraw();
    for (QAbstractSeries* series : w.findChild<QChartView*>()->chart()->series())
        if (series->name() == QStringLiteral("报警上限值"))
            return static_cast<int>(qobject_cast<QLineSeries*>(series)->count());
    return -1;
}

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
            const qsizetype before = f.sim().sent().size();
            f.click(f.ui().comDoOnce);
            QTRY_VERIFY(f.sim().sent().size() > before && !f.ui().txtState->toPlainText().isEmpty());
        }
        QVERIFY(!link.Window());
        QTest::keyClick(&f.window(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(link.Window());
        QVERIFY(link.Window()->isVisible());
        QCOMPARE(SavedRows(*link.Window()), rows);
        QCOMPARE(AlarmPoints(*link.Window()) > 0, alarm);

        // Once open, further readings go straight to it.
        f.click(f.ui().comDoOnce);
        QTRY_COMPARE(SavedRows(*link.Window()).size(), rows.isEmpty() ? 0 : 3);
    }
};

QTEST_MAIN(TestTrendLink)
#include "test_trend_link.moc"
