// The CO2 trend window on the offscreen platform: its texts, the readings in
// the plot, the alarm line, the ten-minute and whole-run views, the axes, the
// thinning of dense readings, and saving the picture and the readings.
//
// The picture test also writes the window's picture to the file named by
// CO2_TREND_PICTURE, so that docs/trend.png can be made under Xvfb:
//   CO2_TREND_PICTURE=docs/trend.png QT_QPA_PLATFORM=xcb
//     xvfb-run -s "-screen 0 1024x768x24 -dpi 96" build/tests/ui/test_trend_window picture
#include "support/full_disk.h"
#include "ui/trend_line.h"
#include "ui/trend_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <qcustomplot.h>

#include <cmath>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Fixed and in UTC, so the expected CSV text does not depend on the machine's clock or time zone.
const QDateTime kStart(QDate(2026, 12, 31), QTime(10, 0), QTimeZone::utc());
constexpr qint64 kMinute = 60 * 1000;

// Found by object name, so the window has to keep the names "plot" and "viewChoice" for these
// tests to reach its parts.
QCustomPlot* PlotOf(TrendWindow& w) { return w.findChild<QCustomPlot*>(QStringLiteral("plot")); }
QComboBox* ViewChoice(TrendWindow& w) { return w.findChild<QComboBox*>(QStringLiteral("viewChoice")); }

// Gives nullptr when no line has the name, but expects the plot itself to exist.
QCPGraph* GraphNamed(TrendWindow& w, const QString& name)
{
    QCustomPlot* plot = PlotOf(w);
    for (int i = 0; i < plot->graphCount(); ++i) {
        if (plot->graph(i)->name() == name)
            return plot->graph(i);
    }
    return nullptr;
}

QCPGraph* Co2Line(TrendWindow& w) { return GraphNamed(w, QStringLiteral("CO2")); }
QCPGraph* AlarmLine(TrendWindow& w) { return GraphNamed(w, QStringLiteral("报警上限值")); }

// The time axis counts seconds; the tests speak milliseconds since the epoch.
qint64 MsecsOf(double key) { return qRound64(key * 1000); }

// A line's points as (milliseconds since the epoch, ppm).
QList<QPointF> PointsOf(QCPGraph* graph)
{
    QList<QPointF> points;
    for (const QCPGraphData& d : *graph->data())
        points.append(QPointF(double(MsecsOf(d.key)), d.value));
    return points;
}

// The axis holds seconds as doubles. Rounding to whole milliseconds lets the tests compare its
// ends and spans exactly.
qint64 TimeMin(TrendWindow& w) { return MsecsOf(PlotOf(w)->xAxis->range().lower); }
qint64 TimeMax(TrendWindow& w) { return MsecsOf(PlotOf(w)->xAxis->range().upper); }
double ValueMin(TrendWindow& w) { return PlotOf(w)->yAxis->range().lower; }
double ValueMax(TrendWindow& w) { return PlotOf(w)->yAxis->range().upper; }

// Waits until the window is really on screen, because the tests that count points per pixel column
// need the plot laid out at its true width. Gives false if the wait times out.
bool ShowAndWait(TrendWindow& w)
{
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}

// Both ends count as shown. The "10 min" row of views relies on this, as its older reading lies
// exactly on the left edge.
bool TimeShown(TrendWindow& w, qint64 msecs) { return TimeMin(w) <= msecs && msecs <= TimeMax(w); }

QStringList LegendNames(TrendWindow& w)
{
    QStringList names;
    QCPLegend* legend = PlotOf(w)->legend;
    for (int i = 0; i < legend->itemCount(); ++i) {
        // A legend can hold items that belong to no line; the cast gives null for those and they
        // are passed over.
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i)))
            names << item->plottable()->name();
    }
    return names;
}

// An entry in a hidden legend does not count as shown.
bool LegendShows(TrendWindow& w, QCPGraph* graph)
{
    return PlotOf(w)->legend->visible() && PlotOf(w)->legend->hasItemWithPlottable(graph);
}

