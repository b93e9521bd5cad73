#pragma once
// Writes a workbook model as one .xlsx file.
#include "platform/sheet/workbook.h"

#include <QString>

namespace sheet {

struct SaveResult {
    QString error;  // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Writes (replaces) the file at path. The failure reason names what went wrong.
SaveResult writeXlsx(const Workbook& book, const QString& path);

} // namespace sheet
