#include "ui/trend_window.h"

#include "ui/trend_csv.h"
#include "ui/trend_line.h"

#include <QBuffer>
#include <QComboBox>
#include <QFont>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <qcustomplot.h>

namespace {

constexpr int kDefaultColumns = 700;  // while the plot has no width yet (never shown)

// The time axis counts seconds since the epoch, as its date-time labels take them.
double KeyOf(qint64 msecs) { return static_cast<double>(msecs) / 1000; }

QCPGraph* NewGraph(QCustomPlot& plot, const QString& name, const QPen& pen)
{
    QCPGraph* graph = plot.addGraph();
    graph->setName(name);
    graph->setPen(pen);
    return graph;
}

// The axes with their Chinese titles, the legend under the plot, and the
// fast way of drawing.
void StylePlot(QCustomPlot& plot, const QSharedPointer<QCPAxisTickerFixed>& valueTicks)
{
    auto timeTicks = QSharedPointer<QCPAxisTickerDateTime>::create();
    timeTicks->setDateTimeFormat(QStringLiteral("HH:mm:ss"));  // local time
    timeTicks->setTickCount(4);  // ten minutes in steps of 2.5: labels apart in the narrowest window
    plot.xAxis->setTicker(timeTicks);
    plot.xAxis->setLabel(QStringLiteral("时间"));
    // Ticks every step of FitValues, from zero, so that the labels stay put while readings drift.
    valueTicks->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    plot.yAxis->setTicker(valueTicks);
    plot.yAxis->setNumberFormat(QStringLiteral("f"));
    plot.yAxis->setNumberPrecision(0);
    plot.yAxis->setLabel(QStringLiteral("CO2浓度 (ppm)"));
    QFont bold = plot.xAxis->labelFont();
    bold.setBold(true);
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
        axis->setLabelFont(bold);
        axis->grid()->setPen(QPen(QColor(225, 225, 225), 0));
    }

    // The legend in a row of its own under the plot, never over the lines,
    // in the middle: the columns beside it take the rest of the width.
    plot.legend->setVisible(true);
    plot.legend->setBorderPen(Qt::NoPen);
    plot.legend->setFillOrder(QCPLegend::foColumnsFirst);
    auto* legendRow = new QCPLayoutGrid;
    plot.plotLayout()->addElement(1, 0, legendRow);
    plot.plotLayout()->setRowStretchFactor(1, 0.001);
    legendRow->addElement(0, 0, new QCPLayoutElement(&plot));
    legendRow->addElement(0, 1, plot.legend);
    legendRow->addElement(0, 2, new QCPLayoutElement(&plot));
    legendRow->setColumnStretchFactors({1, 0.001, 1});

    // Unsmoothed, drawn as one polyline: the fast way to paint a one-pixel
    // line of a thousand points, and it looks as crisp.
    plot.setNotAntialiasedElements(QCP::aePlottables);
    plot.setPlottingHint(QCP::phFastPolylines);
}

}  // namespace

TrendWindow::TrendWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), plot_(new QCustomPlot(this)),
      co2_(NewGraph(*plot_, QStringLiteral("CO2"), QPen(QColor(0, 90, 200), 1))),
      alarm_(NewGraph(*plot_, QStringLiteral("报警上限值"), QPen(QColor(220, 0, 0), 2, Qt::DashLine))),
      valueTicks_(new QCPAxisTickerFixed), lastFolder_(QDir::homePath())
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(QStringLiteral("CO2趋势"));
    resize(820, 520);
    setMinimumSize(480, 320);

    plot_->setObjectName(QStringLiteral("plot"));
    StylePlot(*plot_, valueTicks_);
    alarm_->setVisible(false);  // until the limit has been read
    alarm_->removeFromLegend();

    viewChoice_ = new QComboBox(this);
    viewChoice_->setObjectName(QStringLiteral("viewChoice"));
    viewChoice_->addItems({QStringLiteral("最近10分钟"), QStringLiteral("全部")});
    auto* viewLabel = new QLabel(QStringLiteral("显示范围"), this);
    viewLabel->setBuddy(viewChoice_);
    auto* saveImage = new QPushButton(QStringLiteral("保存图片"), this);
    saveImage->setObjectName(QStringLiteral("cmdSaveImage"));
    auto* saveData = new QPushButton(QStringLiteral("保存数据"), this);
    saveData->setObjectName(QStringLiteral("cmdSaveData"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(viewLabel);
    controls->addWidget(viewChoice_);
    controls->addStretch();
    controls->addWidget(saveImage);
    controls->addWidget(saveData);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetNoConstraint);  // the minimum size above holds the controls
    layout->addLayout(controls);
    layout->addWidget(plot_, 1);

    connect(viewChoice_, &QComboBox::currentIndexChanged, this, [this](int index) {
        view_ = index == 1 ? TrendView::Whole : TrendView::Recent;
        Redraw();
    });
    connect(saveImage, &QPushButton::clicked, this, &TrendWindow::ChooseAndSaveImage);
    connect(saveData, &QPushButton::clicked, this, &TrendWindow::ChooseAndSaveData);

    redrawTimer_.setSingleShot(true);
    redrawTimer_.setInterval(kRedrawIntervalMs);
    connect(&redrawTimer_, &QTimer::timeout, this, &TrendWindow::Redraw);
    // Every replot lays the plot out before it draws: the line is grouped
    // then, for the width it is drawn in (the value axis' labels take their
    // width, a resize gives another).
    connect(plot_, &QCustomPlot::afterLayout, this, &TrendWindow::ShowLine);

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ShowTimes({now, now + kRecentSpanMs});
    ShowValues(FitValues(std::nullopt, std::nullopt));
}

