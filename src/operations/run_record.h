#pragma once
#include "operations/commissioning_record.h"
#include "operations/line_writer.h"

#include <QString>
#include <memory>

// Each complaint of a run without a window is one line on stderr that names
// the program, as the command line's are.
inline const QString kRunComplaint = QStringLiteral("co2tool: ");

// Standard output takes no more lines (a closed pipe, a full disk): said once on err.
void TellOutputLost(const LineOutput& out, LineOutput& err);

// The record of a run without a window: none when path is empty, otherwise
// the file at path, whose first lost row is told on err. False, with the
// reason on err, when the file cannot be opened.
bool OpenRunRecord(const QString& path, LineOutput& err, std::unique_ptr<CommissioningRecord>& record);
