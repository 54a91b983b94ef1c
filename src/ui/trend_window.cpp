#include "ui/trend_window.h"

#include "ui/trend_csv.h"
#include "ui/trend_line.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

constexpr int kDefaultColumns = 700;  // until the chart has been laid out

QLineSeries* NewSeries(const QString& name, const QPen& pen)
{
    auto* series = new QLineSeries;
    series->setName(name);
    series->setPen(pen);
    return series;
}

}  // namespace

TrendWindow::TrendWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), chart_(new QChart),
      co2_(NewSeries(QStringLiteral("CO2"), QPen(QColor(0, 90, 200), 1))),  // one pixel: the fast way to paint
      alarm_(NewSeries(QStringLiteral("报警上限值"), QPen(QColor(220, 0, 0), 1.5, Qt::DashLine))),
      timeAxis_(new QDateTimeAxis), valueAxis_(new QValueAxis), lastFolder_(QDir::homePath())
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(QStringLiteral("CO2趋势"));
    resize(820, 520);
    setMinimumSize(480, 320);

    timeAxis_->setTitleText(QStringLiteral("时间"));
    timeAxis_->setFormat(QStringLiteral("HH:mm:ss"));
    timeAxis_->setTickCount(6);
    valueAxis_->setTitleText(QStringLiteral("CO2浓度 (ppm)"));
    valueAxis_->setLabelFormat(QStringLiteral("%.0f"));
    valueAxis_->setTickType(QValueAxis::TicksDynamic);
    valueAxis_->setTickAnchor(0);

    chart_->addSeries(co2_);
    chart_->addSeries(alarm_);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    for (QLineSeries* series : {co2_, alarm_}) {
        series->attachAxis(timeAxis_);
        series->attachAxis(valueAxis_);
    }
    alarm_->setVisible(false);  // until the limit has been read
    chart_->legend()->setAlignment(Qt::AlignBottom);

    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName(QStringLiteral("chartView"));
    // Unsmoothed: smoothing took about a third of each repaint, and the
    // one-pixel line looks as crisp without it.
    chartView_->setRenderHint(QPainter::Antialiasing, false);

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
    layout->addWidget(chartView_, 1);

    connect(viewChoice_, &QComboBox::currentIndexChanged, this, [this](int index) {
        view_ = index == 1 ? TrendView::Whole : TrendView::Recent;
        Redraw();
    });
    connect(saveImage, &QPushButton::clicked, this, &TrendWindow::ChooseAndSaveImage);
    connect(saveData, &QPushButton::clicked, this, &TrendWindow::ChooseAndSaveData);

    redrawTimer_.setSingleShot(true);
    redrawTimer_.setInterval(kRedrawIntervalMs);
    connect(&redrawTimer_, &QTimer::timeout, this, &TrendWindow::Redraw);
    // A wider or narrower plot needs its points grouped again.
    connect(chart_, &QChart::plotAreaChanged, this, [this] {
        if (Columns() != columns_)
            ScheduleRedraw();
    });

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
    // Emptied first, the line is laid out once, for the new axes, instead of
    // once for each axis that moves and again for the new points.
    co2_->clear();
    if (const auto times = ShownTimes(readings_, view_))
        ShowTimes(*times);
    const auto [begin, end] = ReadingsWithin(readings_, times_);
    ShowValues(FitValues(ValuesOf(readings_, begin, end), alarmLimit_));

    columns_ = Columns();
    QList<QPointF> line = LinePoints(readings_, begin, end, (times_.to - times_.from) / columns_);
    // And the reading before the range, so that the line runs to the left edge.
    if (begin > 0)
        line.prepend(QPointF(static_cast<double>(readings_[begin - 1].msecs), readings_[begin - 1].ppm));
    co2_->replace(line);
    if (alarmLimit_) {
        const auto from = static_cast<double>(times_.from);
        const auto to = static_cast<double>(times_.to);
        alarm_->replace({QPointF(from, *alarmLimit_), QPointF(to, *alarmLimit_)});
        alarm_->setVisible(true);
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
    if (!buffer.open(QIODevice::WriteOnly) || !chartView_->grab().save(&buffer, "PNG")) {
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
    if (times == times_)
        return;
    times_ = times;
    // In UTC, which costs no time-zone look-up; the axis labels its ticks in local time.
    const QTimeZone utc = QTimeZone::utc();
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(times.from, utc), QDateTime::fromMSecsSinceEpoch(times.to, utc));
}

void TrendWindow::ShowValues(ValueRange values)
{
    if (values == values_)
        return;
    // Finer ticks after the narrower range, coarser ones before the wider:
    // never hundreds of labels for a moment.
    const bool finer = values_ && values.step < values_->step;
    values_ = values;
    if (!finer)
        valueAxis_->setTickInterval(values.step);
    valueAxis_->setRange(values.low, values.high);
    if (finer)
        valueAxis_->setTickInterval(values.step);
}

int TrendWindow::Columns() const
{
    const int width = qRound(chart_->plotArea().width());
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