// Readings one second apart from kStart, with the given values.
void AddEverySecond(TrendWindow& w, const QList<int>& values)
{
    for (int i = 0; i < values.size(); ++i)
        w.AddReading(kStart.addSecs(i), values[i]);
}

// Ranges instead of exact colours, since the edges of a drawn line blend with the background. Pure
// red mixed with a quarter of white is (255, 64, 64) and passes; mixed half and half it is (255,
// 128, 128) and does not.
bool IsRed(QColor c) { return c.red() > 180 && c.green() < 110 && c.blue() < 110; }
bool IsLineBlue(QColor c) { return c.red() < 90 && c.green() < 150 && c.blue() > 150; }

}  // namespace

// Each test builds what it needs, so none depends on another having run. Where a test wants the
// plot up to date at once it calls Redraw; where it leaves that call out, the window's own
// updating is what is being tested.
class TestTrendWindow : public QObject {
    Q_OBJECT

private slots:
    void window();
    void readingsInSeries_data();
    void readingsInSeries();
    void readingWithoutTimeLeftOut();
    void redrawsOnItsOwn();
    void readingsWhileHidden();
    void alarmLine_data();
    void alarmLine();
    void views_data();
    void views();
    void valueAxisFitsShownReadings();
    void denseReadingsKeepPeaks();
    void lineFollowsResize();
    void linePoints_data();
    void linePoints();
    void saveImage();
    void saveData_data();
    void saveData();
    void saveToMissingFolder();
    void saveOntoAFullDisk();
    void saveOntoAFullDevice();
    void picture();
};

void TestTrendWindow::window()
{
    QWidget mainWindow;
    // Owned by mainWindow, which deletes it when the test ends.
    auto* w = new TrendWindow(&mainWindow);
    QVERIFY(ShowAndWait(*w));
    // A widget with a parent is normally drawn inside it. This one must be a window of its own,
    // and showing it must not bring up the parent.
    QVERIFY(w->isWindow());
    QCOMPARE(w->windowTitle(), QStringLiteral("CO2趋势"));
    QVERIFY(!mainWindow.isVisible());

    QVERIFY(Co2Line(*w) && AlarmLine(*w));
    QCOMPARE(PlotOf(*w)->xAxis->label(), QStringLiteral("时间"));
    QCOMPARE(PlotOf(*w)->yAxis->label(), QStringLiteral("CO2浓度 (ppm)"));
    // The alarm limit joins the legend once it has been read (alarmLine).
    QCOMPARE(LegendNames(*w), QStringList{"CO2"});
    QVERIFY(PlotOf(*w)->legend->visible());

    QComboBox* choice = ViewChoice(*w);
    QVERIFY(choice);
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->itemText(0), QStringLiteral("最近10分钟"));
    QCOMPARE(choice->itemText(1), QStringLiteral("全部"));
    QCOMPARE(choice->currentIndex(), 0);
    QStringList buttons;
    for (QPushButton* button : w->findChildren<QPushButton*>())
        buttons << button->text();
    QCOMPARE(buttons, (QStringList{"保存图片", "保存数据"}));
    QVERIFY(PlotOf(*w)->isVisible());
    QVERIFY(PlotOf(*w)->width() > 400 && PlotOf(*w)->height() > 250);
}

void TestTrendWindow::readingsInSeries_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("apartMs");
    QTest::newRow("one reading") << QList<int>{412} << 1000;
    QTest::newRow("three readings") << QList<int>{400, 415, 398} << 1000;
    // Repeated values stay separate points; a steady reading is not collapsed into one.
    QTest::newRow("equal values") << QList<int>{400, 400, 400, 400} << 2000;
    // Four readings a minute apart span three minutes, so they all fit the ten-minute view, with 0
    // and 5000 drawn like other values.
    QTest::newRow("a minute apart") << QList<int>{380, 1210, 5000, 0} << int(kMinute);
}

