#pragma once
// The cell store of a card's cross table: texts by column and row, resized
// as a whole. A window-less stand-in for the grid control the cross-tab
// code was written against; it only keeps cells.
#include <QString>
#include <vector>

class TStringGrid {
public:
    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    // Resizing keeps the cells that stay inside the grid.
    void SetColCount(int n) { resize(n, rows_); }
    void SetRowCount(int n) { resize(cols_, n); }
    // A cell outside the grid reads empty and ignores writes.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // Empties every cell, keeping the size.
    void Clear();

private:
    void resize(int cols, int rows);
    int cols_ = 5;  // the grid control's default size
    int rows_ = 5;
    std::vector<QString> cells_ = std::vector<QString>(25);
};
