#pragma once
#include "operations/finder_handover.h"
#include "operations/scan.h"
#include "serial/serial_control.h"

#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
struct Context;

// 查找传感器: a window of its own beside the main window. It scans a port
// at each rate of the baud list (Scan), shows where the scan stands and
// every device as it is found, and hands the chosen one to the main window
// (使用). While it scans the main window is paused (PauseMain).
class FinderWindow : public QWidget {
    Q_OBJECT
public:
    explicit FinderWindow(Context& main, QWidget* parent = nullptr);
    ~FinderWindow() override;

    // Brings the window up with the main window's port chosen.
    void Open();
    void StartScan();
    void CancelScan();
    // 使用 on the selected row.
    void UseSelected();

    bool Scanning() const { return scan_ && scan_->Running(); }
    const Scan* CurrentScan() const { return scan_.get(); }

    QComboBox* port = nullptr;
    QSpinBox* timeout = nullptr;
    QPushButton* start = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* use = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* progress = nullptr;
    QLabel* timeoutUsed = nullptr;  // beside the results: the timeout they were found with
    QTableWidget* devices = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnStepped(const Scan::Progress& p);
    void OnListed(const ScanFinding& finding);
    void OnFinished(Scan::End end);
    void UpdateButtons();

    Context& main_;
    SerialControl comm_;
    std::unique_ptr<Scan> scan_;
    std::optional<MainPause> pause_;
    int scannedPort_ = 1;
};