void TestTrendWindow::readingsInSeries()
{
    QFETCH(QList<int>, values);
    QFETCH(int, apartMs);
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    for (int i = 0; i < values.size(); ++i)
        w.AddReading(kStart.addMSecs(qint64(i) * apartMs), values[i]);
    w.Redraw();

    const QList<QPointF> points = PointsOf(Co2Line(w));
    // Thinning must not touch so few readings. A pixel column keeps up to two, and for three
    // readings one second apart to share a column the ten-minute view would have to be under 300
    // columns wide, at more than two seconds each.
    QCOMPARE(points.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        // The time has been through seconds in a double and back, and must still match to the
        // millisecond.
        QCOMPARE(points[i].x(), double(kStart.toMSecsSinceEpoch() + qint64(i) * apartMs));
        QCOMPARE(points[i].y(), double(values[i]));
        QVERIFY(TimeShown(w, qint64(points[i].x())));
    }
}

void TestTrendWindow::readingWithoutTimeLeftOut()
{
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    // An invalid time has no place on the axis, so the reading is dropped on arrival and is
    // missing from both the plot and the saved file.
    w.AddReading(QDateTime(), 999);
    w.AddReading(kStart, 400);
    w.Redraw();
    QCOMPARE(PointsOf(Co2Line(w)), (QList<QPointF>{{double(kStart.toMSecsSinceEpoch()), 400}}));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trend.csv"));
    QVERIFY(w.SaveData(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("time,co2_ppm\n2026-12-31T10:00:00.000+00:00,400\n"));
}

// Readings are drawn a moment later, together, not one by one.
void TestTrendWindow::redrawsOnItsOwn()
{
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    AddEverySecond(w, {400, 401, 402});
    // Still empty straight after the readings came in: adding one must not draw, or a burst of
    // readings would cost a redraw each.
    QCOMPARE(Co2Line(w)->dataCount(), 0);
    // Three intervals leave room for a slow machine while still failing if no redraw is ever
    // scheduled.
    QTRY_COMPARE_WITH_TIMEOUT(Co2Line(w)->dataCount(), 3, 3 * TrendWindow::kRedrawIntervalMs);
    // A second round shows that a redraw is scheduled again after the first one has run.
    w.AddReading(kStart.addSecs(3), 403);
    QCOMPARE(Co2Line(w)->dataCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(Co2Line(w)->dataCount(), 4, 3 * TrendWindow::kRedrawIntervalMs);
}

void TestTrendWindow::readingsWhileHidden()
{
    TrendWindow w;
    AddEverySecond(w, {400, 420});
    w.SetAlarmLimit(1000);
    QVERIFY(ShowAndWait(w));
    // Neither Redraw nor a retry comes before this: a window that collected its data while hidden
    // must be up to date as soon as it is exposed.
    QCOMPARE(Co2Line(w)->dataCount(), 2);
    QVERIFY(AlarmLine(w)->visible());
}

void TestTrendWindow::alarmLine_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("changed");
    // The readings run from 395 to 420. A limit of 1000 or 300 therefore makes the value axis
    // stretch up or down, while 410 already lies within it.
    QTest::newRow("above the readings") << 1000 << 1500;
    QTest::newRow("below the readings") << 300 << 150;
    QTest::newRow("among the readings") << 410 << 405;
}

void TestTrendWindow::alarmLine()
{
    QFETCH(int, limit);
    QFETCH(int, changed);
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    AddEverySecond(w, {400, 420, 395});
    w.Redraw();
    QCPGraph* line = AlarmLine(w);
    // The line exists from the start but is hidden, empty and out of the legend until a limit is
    // known. The same graph is used later, so this pointer stays good for the whole test.
    QVERIFY(!line->visible());
    QCOMPARE(line->dataCount(), 0);
    QVERIFY(!LegendShows(w, line));

    // The second pass changes a limit already shown. The new one replaces the old, so the line
    // still has two points and not four.
    for (const int ppm : {limit, changed}) {
        w.SetAlarmLimit(ppm);
        w.Redraw();
        QVERIFY(line->visible());
        QVERIFY(LegendShows(w, line));
        QCOMPARE(LegendNames(w), (QStringList{"CO2", "报警上限值"}));
        const QList<QPointF> points = PointsOf(line);
        QCOMPARE(points.size(), 2);
        QCOMPARE(points[0].y(), double(ppm));
        QCOMPARE(points[1].y(), double(ppm));
        // Across the whole time axis.
        QCOMPARE(qint64(points[0].x()), TimeMin(w));
        QCOMPARE(qint64(points[1].x()), TimeMax(w));
        // Strictly inside the axis, so the line never lies on the plot's edge.
        QVERIFY(ValueMin(w) < ppm && ppm < ValueMax(w));
    }
}

void TestTrendWindow::views_data()
{
    QTest::addColumn<qint64>("ageMs");  // of the older reading, before the newest
    QTest::addColumn<bool>("inRecent");
    QTest::newRow("30 s") << qint64(30 * 1000) << true;
    QTest::newRow("9 min 59 s") << 10 * kMinute - 1000 << true;
    // The view reaches back ten minutes from the newest reading with its left edge included, so a
    // reading exactly that old is shown and one a second older is not.
    QTest::newRow("10 min") << 10 * kMinute << true;
    QTest::newRow("10 min 1 s") << 10 * kMinute + 1000 << false;
    QTest::newRow("61 min") << 61 * kMinute << false;
    QTest::newRow("3 days") << 3 * 24 * 60 * kMinute << false;
}

void TestTrendWindow::views()
{
    QFETCH(qint64, ageMs);
    QFETCH(bool, inRecent);
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    const qint64 newest = kStart.toMSecsSinceEpoch() + ageMs;
    w.AddReading(kStart, 400);
    w.AddReading(QDateTime::fromMSecsSinceEpoch(newest, QTimeZone::utc()), 410);
    w.Redraw();

    QComboBox* choice = ViewChoice(w);
    // Goes to the whole run and back, with no Redraw after a change: choosing a view must move the
    // axis by itself, and in both directions.
    for (const int index : {0, 1, 0}) {
        choice->setCurrentIndex(index);
        const bool recent = index == 0;
        QCOMPARE(TimeShown(w, kStart.toMSecsSinceEpoch()), recent ? inRecent : true);
        QVERIFY(TimeShown(w, newest));
        // The recent view always spans 600,000 ms, even when the readings cover 30 s. The whole
        // run spans the readings but no less than a minute: 30 s gives 60,000 ms, 61 min gives
        // 3,660,000 ms.
        const qint64 span = TimeMax(w) - TimeMin(w);
        if (recent)
            QCOMPARE(span, 10 * kMinute);
        else
            QCOMPARE(span, std::max(ageMs, kMinute));
    }
}

// The value axis fits what the time axis shows: an old peak counts only in the whole run.
void TestTrendWindow::valueAxisFitsShownReadings()
{
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    w.AddReading(kStart, 5000);
    // The later readings run from 20:00 to 21:39 after the peak, so the recent view begins at
    // 11:39 and leaves the peak out.
    const QDateTime recentStart = kStart.addSecs(20 * 60);
    for (int i = 0; i < 100; ++i)
        w.AddReading(recentStart.addSecs(i), 400 + i % 31);
    w.Redraw();
    // The values cycle from 400 to 430, and the axis must leave at least 10 ppm free on either
    // side: 440 or more at the top, 390 or less at the bottom.
    QVERIFY(ValueMax(w) >= 430 + 10);
    QVERIFY(ValueMax(w) < 5000);
    QVERIFY(ValueMin(w) <= 400 - 10);

    ViewChoice(w)->setCurrentIndex(1);
    QVERIFY(ValueMax(w) >= 5000 + 10);
    QVERIFY(ValueMin(w) <= 400 - 10);
}

// 20 minutes at 50 ms: the line holds at most two points a pixel column of
// the plot (the columns at both ends may be partly outside, and one point lies
// before it), in time order, with the highest and the lowest reading.
void TestTrendWindow::denseReadingsKeepPeaks()
{
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    // 24,000 readings, of which the ten-minute view shows about the last 12,000. The peak at
    // 20,000 and the dip at 22,000 both fall within it, and the other values stay between 400 and
    // 439.
    const int count = 20 * 60 * 20;
    const int peakAt = count - 4000;
    const int dipAt = count - 2000;
    for (int i = 0; i < count; ++i) {
        const int ppm = i == peakAt ? 900 : i == dipAt ? 200 : 400 + i % 40;
        w.AddReading(kStart.addMSecs(qint64(i) * 50), ppm);
    }
    w.Redraw();

    const QList<QPointF> points = PointsOf(Co2Line(w));
    const double plotWidth = PlotOf(w)->axisRect()->width();
    // For a plot 500 pixels wide the line may hold up to 2 * 501 + 1 = 1003 points. The lower
    // bound catches thinning that goes too far, such as one point a column.
    QVERIFY2(points.size() > plotWidth && points.size() <= 2 * (std::ceil(plotWidth) + 1) + 1,
             qPrintable(QStringLiteral("%1 points for %2 pixels").arg(points.size()).arg(plotWidth)));
    // The highest and lowest of a column must go in by time and not by value, or the line would
    // run backwards.
    for (int i = 1; i < points.size(); ++i)
        QVERIFY(points[i - 1].x() <= points[i].x());
    const auto at = [](int i) { return double(kStart.toMSecsSinceEpoch() + qint64(i) * 50); };
    // The extremes keep their own time and value; they are neither averaged nor moved to the
    // middle of the column.
    QVERIFY(points.contains(QPointF(at(peakAt), 900)));
    QVERIFY(points.contains(QPointF(at(dipAt), 200)));
    // The newest reading is 400 + 23999 % 40 = 439, the top of its two-second cycle. It is thus
    // the highest in its column as long as a column covers less than that, and thinning keeps it.
    QCOMPARE(points.last().x(), at(count - 1));
    QVERIFY(points.first().x() < TimeMin(w));  // the line reaches the left edge
}

// A narrower window groups the line for its new width at once, with the
// plot's own layout, not at the next redraw.
void TestTrendWindow::lineFollowsResize()
{
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    // 12,000 readings fill the ten-minute view so densely that the number of points follows the
    // plot's width and not the number of readings.
    for (int i = 0; i < 10 * 60 * 20; ++i)
        w.AddReading(kStart.addMSecs(qint64(i) * 50), 400 + i % 40);
    w.Redraw();
    const int wide = PlotOf(w)->axisRect()->width();
    QVERIFY(Co2Line(w)->dataCount() > wide);

    w.resize(560, w.height());
    // The new size takes effect through the event loop, hence the retry. The 200 pixels make sure
    // the width has changed enough to tell the old grouping from the new.
    QTRY_VERIFY(PlotOf(w)->axisRect()->width() < wide - 200);
    const int narrow = PlotOf(w)->axisRect()->width();
    // Read right after the layout has changed, without Redraw. At 450 pixels the limit is 2 * 451
    // + 1 = 903 points, which a line still grouped for the wider plot would exceed.
    const int points = Co2Line(w)->dataCount();
    QVERIFY2(points > narrow && points <= 2 * (narrow + 1) + 1,
             qPrintable(QStringLiteral("%1 points for %2 pixels").arg(points).arg(narrow)));
}

// The thinning itself, on readings as (time, ppm) points and one-second columns.
void TestTrendWindow::linePoints_data()
{
    QTest::addColumn<QList<QPointF>>("readings");
    QTest::addColumn<QList<QPointF>>("line");
    // A multiple of 1000, so t opens a one-second column and t - 100 belongs to the column before.
    const double t = 1'800'000'000'000;  // a whole second
    const QList<QPointF> spread{{t, 400}, {t + 1000, 410}, {t + 2000, 405}};
    QTest::newRow("none") << QList<QPointF>{} << QList<QPointF>{};
    QTest::newRow("one a column") << spread << spread;
    const QList<QPointF> pair{{t, 400}, {t + 500, 410}};
    QTest::newRow("two in a column") << pair << pair;
    // Of four readings in one column the lowest, 380, and the highest, 420, remain; the first and
    // the last are dropped because they are neither. The next row has the two extremes the other
    // way round and keeps them in time order.
    QTest::newRow("lowest first") << QList<QPointF>{{t, 400}, {t + 300, 380}, {t + 600, 420}, {t + 900, 410}}
                                  << QList<QPointF>{{t + 300, 380}, {t + 600, 420}};
    QTest::newRow("highest first") << QList<QPointF>{{t, 400}, {t + 300, 450}, {t + 600, 390}}
                                   << QList<QPointF>{{t + 300, 450}, {t + 600, 390}};
    // With no highest or lowest to choose, the first and the last reading remain, so a level
    // stretch keeps its length.
    QTest::newRow("flat column") << QList<QPointF>{{t, 400}, {t + 300, 400}, {t + 600, 400}}
                                 << QList<QPointF>{{t, 400}, {t + 600, 400}};
    // Columns start at whole seconds, not at the first reading.
    QTest::newRow("columns from the epoch") << QList<QPointF>{{t - 100, 400}, {t + 100, 410}, {t + 200, 420}}
                                            << QList<QPointF>{{t - 100, 400}, {t + 100, 410}, {t + 200, 420}};
    // Each column finds its extremes afresh: 300 and 500 in the first do not affect 600 and 200 in
    // the second.
    QTest::newRow("columns one after another")
        << QList<QPointF>{{t, 400}, {t + 100, 300}, {t + 200, 500}, {t + 1000, 400}, {t + 1100, 600}, {t + 1200, 200}}
        << QList<QPointF>{{t + 100, 300}, {t + 200, 500}, {t + 1100, 600}, {t + 1200, 200}};
}

void TestTrendWindow::linePoints()
{
    QFETCH(QList<QPointF>, readings);
    QFETCH(QList<QPointF>, line);
    // Calls the thinning directly, without a window, over the whole range and with columns of 1000
    // ms. The field set to 0 plays no part in the expected points.
    std::vector<TrendReading> kept;
    for (const QPointF& r : readings)
        kept.push_back({qint64(r.x()), 0, int(r.y())});
    QCOMPARE(LinePoints(kept, 0, kept.size(), 1000), line);
}

void TestTrendWindow::saveImage()
{
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    // No Redraw follows. SaveImage has to draw the waiting readings itself, which the count of
    // points at the end confirms.
    AddEverySecond(w, {400, 430, 410});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trend.png"));
    QVERIFY(w.SaveImage(path));
    QImage image;
    QVERIFY(image.load(path, "PNG"));
    // The picture is in device pixels: a plot of 600 x 400 on a screen with a ratio of 2 gives
    // 1200 x 800.
    QCOMPARE(image.size(), PlotOf(w)->size() * PlotOf(w)->devicePixelRatio());
    QCOMPARE(Co2Line(w)->dataCount(), 3);  // the picture shows every reading handed in
}

void TestTrendWindow::saveData_data()
{
    QTest::addColumn<QList<QDateTime>>("times");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QByteArray>("csv");
    const QByteArray header = "time,co2_ppm\n";
    const QDate day(2026, 12, 31);
    QTest::newRow("no readings") << QList<QDateTime>{} << QList<int>{} << header;
    QTest::newRow("UTC") << QList<QDateTime>{QDateTime(day, QTime(10, 15, 2, 123), QTimeZone::utc())} << QList<int>{412}
                         << header + "2026-12-31T10:15:02.123+00:00,412\n";
    // The time is written as the clock showed it, with its own offset, and is not converted: 18:15
    // at +08:00 is the same moment as 10:15 in the UTC row.
    QTest::newRow("UTC+8") << QList<QDateTime>{QDateTime(day, QTime(18, 15, 2, 123), QTimeZone(8 * 3600))}
                           << QList<int>{412} << header + "2026-12-31T18:15:02.123+08:00,412\n";
    // An offset of -12,600 seconds has to come out as -03:30, with the sign applied to hours and
    // minutes together.
    QTest::newRow("UTC-03:30") << QList<QDateTime>{QDateTime(day, QTime(6, 45, 2, 123), QTimeZone(-(3 * 3600 + 1800)))}
                               << QList<int>{5000} << header + "2026-12-31T06:45:02.123-03:30,5000\n";
    const QDateTime earlyInTheDay(QDate(2027, 1, 5), QTime(0, 0, 0, 7), QTimeZone::utc());
    QTest::newRow("leading zeros") << QList<QDateTime>{earlyInTheDay} << QList<int>{0}
                                   << header + "2027-01-05T00:00:00.007+00:00,0\n";
    // Readings 50 ms apart are both saved: the file holds the readings themselves and not the
    // thinned line.
    QTest::newRow("in the order handed in")
        << QList<QDateTime>{kStart, kStart.addMSecs(50), kStart.addSecs(3600)} << QList<int>{400, 1200, 399}
        << header
               + "2026-12-31T10:00:00.000+00:00,400\n2026-12-31T10:00:00.050+00:00,1200\n"
                 "2026-12-31T11:00:00.000+00:00,399\n";
}

void TestTrendWindow::saveData()
{
    QFETCH(QList<QDateTime>, times);
    QFETCH(QList<int>, values);
    QFETCH(QByteArray, csv);
    // Never shown, so saving must work from the kept readings alone, without a plot having been
    // drawn.
    TrendWindow w;
    for (int i = 0; i < times.size(); ++i)
        w.AddReading(times[i], values[i]);
    w.SetAlarmLimit(1000);  // not part of the data
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trend.csv"));
    QVERIFY(w.SaveData(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared as bytes, so the line ends and the absence of anything before the header are
    // checked too.
    QCOMPARE(file.readAll(), csv);
}

void TestTrendWindow::saveToMissingFolder()
{
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    AddEverySecond(w, {400});
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing/trend"));
    QString reason;
    QVERIFY(!w.SaveImage(missing + ".png", &reason));
    QVERIFY2(reason.contains(QStringLiteral("No such file or directory")), qPrintable(reason));
    // Cleared between the saves, so the second check cannot pass on the text left by the first.
    reason.clear();
    QVERIFY(!w.SaveData(missing + ".csv", &reason));
    QVERIFY2(reason.contains(QStringLiteral("No such file or directory")), qPrintable(reason));
    // A failed save must not create the folder or leave a file under the chosen name.
    QVERIFY(!QFile::exists(missing + ".png") && !QFile::exists(missing + ".csv"));
    // Both texts go in with one call to arg, so a percent sign in the path or the reason is not
    // taken for a place marker.
    QCOMPARE(SaveFailureText(missing + ".csv", reason), QStringLiteral("无法写入文件：%1.csv\n%2").arg(missing, reason));
}

// A device chosen as the file (here a node like /dev/full, made in a folder
// of the test's own) is written into and stays a device: never replaced by a
// file of its name.
void TestTrendWindow::saveOntoAFullDevice()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("full"));
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        QSKIP("cannot make a device node here (needs root)");
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    AddEverySecond(w, {400});
    QString reason;
    QVERIFY(!w.SaveData(path, &reason));
    QCOMPARE(reason, QStringLiteral("No space left on device"));
    reason.clear();
    QVERIFY(!w.SaveImage(path, &reason));
    QCOMPARE(reason, QStringLiteral("No space left on device"));
    struct stat info {};
    // Looked at after both saves, since either could have put an ordinary file in the node's
    // place.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISCHR(info.st_mode));
    // Hidden entries are listed so that a leftover temporary file would show, and System is needed
    // for the device node itself to appear.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("full")});
}

// A full file system: both saves fail with the system's reason and leave
// nothing behind, neither an empty file nor a temporary one; a file saved
// there before stays as it was.
void TestTrendWindow::saveOntoAFullDisk()
{
    FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.errorText()));
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    // A row such as "2026-12-31T10:00:00.000+00:00,400" takes 34 bytes with its line end, so 500
    // rows and the header make 17,013 bytes, well over a page of 4096.
    for (int i = 0; i < 500; ++i)  // more readings than a page holds
        w.AddReading(kStart.addSecs(i), 400 + i % 50);
    const QString before = disk.filePath(QStringLiteral("before.csv"));
    // Saved while there is still room; this is the file that the failed saves below must leave
    // alone.
    QVERIFY(w.SaveData(before));
    const QByteArray saved = [&before] {
        QFile file(before);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(disk.Fill());
    QString reason;
    QVERIFY(!w.SaveData(disk.filePath(QStringLiteral("trend.csv")), &reason));
    QCOMPARE(reason, QStringLiteral("No space left on device"));
    reason.clear();
    QVERIFY(!w.SaveImage(disk.filePath(QStringLiteral("trend.png")), &reason));
    QCOMPARE(reason, QStringLiteral("No space left on device"));
    // Saving over an existing file must fail without first emptying it, which the comparison at
    // the end confirms.
    QVERIFY(!w.SaveData(before, &reason));
    // Smaller than a write buffer: the failure comes only when it is flushed.
    TrendWindow small;
    // The header and one row come to 47 bytes, so writing them can seem to succeed until the
    // buffer goes to the disk. SaveData has to notice the failure at that point as well.
    small.AddReading(kStart, 400);
    reason.clear();
    QVERIFY(!small.SaveData(disk.filePath(QStringLiteral("small.csv")), &reason));
    QCOMPARE(reason, QStringLiteral("No space left on device"));
    // The earlier file is the single name left, so no failed save has left a partial or temporary
    // file.
    QCOMPARE(disk.Names(), QStringList{QStringLiteral("before.csv")});
    QFile file(before);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved);
}

