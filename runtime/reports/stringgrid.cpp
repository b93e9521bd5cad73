/*
 * Keeps the cells row by row in one flat vector of cols_ * rows_ texts, which each resize
 * rebuilds.
 */
#include "runtime/reports/stringgrid.h"

#include <algorithm>

QString TStringGrid::Cells(int col, int row) const {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        return {};
    // With 5 columns, column 2 of row 1 is element 1 * 5 + 2 = 7.
    return cells_[size_t(row) * size_t(cols_) + size_t(col)];
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        return;
    cells_[size_t(row) * size_t(cols_) + size_t(col)] = text;
}

void TStringGrid::Clear() {
    std::fill(cells_.begin(), cells_.end(), QString());
}

void TStringGrid::resize(int cols, int rows) {
    // A negative count would turn into a huge size_t below.
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    std::vector<QString> next(size_t(cols) * size_t(rows));
    // Reads index by the old cols_, so the members change only after the copy.
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            next[size_t(r) * size_t(cols) + size_t(c)] = std::move(cells_[size_t(r) * size_t(cols_) + size_t(c)]);
    cells_ = std::move(next);
    cols_ = cols;
    rows_ = rows;
}
