#pragma once
#include "hex_bytes.h"
#include "recorded_boxes.h"
#include "sim_process.h"
#include "try_wait.h"
#include "operations/traffic_record.h"
#include "ui/main_window.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QPushButton;

// The real window on the offscreen platform, its COM1 pointed at a simulated
// sensor on a pseudo-terminal (or at a device that does not exist), message
// boxes recorded.
class WindowFixture {
public:
    enum class Com1 { Sim, Missing };
    explicit WindowFixture(const QStringList& simOptions = {}, Com1 com1 = Com1::Sim);
    ~WindowFixture();

    MainWindow& window() { return *window_; }
    Controls& ui() { return window_->ui(); }
    SharedState& state() { return window_->state(); }
    SerialControl& comm() { return window_->MSComm1(); }
    Context& context() { return window_->context(); }
    SimProcess& sim() { return *sim_; }
    RecordedBoxes& boxes() { return boxes_; }

    // The image of the link indicator in front: the last of the three among
    // Picture2's children.
    QString frontImage() const;

    void click(QPushButton* button);

    // Sends a default read and waits for its reply, so that everything the
    // sim received before it has surely arrived. Returns the frames the sim
    // received before that read.
    QList<QByteArray> receivedBeforeNextRead();

    // Waits until the sim has sent more than `sentBefore` replies and the
    // reply box shows one (every request clears it). The sim answers within
    // milliseconds whatever the tool does with the answer, so only that wait
    // is long: a window that never shows the reply fails within a second.
    bool replyShown(qsizetype sentBefore = 0);

    // Waits until the sim has taken in more than `before` frames, those with a
    // good CRC (received) and those it threw away (dropped) alike, so that a
    // wrong request is compared at once rather than waited for.
    bool requestArrived(qsizetype before = 0);

    // How long a wait for something that comes at once may last: `ms`, or a
    // fraction of a second once a test function of this run has failed, so
    // that the rows failing after the first cost no more time than they tell.
    // Not for waits that a test measures out (polling for a number of ticks).
    static int patience(int ms);

private:
    std::unique_ptr<SimProcess> sim_;
    RecordedBoxes boxes_;
    std::unique_ptr<MainWindow> window_;
};

// The window's commissioning record, in a folder of the test's own.
struct WindowRecord {
    explicit WindowRecord(WindowFixture& f)
        : path(dir.filePath(QStringLiteral("record.csv"))),
          record(TrafficRecord::Open(path, f.window().traffic(), f.comm(), error))
    {
    }

    QTemporaryDir dir;
    QString error;  // why the record did not open
    const QString path;
    std::unique_ptr<TrafficRecord> record;
};
