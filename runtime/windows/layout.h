#pragma once
// The layout of a card window, apart from any widget.
//
// A card window is laid out in two passes. While the card's statements run
// (the tag pass), every layout or control tag appends markers to a list and
// moves a pen (TagPen) that measures line widths, line heights and the size
// of each block. Once the window is sized, one walk over the markers (the
// layout pass, LayoutPass) gives every control its position inside its
// panel. Every writer of markers (text, inputs, buttons, grids, charts,
// tables) goes through the types here, so the marker formats and both pens
// live in this one place.
//
// The engine sees controls only through Item and measures text only through
// TextMeasurer, so each pixel rule can be checked with made-up sizes.
#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace layout {

// A control as the layout sees it: its size, and its position in its parent
// panel.
class Item {
public:
    virtual ~Item();
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setWidth(int width) = 0;
    virtual void setPos(int left, int top) = 0;
};

// Text metrics of a font, as the window's canvas gives them.
class TextMeasurer {
public:
    virtual ~TextMeasurer();
    virtual int textWidth(const QFont& font, const QString& text) const = 0;
    virtual int textHeight(const QFont& font, const QString& text) const = 0;
};

// Text metrics of real fonts, as the window's canvas measured them: the
// advance of the text, and its height (one line is the font's height,
// ascent plus descent; each further line adds the line spacing).
class QtTextMeasurer : public TextMeasurer {
public:
    int textWidth(const QFont& font, const QString& text) const override;
    int textHeight(const QFont& font, const QString& text) const override;
};
const TextMeasurer& qtTextMeasurer();

// The height of an empty line: the text "0" in the label font.
int zeroHeight(const TextMeasurer& measurer, const QFont& labelFont);

enum class Kind : uint8_t {
    PageControl, EndPageControl, TabSheet, EndTabSheet,
    Table, Tr, Td, EndTd, EndTr, EndTable,
    P, EndP, FieldSet, EndFieldSet,
    SP, BR,
    Label, A, Input, Navigator, DbGrid, DbChart,
};

// The marker's name as its line shows it: "PAGECONTROL", "/TD", "SP".
QString kindName(Kind kind);

// The value of a TABLE marker.
struct TableValue {
    QString align;  // the table's alignment letters, as written
    int columns = 0;
    int width = 0;   // W: the sum of the measured column widths
    int height = 0;  // H: the larger of the row heights' sum and the table's height
    // The column widths the line lists: at most `columns`, ending before the
    // first column of width 0; -1 for a column no cell reached.
    std::vector<int> widths;
};

// One layout marker. What it carries depends on its kind; toText() renders
// the name=value line.
struct Marker {
    Kind kind = Kind::BR;
    // SP: height and content width of the line, 0 until the line closes.
    int lineHeight = 0;
    int lineWidth = 0;
    // TR: the row's height; TD: the cell's content height; FIELDSET: the
    // widest first label (none until the field set ends).
    std::optional<int> number;
    // P: the align text; DBGRID: the grid's width text ("80%").
    QString text;
    TableValue table;  // TABLE
    // The control that LABEL, A, INPUT, NAVIGATOR, DBGRID and DBCHART place.
    std::unique_ptr<Item> item;

    // "SP=250140", "TABLE=LCR;3;300;60;100;100;100", "LABEL=".
    QString toText() const;
};

// The ordered marker list of one window build.
class MarkerList {
public:
    // Appends and answers the new entry's index.
    int add(Marker marker);
    int add(Kind kind);
    Marker& operator[](int index) { return list_[size_t(index)]; }
    const Marker& operator[](int index) const { return list_[size_t(index)]; }
    int count() const { return int(list_.size()); }
    bool isEmpty() const { return list_.empty(); }
    void clear() { list_.clear(); }
    // Every marker's line, in order.
    QStringList lines() const;

    auto begin() { return list_.begin(); }
    auto end() { return list_.end(); }
    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }

private:
    std::vector<Marker> list_;
};

// The table value of a TABLE marker from the measures of the tag pass:
// widths[i] for i below `columns`, ending before the first width of 0; a
// column past the end of `widths` (no cell reached it) lists -1.
TableValue tableValue(const QString& align, int columns, int width, int height,
                      std::span<const int> widths);

// The pen of the tag pass and the markers it writes.
class TagPen {
public:
    MarkerList markers;
    int XX = 0;  // width used on the current line
    int YY = 0;  // height of the current line
    int DX = 0;  // widest line of the current block
    int DY = 0;  // height used by the current block
    int SP = -1;  // index of the current line's SP marker
    bool IsFieldSet = false;
    int FieldSetWidth = 0;  // widest first label of the open field set
    // The content's size over the tab sheets so far, and the extra size of
    // a page control around its sheets.
    int maxWidth = 0, maxHeight = 0;
    int FW = 0, FH = 0;

    // Everything back to an empty build.
    void reset();

    // A control on the current line (LABEL, A, INPUT, NAVIGATOR): a line
    // starts with an SP marker; the pen moves by the control's width.
    void placeControl(Kind kind, std::unique_ptr<Item> item);
    // A label of text width `width` (its item is that wide already). Inside a
    // field set the first label of a line widens the label column, and the
    // pen moves by the column's running width instead.
    void placeLabel(std::unique_ptr<Item> item, int width);
    // Ends the current line with a BR marker; an empty line is as high as
    // the text "0" in the label font.
    void ParseBR(const TextMeasurer& measurer, const QFont& labelFont);
    // Ends a started line without a break marker.
    void closeLine();
    // After the card's statements: a last line that nothing closed is
    // measured like any other (it would otherwise have a height of 0 and be
    // left out of the window's height).
    void finish() { closeLine(); }

