/*
 * Connects the window's widgets, timer and serial exchange to the free functions that do the work.
 * Those handlers all receive the same Context, assembled from the window's members. Construction
 * builds the widgets, wires the signals and then runs start-up; closing runs ShutDown and queues
 * the application's end.
 */
#include "ui/main_window.h"

#include "operations/address_commands.h"
#include "operations/cyclic_polling.h"
#include "operations/parameter_write.h"
#include "operations/register_read.h"
#include "operations/reply_handler.h"
#include "operations/port_commands.h"
#include "operations/shut_down.h"
#include "ui/chosen_entry.h"
#include "ui/frame_presync.h"
#include "ui/layout.h"
#include "ui/startup.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

// Members are constructed in the order of their declaration, so context_ has to stay declared
// after the members it is built from.
MainWindow::MainWindow(MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent), ui_(BuildLayout(*this)), context_{ui_, state_, comm_, timer_, boxes, traffic_, exchange_}
{
    // Comes before Load, so that signals raised during start-up find their handlers connected.
    Wire();
    Load();
}

void MainWindow::Wire()
{
    // The lambdas capture the member that c names, so they remain valid after Wire returns.
    Context& c = context_;
    const auto onClick = [this](QPushButton* button, auto handler) {
        connect(button, &QPushButton::clicked, this, handler);
    };
    onClick(ui_.cmdCom, [&c] { PortButton(c); });
    onClick(ui_.comDoOnce, [&c] { RegisterRead(c); });
    onClick(ui_.cmdOneM, [&c] { StartPolling(c); });
    onClick(ui_.cmdStopOnce, [&c] { StopPolling(c); });
    onClick(ui_.cmdChangeID, [&c] { AddressChange(c); });
    onClick(ui_.cmdReadAdd, [&c] { AddressRead(c); });
    // Each lambda copies row; a reference would dangle once the loop ends.
    for (int row = 0; row < static_cast<int>(ui_.cmdSet.size()); ++row)
        onClick(ui_.cmdSet[static_cast<std::size_t>(row)], [&c, row] { ParameterWrite(c, row); });

    OnEntryChosen(*ui_.Combo1, [&c](int) { PortSelection(c); });
    OnEntryChosen(*ui_.Combo2, [&c](int) { BaudChoice(c); });
    connect(&timer_, &PollTimer::Tick, this, [&c] { PollTick(c); });
    connect(&exchange_, &Exchange::Settled, this, [&c](const Settlement& s) { ShowSettlement(c, s); });
    connect(&exchange_, &Exchange::Stray, this, [&c](const QByteArray& bytes) { ShowStray(c, bytes); });
    connect(&exchange_, &Exchange::PortLost, this, [&c](const QString& reason) { ShowPortLost(c, reason); });
    connect(&exchange_, &Exchange::LineError, this, [&c](const QString& reason) { ShowLineError(c, reason); });
}

void MainWindow::Load() { StartUp(context_); }

bool MainWindow::event(QEvent* event)
{
    // The base class handles the UpdateRequest first, so the repaint is done before FrameShown is
    // called.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::UpdateRequest)
        presync_.FrameShown();
    return handled;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    ShutDown(context_);
    // The trend window would otherwise keep the application running, polling
    // stopped but the record and the process left open. Queued: the close
    // finishes before the application closes its other windows.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
