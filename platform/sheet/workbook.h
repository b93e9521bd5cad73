#pragma once
// The in-memory workbook that spreadsheet cards fill call by call. It keeps the
// meaning each automation call has in the spreadsheet program: a later call
// replaces an earlier one, a range format reaches cells written afterwards,
// overlapping merges grow into one, sizes follow the program's default column
// and row sizes. Nothing is written until the card ends (see xlsx.h): the file
// writer can neither read back nor change what it has written.
#include "platform/sheet/area.h"
#include "platform/sheet/areaindex.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sheet {

class Workbook;

struct CellValue {
    enum class Kind : uint8_t { Empty, Text, Number, Boolean };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;
    bool boolean = false;

    static CellValue ofText(const QString& t) { return {Kind::Text, t, 0, false}; }
    static CellValue ofNumber(double n) { return {Kind::Number, {}, n, false}; }
    static CellValue ofBoolean(bool b) { return {Kind::Boolean, {}, 0, b}; }
    bool operator==(const CellValue&) const = default;
};

// A text assigned to a cell becomes a number only when it reads as a plain
// decimal number: optional sign, digits without a leading zero (a lone "0"
// before the point is fine), optionally "." and digits. "0123", "1e5", " 5",
// "5." and dates stay text, so codes and dates keep their look.
std::optional<double> plainDecimalNumber(QStringView text);

enum class HAlign : uint8_t { General, Left, Center, Right };
enum class VAlign : uint8_t { Bottom, Center, Top };

// The format of one cell as the model resolves it.
struct Style {
    QString fontName;     // empty: the workbook's default font
    double fontSize = 0;  // 0: the default size
    bool bold = false;
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool borders = false;  // a thin line on all four edges
    bool operator==(const Style&) const = default;
};

namespace detail {
// One formatting call: the attributes it sets, the others left alone.
struct StylePatch {
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<bool> bold;
    std::optional<HAlign> hAlign;
    std::optional<VAlign> vAlign;
    bool borders = false;
    void applyTo(Style& s) const;
};

// Sizes along one axis (rows or columns): a default size in pixels and the
// sizes set one by one, with prefix sums in O(log n) for positions.
class Axis {
public:
    explicit Axis(int defaultPixels) : default_(defaultPixels) {}
    void set(int index, double size, int pixels);  // 0-based
    std::optional<double> explicitSize(int index) const;
    int pixels(int index) const;
    // Pixels from the start of the sheet to the start of index.
    int64_t start(int index) const;
    // The index whose span holds the pixel offset, and the offset inside it.
    std::pair<int, int> locate(int64_t offset) const;
    const std::map<int, double>& sizes() const { return sizes_; }

private:
    int64_t deltaPrefix(int count) const;
    void grow(int index);
    int default_;
    std::map<int, double> sizes_;
    std::vector<int32_t> delta_;  // pixels - default, per index
    std::vector<int64_t> tree_;   // Fenwick tree over delta_
};
} // namespace detail

struct PointsRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const PointsRect&) const = default;
};

struct Picture {
    QByteArray png;  // the picture as a 96-dpi PNG
    QSize pixels;
    // Position and size in points; Width and Height start at the picture's own size.
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

enum class Orientation : uint8_t { Portrait, Landscape };
enum class Margin : uint8_t { Left, Right, Top, Bottom, Header, Footer };

struct PageSetup {
    Orientation orientation = Orientation::Portrait;
    int printScale = 100;  // percent
    bool centerHorizontally = false;
    bool centerVertically = false;
    // Points; the program's defaults are 0.7", 0.7", 0.75", 0.75", 0.3", 0.3".
    double leftMargin = 50.4;
    double rightMargin = 50.4;
    double topMargin = 54;
    double bottomMargin = 54;
    double headerMargin = 21.6;
    double footerMargin = 21.6;
};

enum class TextFit : uint8_t { Whole, Cut };

class Worksheet {
public:
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;

    const QString& name() const { return name_; }
    // Throws AutomationError for an invalid name or one another sheet has (ignoring case).
    void setName(const QString& name);

    // Value := text. The text is coerced (plainDecimalNumber); one longer than
    // MaxTextLength is cut, and the answer says so, for the log.
    TextFit setValue(int row, int column, const QString& text);
    TextFit setValue(int row, int column, const CellValue& value);
    CellValue value(int row, int column) const;

    // Formatting. A call on an area formats each of its cells, those written later included.
    void setFontName(const Area& area, const QString& name);
    void setFontSize(const Area& area, double points);  // 1 to 409
    void setBold(const Area& area, bool bold);
    void setHorizontalAlignment(const Area& area, HAlign align);
    void setVerticalAlignment(const Area& area, VAlign align);
    // Borders.LineStyle := continuous: outline and inside lines, every cell of the area.
    void setBorders(const Area& area);
    Style style(int row, int column) const;