// About a hundred drifting readings over ten minutes and the alarm limit: the
// dashed red line lies on the limit's row, the blue CO2 line is drawn.
void TestTrendWindow::picture()
{
    TrendWindow w;
    QVERIFY(ShowAndWait(w));
    const int limit = 480;
    // Readings six seconds apart end at 594 s, just within the ten-minute view.
    for (int i = 0; i < 100; ++i) {
        // A slow swing of 45 ppm on a gentle rise carries the line across the limit: near i = 55
        // it reaches about 420 + 27.5 + 45 = 492.5 before the small ripple is added.
        const double drift = 420 + 0.5 * i + 45 * std::sin(i / 7.0) + 12 * std::sin(i * 1.7);
        w.AddReading(kStart.addSecs(6 * i), int(std::lround(drift)));
    }
    w.SetAlarmLimit(limit);
    w.Redraw();
    // Lets pending layout and paint events run before the plot's geometry is read.
    QCoreApplication::processEvents();

    QCustomPlot* plot = PlotOf(w);
    const QRect area = plot->axisRect()->rect();
    const int row = qRound(plot->yAxis->coordToPixel(limit));
    const QImage image = plot->grab().toImage();
    int red = 0;
    int blue = 0;
    // The columns at both edges are skipped to keep clear of the frame around the plot.
    for (int x = area.left() + 2; x < area.right() - 2; ++x) {
        bool redHere = false;
        // Two rows either way allow for rounding and the width of the pen. A column counts once,
        // however many of its five pixels are red.
        for (int y = row - 2; y <= row + 2; ++y)
            redHere = redHere || IsRed(image.pixelColor(x, y));
        red += redHere ? 1 : 0;
        for (int y = area.top(); y < area.bottom(); ++y)
            blue += IsLineBlue(image.pixelColor(x, y)) ? 1 : 0;
    }
    const int width = area.width() - 4;
    // A dashed line leaves gaps, and the CO2 line may cover it in places, so red on a third of the
    // columns is enough.
    QVERIFY2(red > width / 3, qPrintable(QStringLiteral("red on %1 of %2 columns").arg(red).arg(width)));
    // Blue is counted in pixels over the full height, because the CO2 line has no fixed row; the
    // test asks for more than one a column on average.
    QVERIFY2(blue > width, qPrintable(QStringLiteral("%1 blue pixels").arg(blue)));

    // Empty when the variable is not set, and an ordinary test run then writes no picture. The
    // saved one shows the whole window with its buttons, while the checks above look at the plot
    // alone.
    const QString out = qEnvironmentVariable("CO2_TREND_PICTURE");
    if (!out.isEmpty())
        QVERIFY(w.grab().save(out, "PNG"));
}

QTEST_MAIN(TestTrendWindow)
#include "test_trend_window.moc"
