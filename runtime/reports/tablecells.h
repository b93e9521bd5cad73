#pragma once
// Worksheet cells of HTML tables on spreadsheet cards: spans, the cells
// that spans cover, and the border of a table's rows; shared by the table
// tags and the page break.
#include "platform/sheet/workbook.h"
#include "runtime/document/mywap.h"

#include <algorithm>
#include <vector>

namespace tablecells {

// The cells of a span from the cursor (row, col from 0). A span past the
// sheet's last row or column raises sheet::AutomationError.
inline sheet::Area span(int row, int col, int rowspan, int colspan) {
    // Kept within one past the sheet, so that the area check refuses it.
    auto last = [](int from, int count, int limit) {
        return int(std::min<qint64>(qint64(from) + count, qint64(limit) + 1));
    };
    return sheet::Area::of(row + 1, col + 1, last(row, rowspan, sheet::MaxRows),
                           last(col, colspan, sheet::MaxColumns));
}

// The first column from col (from 0) in the row that no open table's span
// covers.
inline int freeColumn(const std::vector<TWap::TOpenTable>& tables, int row, int col) {
    for (bool moved = true; moved;) {
        moved = false;
        for (auto t = tables.rbegin(); t != tables.rend(); ++t)
            if (const sheet::Area* a = t->Covered.containing(row + 1, col + 1)) {
                col = a->right;  // the column after it, counted from 0
                moved = true;
                break;
            }
    }
    return col;
}

// Borders the rows a table wrote on the sheet (from its start row, from 0,
// to the cursor row) over its widest column count; nothing when it wrote
// no cell or no row.
inline void borderRows(sheet::Worksheet& ws, int border, int tableRow, int widest, int row) {
    if (border > 0 && widest > 0 && row > tableRow)
        ws.setBorders(sheet::Area::of(tableRow + 1, 1, row, widest));
}

} // namespace tablecells
