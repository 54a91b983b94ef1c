/*
 * Wires the FirstLoss signal to two reports: the stderr line is written while the signal is still
 * being handled, the message box waits for the event loop.
 */
#include "ui/record_losses.h"

#include "operations/message_boxes.h"
#include "operations/std_streams.h"
#include "operations/traffic_record.h"

#include <QTimer>

void TellRecordLosses(TrafficRecord& record, MessageBoxes& boxes, QObject& context)
{
    QObject::connect(&record, &TrafficRecord::FirstLoss, &context,
                     [&boxes, &context](const QString& file, const QString& reason, const QString& line) {
                         WriteStd(StdStream::Error, QStringLiteral("co2tool: %1\n").arg(line));
                         const QString text = QStringLiteral("无法写入记录文件：%1\n%2").arg(file, reason);
                         // text is captured by copy, since file and reason are references that may
                         // be gone when the timer fires.
                         QTimer::singleShot(0, &context, [&boxes, text] {
                             boxes.Show(text, MessageBoxes::Icon::Exclamation);
                         });
                     });
}
