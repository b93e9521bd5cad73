/*
 * Works out where the controls of a card window go, in two passes over one list of markers. TagPen
 * appends markers as tags are handled, measures lines, cells and tables with a running pen, and
 * goes back to fill in numbers of earlier markers once they are known. Its extents can then be
 * turned into a client size and button positions. LayoutPass::run walks the finished list and
 * repeats the line arithmetic to set each item's position, so a rule for line height or line
 * breaks has to change in both passes.
 */
#include "runtime/windows/layout.h"

#include "platform/rtl/sysutils.h"

#include <QFontMetrics>

#include <algorithm>

namespace layout {

Item::~Item() = default;
TextMeasurer::~TextMeasurer() = default;

int QtTextMeasurer::textWidth(const QFont& font, const QString& text) const {
    return QFontMetrics(font).horizontalAdvance(text);
}

int QtTextMeasurer::textHeight(const QFont& font, const QString& text) const {
    const QFontMetrics fm(font);
    // Each line after the first adds a line spacing: "a\nb" is one font height plus one spacing.
    // Empty text still counts as one line.
    const int lines = int(text.count(u'\n')) + 1;
    return fm.height() + (lines - 1) * fm.lineSpacing();
}

const TextMeasurer& qtTextMeasurer() {
    // Created on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QtTextMeasurer measurer;
    return measurer;
}

// The height an empty line gets. Both passes use it, so blank lines take the same room in each.
int zeroHeight(const TextMeasurer& measurer, const QFont& labelFont) {
    return measurer.textHeight(labelFont, QStringLiteral("0"));
}

QString kindName(Kind kind) {
    // There is no default, so the compiler can warn when a new kind has no name. The return below
    // serves values outside the enum.
    switch (kind) {
    case Kind::PageControl: return QStringLiteral("PAGECONTROL");
    case Kind::EndPageControl: return QStringLiteral("/PAGECONTROL");
    case Kind::TabSheet: return QStringLiteral("TABSHEET");
    case Kind::EndTabSheet: return QStringLiteral("/TABSHEET");
    case Kind::Table: return QStringLiteral("TABLE");
    case Kind::Tr: return QStringLiteral("TR");
    case Kind::Td: return QStringLiteral("TD");
    case Kind::EndTd: return QStringLiteral("/TD");
    case Kind::EndTr: return QStringLiteral("/TR");
    case Kind::EndTable: return QStringLiteral("/TABLE");
    case Kind::P: return QStringLiteral("P");
    case Kind::EndP: return QStringLiteral("/P");
    case Kind::FieldSet: return QStringLiteral("FIELDSET");
    case Kind::EndFieldSet: return QStringLiteral("/FIELDSET");
    case Kind::SP: return QStringLiteral("SP");
    case Kind::BR: return QStringLiteral("BR");
    case Kind::Label: return QStringLiteral("LABEL");
    case Kind::A: return QStringLiteral("A");
    case Kind::Input: return QStringLiteral("INPUT");
    case Kind::Navigator: return QStringLiteral("NAVIGATOR");
    case Kind::DbGrid: return QStringLiteral("DBGRID");
    case Kind::DbChart: return QStringLiteral("DBCHART");
    }
    return {};
}

// Gives the marker as "KIND=value". A table aligned "LR" with 2 columns, 150 wide and 40 high,
// reads "TABLE=LR;2;150;40;100;50" when its columns are 100 and 50.
QString Marker::toText() const {
    QString value;
    switch (kind) {
    case Kind::SP:
        // The line's two numbers packed as the marker line has always shown
        // them; the layout reads the numbers, so a wide line cannot spill
        // into the height.
        value = QString::number(qint64(lineHeight) * 10000 + lineWidth);
        break;
    case Kind::Tr:
    case Kind::Td:
        value = QString::number(number.value_or(0));
        break;
    // A field set not yet ended has no number and shows an empty value, unlike a row or cell,
    // which shows 0.
    case Kind::FieldSet:
        if (number)
            value = QString::number(*number);
        break;
    case Kind::P:
    case Kind::DbGrid:
        value = text;
        break;
    case Kind::Table: {
        value = table.align + u';' + QString::number(table.columns) + u';' + QString::number(table.width) +
                u';' + QString::number(table.height);
        for (const int w : table.widths)
            value += u';' + QString::number(w);
        break;
    }
    default:
        break;
    }
    return kindName(kind) + u'=' + value;
}

// Returns the marker's index. Markers are only appended, so the index holds until the list is
// cleared, and the pen uses it to fill the marker in later.
int MarkerList::add(Marker marker) {
    list_.push_back(std::move(marker));
    return int(list_.size()) - 1;
}

int MarkerList::add(Kind kind) {
    Marker m;
    m.kind = kind;
    if (kind == Kind::Tr || kind == Kind::Td)
        m.number = 0;  // written "0", set when the row or cell ends
    return add(std::move(m));
}

QStringList MarkerList::lines() const {
    QStringList out;
    out.reserve(count());
    for (const Marker& m : list_)
        out << m.toText();
    return out;
}

TableValue tableValue(const QString& align, int columns, int width, int height, std::span<const int> widths) {
    TableValue t;
    t.align = align;
    t.columns = columns;
    t.width = width;
    t.height = height;
    // A width of 0 ends the list, and a missing one is written as -1. For 3 columns, widths 100,
    // 0, 50 leave just 100, while widths 100, 50 become 100, 50, -1.
    for (int i = 0; i < columns; ++i) {
        const int w = size_t(i) < widths.size() ? widths[size_t(i)] : -1;
        if (w == 0)
            break;
        t.widths.push_back(w);
    }
    return t;
}

// ---- tag pass -------------------------------------------------------------------

void TagPen::reset() {
    markers.clear();
    tables_.clear();
    XX = YY = DX = DY = 0;
    // -1 means that no line marker exists yet, and setLine then does nothing.
    SP = -1;
    IsFieldSet = false;
    FieldSetWidth = 0;
    maxWidth = maxHeight = 0;
    FW = FH = 0;
}

// XX is 0 only while nothing with a width stands on the line, so this adds the marker ahead of the
// line's first item. The line's measures are not known yet; setLine writes them when the line
// ends.
void TagPen::startLine() {
    if (XX == 0)
        SP = markers.add(Kind::SP);
}

void TagPen::setLine() {
    if (SP >= 0 && SP < markers.count()) {
        markers[SP].lineHeight = YY;
        markers[SP].lineWidth = XX;
    }
}

void TagPen::placeControl(Kind kind, std::unique_ptr<Item> item) {
    startLine();
    // The measures are read before the item is moved into its marker, after which the pointer is
    // empty.
    const int w = item->width();
    const int h = item->height();
    Marker m;
    m.kind = kind;
    m.item = std::move(item);
    markers.add(std::move(m));
    XX += w;
    YY = std::max(YY, h);
    DX = std::max(DX, XX);
}

void TagPen::placeLabel(std::unique_ptr<Item> item, int width) {
    // Taken before XX moves on. In a field set the first label of a line takes up the widest first
    // label so far: widths 40, 60 and 50 on three lines advance the pen by 40, 60 and 60.
    const bool first = XX == 0;
    startLine();
    if (first && IsFieldSet)
        FieldSetWidth = std::max(FieldSetWidth, width);
    const int h = item->height();
    Marker m;
    m.kind = Kind::Label;
    m.item = std::move(item);
    markers.add(std::move(m));
    XX += first && IsFieldSet ? FieldSetWidth : width;
    YY = std::max(YY, h);
    DX = std::max(DX, XX);
}

// Ends the line even when it is empty. A line whose tallest item is 20 moves DY down by 22; a
// blank one uses the height of "0" instead.
void TagPen::ParseBR(const TextMeasurer& measurer, const QFont& labelFont) {
    markers.add(Kind::BR);
    if (XX > 0)
        setLine();
    if (YY == 0)
        YY = zeroHeight(measurer, labelFont);
    DY += YY + 2;
    XX = 0;
    YY = 0;
}

// Ends a started line without adding a marker and leaves an empty one alone. The paragraph and
// field set markers that follow make the layout pass close its line by itself.
void TagPen::closeLine() {
    if (XX > 0) {
        setLine();
        DY += YY + 2;
        XX = 0;
        YY = 0;
    }
}

void TagPen::beginParagraph(const QString& align) {
    closeLine();
    Marker m;
    m.kind = Kind::P;
    m.text = align;
    markers.add(std::move(m));
}

void TagPen::endParagraph() {
    closeLine();
    markers.add(Kind::EndP);
}

// Returns the marker's index, which the caller has to hand to endFieldSet: the label width is
// known only when all the lines have been seen.
int TagPen::beginFieldSet() {
    closeLine();
    const int index = markers.add(Kind::FieldSet);
    FieldSetWidth = 0;
    IsFieldSet = true;
    XX = 0;
    YY = 0;
    return index;
}

void TagPen::endFieldSet(int marker) {
    closeLine();
    IsFieldSet = false;
    if (marker >= 0 && marker < markers.count())
        markers[marker].number = FieldSetWidth;
    markers.add(Kind::EndFieldSet);
}

void TagPen::beginTabSheet(int pageControlExtraWidth, int pageControlExtraHeight) {
    // A line the previous sheet left open is measured before the pen moves
    // to the new sheet (it would otherwise keep a line height of 0).
    closeLine();
    FW = pageControlExtraWidth;
    FH = pageControlExtraHeight;
    // Every sheet is measured from zero; endTabSheet then folds its extent into the maximum.
    XX = YY = DX = DY = 0;
    markers.add(Kind::TabSheet);
}

void TagPen::endTabSheet() {
    markers.add(Kind::EndTabSheet);
    // The window has to hold the largest sheet in each direction: sheets of 300 by 200 and 250 by
    // 400 give 300 by 400.
    maxWidth = std::max(maxWidth, DX);
    maxHeight = std::max(maxHeight, DY);
}

void TagPen::placeGrid(std::unique_ptr<Item> item, const QString& widthText) {
    startLine();
    XX = item->width();
    YY = item->height();
    Marker m;
    m.kind = Kind::DbGrid;
    // Kept as text because a percentage can only be worked out in the layout pass, when the
    // window's width is known.
    m.text = widthText;
    m.item = std::move(item);
    markers.add(std::move(m));
    setLine();
    DX = std::max(DX, XX);
    // A grid ends its line at once, so the next control starts below it.
    DY += YY + 2;
    XX = 0;
    YY = 0;
}

void TagPen::placeChart(std::unique_ptr<Item> item, const TextMeasurer& measurer, const QFont& labelFont) {
    if (XX > 0)
        ParseBR(measurer, labelFont);
    startLine();
    XX = item->width();
    YY = item->height();
    Marker m;
    m.kind = Kind::DbChart;
    m.item = std::move(item);
    markers.add(std::move(m));
    DX = std::max(DX, XX);
    DY += YY + 2;
    // Must run before XX and YY are cleared, since it copies them into the line's marker.
    setLine();
    XX = 0;
    YY = 0;
}

namespace {

// The sum of the measures up to the first that nothing reached.
int measured(const std::vector<int>& sizes) {
    int sum = 0;
    for (const int s : sizes) {
        // -1 marks an entry no cell has reached: 100, 50, -1, 30 sums to 150.
        if (s == -1)
            break;
        sum += s;
    }
    return sum;
}

// Keeps the largest size seen at an index, so a column is as wide as its widest cell and a row as
// high as its tallest. Entries skipped while growing are -1.
void widen(std::vector<int>& sizes, int index, int size) {
    if (size_t(index) >= sizes.size())
        sizes.resize(size_t(index) + 1, -1);
    sizes[size_t(index)] = std::max(sizes[size_t(index)], size);
}

} // namespace

// Saves the pen, because each cell resets it to measure its own contents. Open tables form a
// stack, so a table may stand inside another's cell.
void TagPen::beginTable(const QString& align, int columns, int width, int height, const TextMeasurer& measurer,
                        const QFont& labelFont) {
    if (XX > 0)
        ParseBR(measurer, labelFont);
    OpenTable t;
    t.XX = XX;
    t.YY = YY;
    t.DX = DX;
    t.DY = DY;
    t.align = align;
    t.columns = columns;
    t.width = width;
    t.height = height;
    t.tableMarker = markers.add(Kind::Table);
    tables_.push_back(std::move(t));
}

bool TagPen::endTable() {
    if (tables_.empty())
        return false;
    // Moved out of the stack before the pop, since a reference to the last entry would dangle
    // afterwards.
    const OpenTable t = std::move(tables_.back());
    tables_.pop_back();
    const int W = measured(t.widths);
    const int H = std::max(measured(t.heights), t.height);
    // The marker gets the width of the contents, not the written one. Columns of 100 and 50, rows
    // of 20 and 30 and a written height of 40 give a width of 150 and a height of 50.
    markers[t.tableMarker].table = tableValue(t.align, t.columns, W, H, t.widths);
    markers.add(Kind::EndTable);
    XX = 0;
    YY = 0;
    // The written width counts only here, in the extent of the block around the table.
    DX = std::max({t.DX, t.width, W});
    DY = t.DY + H + 2;
    return true;
}

void TagPen::beginRow() {
    if (tables_.empty())
        return;
    OpenTable& t = tables_.back();
    t.col = 0;
    t.trMarker = markers.add(Kind::Tr);
}

void TagPen::endRow() {
    if (tables_.empty() || tables_.back().trMarker < 0)
        return;
    OpenTable& t = tables_.back();
    // The height was not known when the row began, so it goes into the row's marker now.
    markers[t.trMarker].number = size_t(t.row) < t.heights.size() ? t.heights[size_t(t.row)] : -1;
    t.trMarker = -1;
    markers.add(Kind::EndTr);
    t.row += 1;
}

bool TagPen::beginCell() {
    if (tables_.empty())
        return false;
    tables_.back().tdMarker = markers.add(Kind::Td);
    // The cell is measured from zero. The pen of the block around the table is kept in the
    // OpenTable until endTable.
    XX = YY = DX = DY = 0;
    return true;
}

bool TagPen::endCell(int width, const TextMeasurer& measurer, const QFont& labelFont) {
    if (tables_.empty() || tables_.back().tdMarker < 0)
        return false;
    // A written width takes the place of the measured one, even when the contents are wider.
    if (width > 0)
        DX = width;
    // The open line has to be ended before DY is recorded, or the cell's height would lack its
    // last line.
    if (XX > 0)
        ParseBR(measurer, labelFont);
    OpenTable& t = tables_.back();
    widen(t.widths, t.col, DX);
    widen(t.heights, t.row, DY);
    t.col += 1;
    markers[t.tdMarker].number = DY;
    t.tdMarker = -1;
    markers.add(Kind::EndTd);
    return true;
}

// ---- sizing -----------------------------------------------------------------------

WindowSizing sizeWindow(int maxWidth, int maxHeight, std::span<const int> buttonWidths, int frmWidth,
                        int PW, int PH, int FW, int FH) {
    WindowSizing s;
    s.maxWidth = maxWidth;
    s.maxHeight = maxHeight;
    if (!buttonWidths.empty()) {
        int total = 0;
        for (const int w : buttonWidths)
            total += w + kButtonGap;
        // Gaps stand between the buttons only, so the one added after the last is taken off again.
        total -= kButtonGap;
        s.maxWidth = std::max(s.maxWidth, total);
    }
    constexpr int frame = 0;  // the window frame is not part of the client size
    // The written window width covers the client area, so the extras come off before the
    // comparison. With frmWidth 400, PW 20 and FW 10, contents up to 370 keep the client at 400;
    // wider contents widen it.
    const int w = std::max(frmWidth - frame - PW - FW, s.maxWidth);
    s.maxWidth = w;
    s.clientWidth = w + PW + FW;
    // Each finished line added 2 below itself, and the last line does not need it.
    s.clientHeight = s.maxHeight + PH + FH - 2;
    return s;
}

std::vector<int> buttonLefts(std::span<const int> buttonWidths, int clientWidth) {
    std::vector<int> lefts(buttonWidths.size());
    int x = clientWidth - kButtonGap;
    // Runs from right to left, so the last button stands at the right edge and the order is kept.
    // The test comes before the decrement takes effect because an unsigned index cannot go below
    // 0.
    for (size_t i = buttonWidths.size(); i-- > 0;) {
        x -= buttonWidths[i];
        lefts[i] = x;
        x -= kButtonGap;
    }
    return lefts;
}

// ---- layout pass ------------------------------------------------------------------

LayoutPass::Table& LayoutPass::table() { return tables_.empty() ? noTable_ : tables_.back(); }

int LayoutPass::columnWidth(const Table& t) const {
    if (t.col < 0)
        return 0;
    // Columns left out of the marker's list count as 0 wide, before their share of the spare room.
    const int listed = size_t(t.col) < t.widths.size() ? t.widths[size_t(t.col)] : 0;
    if (t.col < t.columns - 1)
        return listed + t.share;
    return t.col == t.columns - 1 ? listed + t.lastShare : listed;
}

// Must add the same height as TagPen::closeLine, or items would drift away from the measured
// extents.
void LayoutPass::closeLine() {
    if (pen_.XX > 0)
        pen_.DY += pen_.YY + 2;
    pen_.XX = 0;
    pen_.YY = 0;
}

void LayoutPass::place(Marker& m, bool labelColumn, bool useFX) {
    if (!m.item)
        return;
    const int w = m.item->width();
    const int h = m.item->height();
    // A field set's first label is shifted so that it ends at the common label width: a label of
    // 40 in a width of 60 gets FX = 20. What follows starts at 20 + 40 = 60, so the inputs of all
    // lines begin in one column. FX stays until another line's first label changes it or the field
    // set ends.
    if (labelColumn && pen_.XX == 0 && IsFieldSet)
        FX = FieldSetWidth - w;
    const int left = pen_.BX + (useFX ? FX : 0) + pen_.XX;
    // Centres the item in its line: an item 20 high in a line of 30 stands 5 lower.
    m.item->setPos(left, pen_.BY + pen_.DY + (LH - h) / 2);
    pen_.XX += w;
    pen_.YY = std::max(pen_.YY, h);
}

void LayoutPass::run(MarkerList& markers, int maxWidth) {
    pen_ = Pen{};
    pen_.DX = maxWidth;
    maxWidth_ = maxWidth;
    align_ = u'L';
    FX = LH = SP = 0;
    IsFieldSet = false;
    FieldSetWidth = 0;
    tables_.clear();

    // Moves the start of a line by the room left in its block. A line of 100 in a block of 300
    // starts at 200 for right and at 100 for centre; left leaves XX alone.
    auto alignLine = [this] {
        if (align_ == u'R')
            pen_.XX = pen_.DX - SP;
        else if (align_ == u'C')
            pen_.XX = (pen_.DX - SP) / 2;
    };

    for (Marker& m : markers) {
        switch (m.kind) {
        case Kind::TabSheet:
            // Positions start again at the origin, since every sheet has its own area.
            pen_ = Pen{};
            pen_.DX = maxWidth_;
            break;
        case Kind::Table: {
            Table t;
            t.savedAlign = align_;
            // Rows and cells move the pen freely, and EndTable puts this copy back.
            t.saved = pen_;
            t.align = m.table.align.toUpper();
            t.height = m.table.height;
            t.widths = m.table.widths;
            const int columns = m.table.columns;
            // A table widens to the width its block has: the content's
            // width, or for a table in a cell that cell's (the content's
            // would push it out of the cell).
            const int room = pen_.DX;
            if (room > m.table.width && columns > 0) {
                // Every column but the last gets the share; the last what
                // is left of the room.
                const qint64 extra = qint64(room) - m.table.width;
                t.columns = columns;
                t.share = int(extra / columns);
                // The last column takes the remainder of the division, so the columns fill the
                // room exactly: 50 spare pixels over 3 columns give 16, 16 and 18.
                t.lastShare = int(extra - qint64(t.share) * (columns - 1));
            }
            pen_.BY += pen_.DY;
            tables_.push_back(std::move(t));
            break;
        }
        case Kind::Tr: {
            Table& t = table();
            t.row = m.number.value_or(0);
            // Each row starts again at the left edge the table had when it was opened.
            pen_.BX = t.saved.BX;
            t.col = 0;
            break;
        }
        case Kind::Td: {
            Table& t = table();
            // The cell becomes the block for its contents, so lines are aligned within it and a
            // table inside it widens to it.
            pen_.DX = columnWidth(t);
            pen_.DY = 0;
            // The table's align text holds one letter per column: with "LRC" the second column is
            // aligned right. Columns past its end are aligned left.
            align_ = t.col >= 0 && t.col < t.align.size() ? t.align[t.col] : QChar(u'L');
            break;
        }
        case Kind::EndTd: {
            Table& t = table();
            pen_.BX += columnWidth(t);
            t.col += 1;
            break;
        }
        case Kind::EndTr:
            pen_.BY += table().row;
            break;
        case Kind::EndTable: {
            if (tables_.empty())
                break;
            const Table t = std::move(tables_.back());
            tables_.pop_back();
            align_ = t.savedAlign;
            pen_ = t.saved;
            pen_.DY += t.height;
            pen_.XX = 0;
            pen_.YY = 0;
            break;
        }
        case Kind::P: {
            const QString a = m.text.toUpper();
            align_ = a == u"RIGHT" ? QChar(u'R') : a == u"CENTER" ? QChar(u'C') : QChar(u'L');
            closeLine();
            break;
        }
        case Kind::EndP:
            align_ = u'L';
            closeLine();
            break;
        case Kind::FieldSet:
            IsFieldSet = true;
            FieldSetWidth = m.number.value_or(0);
            closeLine();
            break;
        case Kind::EndFieldSet:
            // Ends a started line as the tag pass does, so that what follows
            // the field set starts below it.
            IsFieldSet = false;
            // Without this, later lines would keep the shift of the last label.
            FX = 0;
            closeLine();
            break;
        case Kind::SP:
            // The marker stands before the line's items, so the height for centring and the width
            // for aligning are known before the first is placed.
            LH = m.lineHeight;
            SP = m.lineWidth;
            alignLine();
            break;
        case Kind::BR:
            // The same rule for blank lines as in TagPen::ParseBR, and the two must agree.
            if (pen_.YY == 0)
                pen_.YY = zeroHeight(measurer_, labelFont_);
            pen_.DY += pen_.YY + 2;
            pen_.XX = 0;
            pen_.YY = 0;
            break;
        case Kind::Label:
        case Kind::A:
            place(m, true, true);
            break;
        case Kind::Input:
            place(m, false, true);
            break;
        case Kind::Navigator:
            place(m, false, false);
            break;
        case Kind::DbGrid:
        case Kind::DbChart: {
            if (!m.item)
                break;
            if (m.kind == Kind::DbGrid) {
                const qsizetype pct = m.text.indexOf(u'%');
                if (pct >= 0) {
                    QString number = m.text;
                    number.remove(pct, 1);
                    // The percentage is of the whole content width, also inside a cell: "50%" of
                    // 600 gives 300. The product is taken in 64 bits.
                    const int width = int(qint64(rtl::StrToInt(number)) * maxWidth_ / 100);
                    m.item->setWidth(width);
                    // The line's marker holds the provisional width from the tag pass, so the line
                    // is aligned again with the real one.
                    SP = width;
                    alignLine();
                }
            }
            m.item->setPos(pen_.BX + pen_.XX, pen_.BY + pen_.DY);
            pen_.DY += m.item->height() + 2;
            pen_.XX = 0;
            pen_.YY = 0;
            break;
        }
        // Listed although they do nothing, so that the switch names every kind and the compiler
        // can point out a new one.
        case Kind::PageControl:
        case Kind::EndPageControl:
        case Kind::EndTabSheet:
            break;
        }
    }
}

} // namespace layout
