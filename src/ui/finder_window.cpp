/*
 * Searches one serial port for sensors and passes a chosen one to the main window. StartScan
 * pauses the main window and builds a new Scan on this window's own comm_; the scan's signals then
 * drive the progress line, the device table and the finish, where the main window resumes. Table
 * rows follow the order of the scan's Found list, so the scan object is kept after it ends and a
 * selected row is resolved through it. Closing, destroying and handing over all call CancelScan
 * first.
 */
#include "ui/finder_window.h"

#include "operations/context.h"
#include "operations/status_words.h"
#include "serial/port_assignment.h"
#include "serial/port_names.h"
#include "ui/fonts.h"
#include "ui/pictures.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Same order as the header labels set in the constructor. kColumns comes last and so gives the
// column count, 4.
enum Column { kAddressColumn, kBaudColumn, kCo2Column, kVerdictColumn, kColumns };

// The status line's words for the device's reply, so a verdict reads the same everywhere.
QString VerdictText(const framing::Judgement& judgement) { return WordsOf(StatusEvent{judgement}); }

// One decimal: 12345 ms reads "12.3".
QString SecondsText(double ms) { return QString::number(ms / 1000.0, 'f', 1); }

QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // ItemIsEditable is left out, so a double click on a cell uses the device instead of opening
    // an editor.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

}  // namespace

// Qt::Window keeps this a separate top-level window even when it has a parent. The Context is held
// by reference and must outlive the window.
FinderWindow::FinderWindow(Context& main, QWidget* parent) : QWidget(parent, Qt::Window), main_(main)
{
    setWindowTitle(QStringLiteral("查找传感器"));
    setWindowIcon(ProgramIcon());
    setFont(UiFont());

    port = new QComboBox(this);
    port->setObjectName(QStringLiteral("finderPort"));
    for (int n = kFirstPortEntry; n <= kLastPortEntry; ++n)
        port->addItem(QStringLiteral("COM%1").arg(n));
    timeout = new QSpinBox(this);
    timeout->setObjectName(QStringLiteral("finderTimeout"));
    // The range comes before the value: a spin box starts with 0 to 99 and clamps what it is
    // given.
    timeout->setRange(kScanMinTimeoutMs, kScanMaxTimeoutMs);
    timeout->setValue(kScanDefaultTimeoutMs);
    timeout->setSuffix(QStringLiteral(" ms"));
    timeout->setToolTip(QStringLiteral("请求最后一个字节之后等待应答的时间"));
    start = new QPushButton(QStringLiteral("开始查找"), this);
    cancel = new QPushButton(QStringLiteral("取消"), this);
    use = new QPushButton(QStringLiteral("使用"), this);
    use->setToolTip(QStringLiteral("主窗口采用所选设备的地址、波特率和端口，并读取一次"));
    bar = new QProgressBar(this);
    bar->setFormat(QStringLiteral("%v / %m"));
    progress = new QLabel(QStringLiteral("按“开始查找”依次以9600和19200波特率查找传感器"), this);
    progress->setObjectName(QStringLiteral("finderProgress"));
    timeoutUsed = new QLabel(this);
    timeoutUsed->setObjectName(QStringLiteral("finderTimeoutUsed"));
    devices = new QTableWidget(0, kColumns, this);
    devices->setObjectName(QStringLiteral("finderDevices"));
    devices->setHorizontalHeaderLabels(
        {QStringLiteral("地址"), QStringLiteral("波特率"), QStringLiteral("CO2 (ppm)"), QStringLiteral("判定")});
    devices->setSelectionBehavior(QAbstractItemView::SelectRows);
    devices->setSelectionMode(QAbstractItemView::SingleSelection);
    devices->verticalHeader()->hide();
    devices->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(QStringLiteral("端口"), this));
    settings->addWidget(port);
    settings->addSpacing(12);
    settings->addWidget(new QLabel(QStringLiteral("应答超时"), this));
    settings->addWidget(timeout);
    settings->addStretch();
    settings->addWidget(start);
    settings->addWidget(cancel);
    auto* results = new QHBoxLayout;
    results->addWidget(new QLabel(QStringLiteral("找到的设备"), this));
    results->addStretch();
    results->addWidget(timeoutUsed);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(use);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addWidget(bar);
    layout->addWidget(progress);
    layout->addLayout(results);
    layout->addWidget(devices);
    layout->addLayout(actions);
    resize(480, 360);

    connect(start, &QPushButton::clicked, this, &FinderWindow::StartScan);
    connect(cancel, &QPushButton::clicked, this, &FinderWindow::CancelScan);
    connect(use, &QPushButton::clicked, this, &FinderWindow::UseSelected);
    connect(devices, &QTableWidget::itemSelectionChanged, this, &FinderWindow::UpdateButtons);
    // The signal's row and column are dropped; UseSelected works from the selection.
    connect(devices, &QTableWidget::cellDoubleClicked, this, [this] { UseSelected(); });
    // With no scan and no rows yet, this leaves 取消 and 使用 disabled.
    UpdateButtons();
}

// Cancels while all members still exist. Afterwards scan_ is destroyed before comm_, which it was
// built on, because it is declared later; keep that order.
FinderWindow::~FinderWindow() { CancelScan(); }

void FinderWindow::Open()
{
    // Port number to list index, the reverse of StartScan: port 4 gives index 3, and port 0 is
    // clamped to the first entry. During a scan the box keeps showing the scanned port.
    if (!Scanning())
        port->setCurrentIndex(std::max(0, main_.MSComm1.CommPort() - 1));
    show();
    raise();
    activateWindow();
    if (!Scanning())
        start->setFocus();
}