    // p: the align text as written ("left" when absent).
    void beginParagraph(const QString& align);
    void endParagraph();
    // fieldset: answers the index of its FIELDSET marker, which endFieldSet
    // fills with the label column's width.
    int beginFieldSet();
    void endFieldSet(int marker);
    // tabsheet: each sheet is measured on its own from its panel's top left.
    void beginTabSheet(int pageControlExtraWidth, int pageControlExtraHeight);
    void endTabSheet();

    // dbgrid: a block of its own that needs no break before it; its line is
    // the grid. widthText is the grid's width attribute ("80%").
    void placeGrid(std::unique_ptr<Item> item, const QString& widthText);
    // dbchart: as a grid, after ending a started line.
    void placeChart(std::unique_ptr<Item> item, const TextMeasurer& measurer, const QFont& labelFont);

    // Tables. Each open table measures its own columns and rows, so a table
    // nested in a cell counts only as that cell's content. A table may stay
    // open across several runs of its element (a report opens it in its
    // header run and closes it in its footer run), so the open tables live
    // here, with the pen, until the window build ends.
    //
    // table: a started line ends with a break; the pen is saved and a TABLE
    // marker written, its value set when the table ends from the widths,
    // the heights and the table's own least width and height.
    void beginTable(const QString& align, int columns, int width, int height, const TextMeasurer& measurer,
                    const QFont& labelFont);
    // Answers false (and writes nothing) when no table is open.
    bool endTable();
    // tr: a TR marker, its value the row's tallest cell when the row ends.
    // Without an open table these write nothing.
    void beginRow();
    void endRow();
    // td, th: a TD marker; the cell's content is measured from an empty pen.
    // endCell takes the cell's own least width (0: none); its TD value is
    // the content's height. Without an open table these write nothing and
    // leave the pen alone; endCell then answers false.
    bool beginCell();
    bool endCell(int width, const TextMeasurer& measurer, const QFont& labelFont);
    int openTables() const { return int(tables_.size()); }

private:
    void startLine();
    void setLine();

    struct OpenTable {
        int XX = 0, YY = 0, DX = 0, DY = 0;  // the pen it interrupted
        QString align;
        int columns = 0, width = 0, height = 0;
        std::vector<int> widths;   // per column; -1: no cell reached it
        std::vector<int> heights;  // per row; -1: no cell in it
        int row = 0, col = 0;
        int tableMarker = -1, trMarker = -1, tdMarker = -1;
    };
    std::vector<OpenTable> tables_;
};

// Steps of sizing a window before the layout pass. Widths and heights are of
// the client area; the window frame counts as 0.
struct WindowSizing {
    int maxWidth = 0;   // content width (raised by buttons and by frmWidth)
    int maxHeight = 0;  // content height
    int clientWidth = 0;
    int clientHeight = 0;
};

// Button strip gap and the margin of the last button from the right edge.
inline constexpr int kButtonGap = 5;

// The content size from the pen, the buttons' widths, the card's width
// attribute (0: none), the record panel's margins (PW, PH: client size minus
// record panel size) and the page control's extra size (FW, FH).
WindowSizing sizeWindow(int maxWidth, int maxHeight, std::span<const int> buttonWidths, int frmWidth,
                        int PW, int PH, int FW, int FH);
// Lefts of buttons placed right to left from clientWidth - 5, 5 apart.
std::vector<int> buttonLefts(std::span<const int> buttonWidths, int clientWidth);

// The pen of the layout pass: one walk over the markers that sets the
// position of every control they carry.
class LayoutPass {
public:
    LayoutPass(const TextMeasurer& measurer, const QFont& labelFont)
        : measurer_(measurer), labelFont_(labelFont) {}

    // Places every control of `markers` for a content of width maxWidth.
    // A DBGRID width that is not a number raises rtl::EConvertError.
    void run(MarkerList& markers, int maxWidth);

private:
    struct Pen {
        int XX = 0, YY = 0, DX = 0, DY = 0, BX = 0, BY = 0;
    };
    // An open table: the pen and alignment it interrupted, and its columns.
    // The room a window wider than the table leaves is shared out over its
    // columns: `share` to each but the last, `lastShare` to the last.
    struct Table {
        QChar savedAlign;
        Pen saved;
        QString align;  // upper-cased
        std::vector<int> widths;  // as listed; a column past them is 0 wide
        int columns = 0;
        int share = 0, lastShare = 0;
        int height = 0;
        int row = 0;  // height of the current row
        int col = 0;
    };
    void place(Marker& m, bool labelColumn, bool useFX);
    void closeLine();
    Table& table();
    int columnWidth(const Table& t) const;

    const TextMeasurer& measurer_;
    const QFont& labelFont_;
    Pen pen_;
    QChar align_ = u'L';
    int FX = 0, LH = 0, SP = 0;
    int maxWidth_ = 0;
    bool IsFieldSet = false;
    int FieldSetWidth = 0;
    std::vector<Table> tables_;
    Table noTable_;
};

} // namespace layout
