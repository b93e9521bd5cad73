#pragma once
// Cell addresses of the spreadsheet model. Rows and columns are numbered from 1,
// as the automation calls number them, and every address is checked against the
// limits of an .xlsx worksheet before the model stores anything.
#include <QString>
#include <QStringView>
#include <stdexcept>

namespace sheet {

inline constexpr int MaxRows = 1048576;
inline constexpr int MaxColumns = 16384;
// The longest text a cell can hold; longer texts are cut.
inline constexpr int MaxTextLength = 32767;

// A failing spreadsheet call: invalid range text, a cell outside the sheet, an
// invalid sheet name or property value. The runtime raises it to the statement.
struct AutomationError : std::runtime_error {
    using std::runtime_error::runtime_error;
    explicit AutomationError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A rectangle of cells, inclusive on all sides, normalised (top <= bottom,
// left <= right).
struct Area {
    int top = 1;
    int left = 1;
    int bottom = 1;
    int right = 1;

    // One cell; throws AutomationError outside the worksheet.
    static Area cell(int row, int column);
    // Any rectangle; the corners may come in either order. Throws outside the worksheet.
    static Area of(int row1, int column1, int row2, int column2);

    int rows() const { return bottom - top + 1; }
    int columns() const { return right - left + 1; }
    bool isCell() const { return top == bottom && left == right; }
    bool contains(int row, int column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    bool intersects(const Area& o) const {
        return top <= o.bottom && o.top <= bottom && left <= o.right && o.left <= right;
    }
    Area united(const Area& o) const;
    bool operator==(const Area&) const = default;
};

// "A1", "A1..Z256", "A1:Z256", "aa10", "b2..a1" (normalised). Columns run to
// XFD, rows to 1048576. Anything else throws AutomationError.
Area parseArea(QStringView text);
// "A" for 1, "Z" for 26, "AA" for 27, "XFD" for 16384.
QString columnName(int column);
// "B2" or "A1:C3", for messages.
QString areaText(const Area& area);

} // namespace sheet