void FinderWindow::StartScan()
{
    if (Scanning())
        return;
    // Remembered because the port box can be changed once the scan is over, while the handover
    // needs the port the devices were found on.
    scannedPort_ = port->currentIndex() + 1;
    // Rows are indices into the previous scan's findings, so they go before that scan is replaced.
    devices->setRowCount(0);
    comm_.setCommPort(scannedPort_);
    pause_ = PauseMain(main_, PortDeviceName(scannedPort_));
    // The assignment destroys the previous Scan and its connections with it, so the handlers hear
    // from the new one alone.
    scan_ = std::make_unique<Scan>(comm_, timeout->value());
    connect(scan_.get(), &Scan::Stepped, this, &FinderWindow::OnStepped);
    connect(scan_.get(), &Scan::Listed, this, &FinderWindow::OnListed);
    connect(scan_.get(), &Scan::Finished, this, &FinderWindow::OnFinished);
    // Taken from the scan, since the box may show another value by the time the results are read.
    timeoutUsed->setText(QStringLiteral("应答超时 %1 ms").arg(scan_->TimeoutMs()));
    if (!scan_->Start()) {
        ResumeMain(main_, *pause_);
        pause_.reset();
        // The device and the system's reason, in the words of the main window's status line.
        progress->setText(WordsOf(FailedOpen(comm_)));
    }
    UpdateButtons();
}

void FinderWindow::CancelScan()
{
    // Does nothing when idle, so callers need not check first; UseSelected relies on this, as its
    // close() cancels a second time.
    if (Scanning())
        scan_->Cancel();
}

void FinderWindow::UseSelected()
{
    const QList<QTableWidgetItem*> selected = devices->selectedItems();
    if (selected.isEmpty() || !scan_)
        return;
    const int row = selected.first()->row();
    if (row < 0 || row >= static_cast<int>(scan_->Found().size()))
        return;
    // A copy, so the handover does not depend on the scan's list once the scan is cancelled and
    // the window closed.
    const ScanFinding finding = scan_->Found()[static_cast<std::size_t>(row)];
    CancelScan();
    close();
    UseFinding(main_, scannedPort_, finding);
}

void FinderWindow::closeEvent(QCloseEvent* event)
{
    // Closing hides the window but does not by itself end a scan, which would otherwise run on
    // unseen with the main window paused.
    CancelScan();
    QWidget::closeEvent(event);
}

void FinderWindow::OnStepped(const Scan::Progress& p)
{
    bar->setRange(0, p.total);
    bar->setValue(p.done);
    const QString where =
        p.address == framing::kConfigAddress ? QStringLiteral("250（读地址）") : QString::number(p.address);
    progress->setText(QStringLiteral("波特率 %1　地址 %2　第 %3 / %4 步　最多还需 %5 秒")
                          .arg(p.baud)
                          .arg(where)
                          .arg(p.done)
                          .arg(p.total)
                          .arg(SecondsText(p.msLeft)));
}

// Rows stand in the order of Scan::Found, so the row number finds the device.
void FinderWindow::OnListed(const ScanFinding& finding)
{
    const std::vector<ScanFinding>& found = scan_->Found();
    devices->setRowCount(static_cast<int>(found.size()));
    // The whole table is refilled for each finding, which keeps row and index in step; setItem
    // deletes the cell it replaces.
    for (int row = 0; row < static_cast<int>(found.size()); ++row) {
        const ScanFinding& f = found[static_cast<std::size_t>(row)];
        devices->setItem(row, kAddressColumn, Cell(QString::number(f.address)));
        devices->setItem(row, kBaudColumn, Cell(QString::number(f.baud)));
        devices->setItem(row, kCo2Column, Cell(f.co2 ? QString::number(*f.co2) : QStringLiteral("-")));
        devices->setItem(row, kVerdictColumn, Cell(VerdictText(f.judgement)));
    }
    // Offers the first sound device by itself: with three rows, row 2 is selected. Once something
    // is selected, later findings leave it alone. The selection change also enables 使用 through
    // UpdateButtons.
    if (devices->selectedItems().isEmpty() && finding.judgement.verdict == framing::Verdict::Sound)
        devices->selectRow(devices->rowCount() - 1);
}

void FinderWindow::OnFinished(Scan::End end)
{
    // pause_ is emptied as soon as it is used, here or when Start fails, so one pause is resumed
    // once.
    if (pause_) {
        ResumeMain(main_, *pause_);
        pause_.reset();
    }
    const int found = static_cast<int>(scan_->Found().size());
    switch (end) {
    case Scan::End::Completed: progress->setText(QStringLiteral("查找完毕，找到 %1 个设备").arg(found)); break;
    case Scan::End::Cancelled: progress->setText(QStringLiteral("已取消，找到 %1 个设备").arg(found)); break;
    case Scan::End::PortFailed: progress->setText(QStringLiteral("串口出错，查找中止，找到 %1 个设备").arg(found)); break;
    }
    UpdateButtons();
}

void FinderWindow::UpdateButtons()
{
    const bool scanning = Scanning();
    start->setEnabled(!scanning);
    cancel->setEnabled(scanning);
    port->setEnabled(!scanning);
    timeout->setEnabled(!scanning);
    // Depends on the selection alone, so a device can be taken while the scan is still running.
    use->setEnabled(!devices->selectedItems().isEmpty());
}