    // Merging an area that overlaps merged areas merges their common bounding
    // area; of the values inside only the top-left one stays. Only merged
    // areas in the rows the new one reaches are looked at.
    void merge(const Area& area);
    // The merged areas, in the order they came about.
    std::vector<Area> merges() const { return merges_.areas(); }

    void setColumnWidth(int column, double characters);  // 0 to 255
    double columnWidth(int column) const;                // characters
    void setRowHeight(int row, double points);           // 0 to 409
    void setRowHeight(const Area& area, double points);  // each row of the area
    double rowHeight(int row) const;                     // points as set
    // Left, Top, Width, Height of an area in points, at the pixel sizes the
    // spreadsheet program draws (default column 64 px, default row 20 px).
    PointsRect geometry(const Area& area) const;

    // Pictures.Insert: any picture Qt reads (else AutomationError), kept as a
    // 96-dpi PNG at the top left of the sheet in its own size until the caller moves it.
    Picture& insertPicture(const QByteArray& data);
    const std::deque<Picture>& pictures() const { return pictures_; }

    const PageSetup& pageSetup() const { return page_; }
    void setOrientation(Orientation o) { page_.orientation = o; }
    void setPrintScale(int percent);  // 10 to 400
    void setCenterHorizontally(bool on) { page_.centerHorizontally = on; }
    void setCenterVertically(bool on) { page_.centerVertically = on; }
    void setMargin(Margin which, double points);  // 0 or more

    // The number of cells the sheet holds (written or formatted).
    size_t cellCount() const;

private:
    friend class Workbook;
    friend class XlsxWriter;

    struct CellRec {
        uint16_t col;  // 0-based
        CellValue::Kind kind;
        uint32_t style;
        union {
            double number;
            uint64_t text;  // handle in the workbook's text store
            bool boolean;
        };
    };
    using Row = std::vector<CellRec>;
    struct Layer {
        Area area;
        detail::StylePatch patch;
    };

    Worksheet(Workbook* book, QString name);
    CellRec* find(int row0, int col0);
    const CellRec* find(int row0, int col0) const;
    CellRec& obtain(int row0, int col0);
    Row& obtainRow(int row0);
    uint32_t layeredStyle(int row0, int col0) const;
    void format(const Area& area, const detail::StylePatch& patch);
    void store(CellRec& cell, const CellValue& value);
    static void checkRow(int row);
    static void checkColumn(int column);

    Workbook* book_;
    QString name_;
    std::map<int, Row> rows_;  // 0-based row -> cells sorted by column
    int lastRow_ = -1;         // row of the last access, for sequential writes
    Row* lastRowCells_ = nullptr;
    std::vector<Layer> layers_;  // area formats, in call order
    AreaIndex merges_;
    std::vector<int> mergeHits_;  // scratch of merge()
    detail::Axis columns_;
    detail::Axis rowAxis_;
    std::deque<Picture> pictures_;
    PageSetup page_;
};

class Workbook {
public:
    // WorkBooks.Add: one sheet, "Sheet1", active.
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int sheetCount() const { return int(sheets_.size()); }
    // WorkSheets(n), 1-based in tab order; throws AutomationError out of range.
    Worksheet& sheet(int index);
    const Worksheet& sheet(int index) const;
    int indexOf(const Worksheet& sheet) const;  // 1-based; 0 when not of this book
    // WorkSheets.Add: a new sheet before the active one, which it replaces as the active sheet.
    Worksheet& addSheet();
    // Throws AutomationError for the last sheet or an index out of range.
    void deleteSheet(int index);
    void activate(Worksheet& sheet);
    Worksheet& activeSheet() { return *sheets_[active_]; }
    const Worksheet& activeSheet() const { return *sheets_[active_]; }

    // Sheet names: 1 to 31 characters, none of []:*?/\, no apostrophe at either end.
    static bool isValidSheetName(const QString& name);

    const Style& styleOf(uint32_t id) const { return styles_[id]; }
    size_t styleCount() const { return styles_.size(); }

private:
    friend class Worksheet;
    friend class XlsxWriter;

    uint32_t intern(const Style& style);
    uint32_t patched(uint32_t style, const detail::StylePatch& patch);
    uint64_t storeText(const QString& text);
    QString text(uint64_t handle) const;
    QByteArray textUtf8(uint64_t handle) const;  // without a copy of the bytes where possible
    const char* textData(uint64_t handle, uint32_t& length) const;
    bool nameTaken(const QString& name, const Worksheet* except) const;

    struct StyleHash {
        size_t operator()(const Style& s) const;
    };
    std::vector<std::unique_ptr<Worksheet>> sheets_;  // tab order
    int active_ = 0;
    int nameCounter_ = 0;
    std::vector<Style> styles_;  // id 0: the default format
    std::unordered_map<Style, uint32_t, StyleHash> styleIds_;
    // Cell texts as UTF-8 in large blocks (the writer wants UTF-8 anyway):
    // far smaller than one QString per cell.
    std::vector<std::unique_ptr<char[]>> textBlocks_;
    size_t textBlockUsed_ = 0;
    size_t textBlockSize_ = 0;
};

} // namespace sheet