void TrendWindow::AddReading(const QDateTime& when, int co2ppm)
{
    if (!when.isValid())
        return;  // no place on the time axis
    readings_.push_back({when.toMSecsSinceEpoch(), when.offsetFromUtc(), co2ppm});
    ScheduleRedraw();
}

void TrendWindow::SetAlarmLimit(int ppm)
{
    alarmLimit_ = ppm;
    ScheduleRedraw();
}

void TrendWindow::Redraw()
{
    redrawTimer_.stop();
    if (const auto times = ShownTimes(readings_, view_))
        ShowTimes(*times);
    const auto [begin, end] = ReadingsWithin(readings_, times_);
    shown_ = {begin, end};
    ShowValues(FitValues(ValuesOf(readings_, begin, end), alarmLimit_));
    ShowAlarmLine();
    plot_->replot();  // the line follows the new layout (ShowLine)
}

void TrendWindow::ShowLine()
{
    const auto [begin, end] = shown_;
    // Rounded up: no more columns than pixels.
    const qint64 columns = Columns();
    const qint64 bucketMs = (times_.to - times_.from + columns - 1) / columns;
    QList<QPointF> line = LinePoints(readings_, begin, end, bucketMs);
    // And the reading before the range, so that the line runs to the left edge.
    if (begin > 0)
        line.prepend(QPointF(static_cast<double>(readings_[begin - 1].msecs), readings_[begin - 1].ppm));
    QVector<QCPGraphData> points;
    points.reserve(line.size());
    for (const QPointF& p : line)
        points.append(QCPGraphData(KeyOf(static_cast<qint64>(p.x())), p.y()));
    co2_->data()->set(points, true);
}

void TrendWindow::ShowAlarmLine()
{
    if (!alarmLimit_)
        return;
    const double limit = *alarmLimit_;
    alarm_->setData({KeyOf(times_.from), KeyOf(times_.to)}, {limit, limit}, true);
    if (!alarm_->visible()) {
        alarm_->setVisible(true);
        alarm_->addToLegend();
    }
}

namespace {

// Unbuffered: QSaveFile does not notice a write that fails only when its
// buffer is flushed at commit, and puts the empty file in place.
bool WriteAll(QFileDevice& file, const QByteArray& bytes)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size();
}

// Written beside the file and put in its place only once whole, so that a
// full disk leaves no empty or cut file behind. What is there and no regular
// file (a device, a FIFO) is written into, not replaced by a file of the same
// name as QSaveFile would.
bool Save(const QString& path, const QByteArray& bytes, QString* reason)
{
    const QFileInfo target(path);
    const bool special = target.exists() && !target.isFile() && !target.isDir();
    QSaveFile whole(path);
    QFile into(path);
    QFileDevice& file = special ? static_cast<QFileDevice&>(into) : whole;
    const bool saved = WriteAll(file, bytes) && (special || whole.commit());
    if (!saved && reason)
        *reason = file.errorString();
    return saved;
}

}  // namespace

bool TrendWindow::SaveImage(const QString& path, QString* reason)
{
    Redraw();
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !plot_->grab().save(&buffer, "PNG")) {
        if (reason)
            *reason = QStringLiteral("the picture could not be made");
        return false;
    }
    return Save(path, png, reason);
}

bool TrendWindow::SaveData(const QString& path, QString* reason) const
{
    return Save(path, TrendCsv(readings_), reason);
}

void TrendWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Redraw();  // readings that came while hidden
}

void TrendWindow::ScheduleRedraw()
{
    if (isVisible() && !redrawTimer_.isActive())
        redrawTimer_.start();
}

void TrendWindow::ShowTimes(TimeRange times)
{
    times_ = times;
    plot_->xAxis->setRange(KeyOf(times.from), KeyOf(times.to));
}

void TrendWindow::ShowValues(ValueRange values)
{
    valueTicks_->setTickStep(values.step);
    plot_->yAxis->setRange(values.low, values.high);
}

int TrendWindow::Columns() const
{
    const int width = plot_->axisRect()->width();
    return width > 0 ? width : kDefaultColumns;
}

QString TrendWindow::ChooseFile(const QString& caption, const QString& suffix, const QString& filter)
{
    const QString name = QStringLiteral("co2_trend_%1.%2")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")), suffix);
    const QString path = QFileDialog::getSaveFileName(this, caption, QDir(lastFolder_).filePath(name), filter);
    if (!path.isEmpty())
        lastFolder_ = QFileInfo(path).absolutePath();
    return path;
}

void TrendWindow::ChooseAndSaveImage()
{
    const QString caption = QStringLiteral("保存图片");
    const QString path = ChooseFile(caption, QStringLiteral("png"), QStringLiteral("PNG图片 (*.png)"));
    QString reason;
    if (!path.isEmpty() && !SaveImage(path, &reason))
        ShowSaveFailure(caption, path, reason);
}

void TrendWindow::ChooseAndSaveData()
{
    const QString caption = QStringLiteral("保存数据");
    const QString path = ChooseFile(caption, QStringLiteral("csv"), QStringLiteral("CSV文件 (*.csv)"));
    QString reason;
    if (!path.isEmpty() && !SaveData(path, &reason))
        ShowSaveFailure(caption, path, reason);
}

void TrendWindow::ShowSaveFailure(const QString& caption, const QString& path, const QString& reason)
{
    QMessageBox::warning(this, caption, SaveFailureText(path, reason));
}

QString SaveFailureText(const QString& path, const QString& reason)
{
    return QStringLiteral("无法写入文件：%1\n%2").arg(QDir::toNativeSeparators(path), reason);
}
