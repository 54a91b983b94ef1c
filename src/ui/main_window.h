#pragma once
#include "operations/context.h"
#include "operations/poll_timer.h"
#include "operations/shared_state.h"
#include "serial/serial_control.h"
#include "operations/controls.h"
#include "ui/frame_presync.h"

#include <QWidget>

class MessageBoxes;

// frmMain: the one window. It owns the controls, the shared state, the serial
// control and the poll timer, wires each event to its handler, and runs
// start-up (Load) before it is first shown. Closing it ends the program.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(MessageBoxes& boxes, QWidget* parent = nullptr);

    Controls& ui() { return ui_; }
    SharedState& state() { return state_; }
    SerialControl& MSComm1() { return comm_; }
    PollTimer& Timer2() { return timer_; }
    Context& context() { return context_; }
    Traffic& traffic() { return traffic_; }
    Exchange& exchange() { return exchange_; }
    const FramePresync& presync() const { return presync_; }

protected:
    // After each frame, the next frame's wait for the X server is taken (see FramePresync).
    bool event(QEvent* event) override;
    // Closing the window ends the program, whatever other window is open.
    void closeEvent(QCloseEvent* event) override;

private:
    void Wire();
    void Load();

    Controls ui_;
    SharedState state_;
    SerialControl comm_;
    Exchange exchange_{comm_};
    PollTimer timer_;
    Traffic traffic_;
    Context context_;
    FramePresync presync_{*this};
};
