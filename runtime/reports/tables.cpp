// Tables (table, tr, td, th) in the three modes: layout markers for the
// card window, markup for HTML, and in spreadsheets cells with their
// alignment, sizes, merges and borders; and the row counting of tr that
// breaks pages.
#include "calc/myexp.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/workbook.h"
#include "runtime/document/mywap.h"
#include "runtime/document/scopeguard.h"
#include "runtime/reports/tablecells.h"

#include <algorithm>
#include <optional>

namespace {

const QString kGridStyle =
    QStringLiteral(" style=\"border-collapse: collapse\" bordercolor=\"175591\" border=\"1\" width=\"100%\"");

// Every attribute but `yy` in document order (`cnd` too: tables take no
// guard), after the line of the element.
template <class Take>
void eachAttribute(TCard& card, xml::Node Node, Take&& take) {
    card.TakeLine(Node);
    for (xml::Attribute a : Node.attributes())
        if (a.nameUtf8() != "yy")
            take(a.nameUtf8(), a);
}

// An echoed attribute: a blank, the name, "=", the value in double quotes.
void echo(QString& s, const xml::Attribute& a, const QString& value) {
    s += u' ';
    s += a.name();
    s += QLatin1String("=\"");
    s += value;
    s += u'"';
}

// A cell's alignment words in any letter case; other words set nothing.
std::optional<sheet::HAlign> horizontal(const QString& word) {
    if (word.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
        return sheet::HAlign::Center;
    if (word.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0)
        return sheet::HAlign::Left;
    if (word.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
        return sheet::HAlign::Right;
    return std::nullopt;
}

std::optional<sheet::VAlign> vertical(const QString& word) {
    if (word.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
        return sheet::VAlign::Center;
    if (word.compare(QLatin1String("top"), Qt::CaseInsensitive) == 0)
        return sheet::VAlign::Top;
    if (word.compare(QLatin1String("bottom"), Qt::CaseInsensitive) == 0)
        return sheet::VAlign::Bottom;
    return std::nullopt;
}

void setLine(TWap& wap, int line) { wap.Evaluator->SetVar(QStringLiteral("LINE"), var::Variant(line)); }

// The row page-break steps of tr: the report's rows per page, then the
// table's. A page break comes before the row that would pass the limit;
// rows the page bands write during the break are counted on the new page.
void countRow(TCard& card) {
    TWap& wap = *card.FWap;
    auto pageFull = [&](int count, int perPage) {
        if (count < perPage || wap.NP)
            return;
        wap.NP = true;
        Finally notBreaking([&wap] { wap.NP = false; });
        card.NewPage();
        card.Enable = true;
    };
    if (wap.RowsPerPage > 0) {
        pageFull(wap.RowCount, wap.RowsPerPage);
        wap.RowCount += 1;
        setLine(wap, wap.RowCount);
    }
    if (wap.TableRowsPerPage > 0) {
        pageFull(wap.TableRowCount, wap.TableRowsPerPage);
        wap.TableRowCount += 1;
        setLine(wap, wap.TableRowCount);
    }
}

// The worksheet of a spreadsheet card; null outside spreadsheet mode.
sheet::Worksheet* activeSheet(TCard& card) {
    return card.IsSheet() && card.FWap->Excelid ? &card.FWap->Excelid->activeSheet() : nullptr;
}

// ---- native ---------------------------------------------------------------------------

void nativeTable(TCard& card, xml::Node Node) {
    TWap& wap = *card.FWap;
    QString align;
    int columns = 0, width = 0, height = 0;
    eachAttribute(card, Node, [&](std::string_view name, const xml::Attribute& a) {
        if (name == "align")
            align = card.EV(a.value());
        else if (name == "columns")
            columns = rtl::StrToInt(card.EV(a.value()));
        else if (name == "width")
            width = rtl::StrToInt(card.EV(a.value()));
        else if (name == "height")
            height = rtl::StrToInt(card.EV(a.value()));
        else if (name == "rows")
            wap.TableRowsPerPage = rtl::StrToInt(card.EV(a.value()));
    });
    if (card.Enable) {
        wap.TableRowCount = 0;
        setLine(wap, wap.RowCount);
        if (card.WindowTag("table"))
            card.Pen.beginTable(align, columns, width, height, *card.Measurer, card.FLabelFont);
    }
    card.ParseBlock(Node);
    // The end closes the table that is open, also one opened by an earlier
    // run of this element (a report's header).
    if (card.Enable)
        card.Pen.endTable();
}

void nativeRow(TCard& card, xml::Node Node) {
    card.TakeLine(Node);
    if (card.Enable) {
        countRow(card);
        card.Pen.beginRow();
    }
    card.ParseBlock(Node);
    if (card.Enable)
        card.Pen.endRow();
}

void nativeCell(TCard& card, xml::Node Node) {
    int width = 0;
    eachAttribute(card, Node, [&](std::string_view name, const xml::Attribute& a) {
        if (name == "width")
            width = rtl::StrToInt(card.EV(a.value()));
        else if (name == "height")
            rtl::StrToInt(card.EV(a.value()));  // read, no effect
    });
    // Outside a table the cell is no cell: its content goes on the lines of
    // the block around it.
    const bool cell = card.Pen.beginCell();
    card.ParseBlock(Node);
    if (cell)
        card.Pen.endCell(width, *card.Measurer, card.FLabelFont);
}

// ---- HTML and spreadsheet ---------------------------------------------------------

void htmlTable(TCard& card, xml::Node Node) {
    TWap& wap = *card.FWap;
    if (card.Enable) {
        TWap::TOpenTable open;
        if (!wap.OpenTables.empty())
            open.Outer = wap.TableState();
        wap.MaCol = wap.TableBorder = wap.TableRowsPerPage = wap.TableRowCount = 0;
        wap.TableRow = card.Row;
        setLine(wap, 0);
        wap.TableAlign.clear();
        wap.TableColumns = 0;
        QString s = QStringLiteral("<table");
        eachAttribute(card, Node, [&](std::string_view a, const xml::Attribute& attr) {
            const QString v = card.EV(attr.value());
            if (a == "rows") {
                wap.TableRowsPerPage = rtl::StrToInt(v);
                wap.TableRowCount = 0;
                setLine(wap, wap.RowCount);
            } else if (a == "align") {
                wap.TableAlign = v;
            } else if (a == "columns") {
                wap.TableColumns = rtl::StrToInt(v);
            } else {
                if (a == "border")
                    wap.TableBorder = rtl::StrToInt(attr.value());
                echo(s, attr, v);
            }
        });
        if (wap.TableColumns > 0) {
            s += kGridStyle;
        } else if (!wap.TableAlign.isEmpty()) {
            s += QLatin1String(" align=\"");
            s += wap.TableAlign;
            s += u'"';
        }
        s += QLatin1String(">\r\n");
        wap.HTML += s;
        // Its covered cells start empty; those of the tables around it are
        // looked up through them.
        wap.OpenTables.push_back(std::move(open));
    }
    card.ParseBlock(Node);
    if (!card.Enable)
        return;
    wap.HTML += QLatin1String("</table>\r\n");
    wap.TableAlign.clear();
    wap.TableColumns = 0;
    if (sheet::Worksheet* ws = activeSheet(card))
        tablecells::borderRows(*ws, wap.TableBorder, wap.TableRow, wap.MaCol, card.Row);
    // The table it was nested in goes on where it was.
    if (!wap.OpenTables.empty()) {
        const std::optional<TWap::TTableState> outer = std::move(wap.OpenTables.back().Outer);
        wap.OpenTables.pop_back();
        if (outer)
            wap.SetTableState(*outer);
    }
}

void htmlRow(TCard& card, xml::Node Node) {
    TWap& wap = *card.FWap;
    card.TakeLine(Node);
    if (card.Enable) {
        countRow(card);
        QString s;  // the echoed attributes, as in a cell
        wap.trcolor.clear();
        wap.oddcolor.clear();
        wap.evncolor.clear();
        eachAttribute(card, Node, [&](std::string_view a, const xml::Attribute& attr) {
            QString v = card.EV(attr.value());
            if (a == "bgcolor")
                wap.trcolor = std::move(v);
            else if (a == "oddcolor")
                wap.oddcolor = std::move(v);
            else if (a == "evncolor")
                wap.evncolor = std::move(v);
            else
                echo(s, attr, v);
        });
        if (!wap.oddcolor.isEmpty() || !wap.evncolor.isEmpty())
            wap.oddevn += 1;
        wap.HTML += QLatin1String("<tr");
        wap.HTML += s;
        wap.HTML += QLatin1String(">\r\n");
    }
    wap.TableCol = 0;
    card.ParseBlock(Node);
    if (card.Enable) {
        wap.HTML += QLatin1String("</tr>\r\n");
        card.Row += 1;
        card.Col = 0;
    }
}

// The values of a cell that the spreadsheet reads, as the first pass over
// its attributes interpolated them.
struct CellValues {
    QString align, rowspan, colspan;
};

// The worksheet side of a cell start: the cursor past covered cells, the
// second pass over the attributes, the sizes, the span marked and merged.
// Answers the column span.
int sheetCell(TCard& card, sheet::Worksheet& ws, xml::Node Node, bool th, const CellValues& values) {
    TWap& wap = *card.FWap;
    if (card.Col == 0)
        card.Col = tablecells::freeColumn(wap.OpenTables, card.Row, card.Col);
    int width = 0, height = 0, rowspan = 1, colspan = 1;
    for (xml::Attribute a : Node.attributes()) {
        const std::string_view name = a.nameUtf8();
        if (name == "align") {
            if (const auto h = horizontal(values.align))
                ws.setHorizontalAlignment(sheet::Area::cell(card.Row + 1, card.Col + 1), *h);
        } else if (name == "valign") {
            if (const auto v = vertical(a.value()))
                ws.setVerticalAlignment(sheet::Area::cell(card.Row + 1, card.Col + 1), *v);
        } else if (name == "width") {
            width = rtl::StrToInt(a.value());
        } else if (name == "height") {
            height = rtl::StrToInt(a.value());
        } else if (name == "rowspan") {
            rowspan = rtl::StrToInt(values.rowspan);
        } else if (name == "colspan") {
            colspan = rtl::StrToInt(values.colspan);
        }
    }
    const sheet::Area cell = sheet::Area::cell(card.Row + 1, card.Col + 1);
    if (th) {
        ws.setHorizontalAlignment(cell, sheet::HAlign::Center);
        ws.setVerticalAlignment(cell, sheet::VAlign::Center);
    }
    if (width > 0)
        ws.setColumnWidth(card.Col + 1, width / 7.0);
    if (height > 0)
        ws.setRowHeight(card.Row + 1, height);
    // A span of 0 would leave the cursor on the cell for the next one to
    // overwrite.
    rowspan = std::max(rowspan, 1);
    colspan = std::max(colspan, 1);
    const sheet::Area span = tablecells::span(card.Row, card.Col, rowspan, colspan);
    if (!wap.OpenTables.empty())
        wap.OpenTables.back().Covered.insert(span);
    card.Range = sheet::columnName(span.left) + QString::number(span.top) + QLatin1String("..") +
                 sheet::columnName(span.right) + QString::number(span.bottom);
    if (!span.isCell())
        ws.merge(span);
    return colspan;
}

void htmlCell(TCard& card, xml::Node Node) {
    TWap& wap = *card.FWap;
    const bool th = Node.nameUtf8() == "th";
    sheet::Worksheet* ws = activeSheet(card);
    int colspan = 1;
    if (card.Enable) {
        // The echoed attributes; the tag goes straight into the output once
        // they are evaluated (an evaluation error marks the output first).
        QString s;
        QString colour;
        CellValues values;
        eachAttribute(card, Node, [&](std::string_view a, const xml::Attribute& attr) {
            QString v = card.EV(attr.value());
            if (a == "bgcolor") {
                colour = std::move(v);
                return;
            }
            echo(s, attr, v);
            if (a == "align")
                values.align = std::move(v);
            else if (a == "rowspan")
                values.rowspan = std::move(v);
            else if (a == "colspan")
                values.colspan = std::move(v);
        });
        if (colour.isEmpty()) {
            if (!wap.oddcolor.isEmpty() && wap.oddevn % 2 != 0)
                colour = wap.oddcolor;
            else if (!wap.evncolor.isEmpty() && wap.oddevn % 2 == 0)
                colour = wap.evncolor;
            else
                colour = wap.trcolor;
        }
        QString& out = wap.HTML;
        out += th ? QLatin1String("<th") : QLatin1String("<td");
        out += s;
        if (!colour.isEmpty()) {
            out += QLatin1String(" bgcolor=\"");
            out += colour;
            out += u'"';
        }
        if (!th && !wap.TableAlign.isEmpty()) {
            wap.TableCol += 1;
            if (wap.TableAlign.size() >= wap.TableCol) {
                const QChar letter = wap.TableAlign[wap.TableCol - 1];
                if (letter == u'C')
                    out += QLatin1String(" align=\"center\"");
                else if (letter == u'R')
                    out += QLatin1String(" align=\"right\"");
            }
        }
        out += u'>';
        if (ws)
            colspan = sheetCell(card, *ws, Node, th, values);
    }
    card.ParseBlock(Node);
    if (!card.Enable)
        return;
    if (ws) {
        // Past the cell, its span and the cells covered from rows above.
        card.Col = wap.OpenTables.empty() ? card.Col + colspan
                                          : tablecells::freeColumn(wap.OpenTables, card.Row, card.Col);
        wap.MaCol = std::max(wap.MaCol, card.Col);
    }
    wap.HTML += th ? QLatin1String("</th>\r\n") : QLatin1String("</td>\r\n");
}

} // namespace

void TCard::_table(xml::Node Node) {
    if (IsNative())
        nativeTable(*this, Node);
    else
        htmlTable(*this, Node);
}

void TCard::_tr(xml::Node Node) {
    if (IsNative())
        nativeRow(*this, Node);
    else
        htmlRow(*this, Node);
}

void TCard::_td(xml::Node Node) {
    if (IsNative())
        nativeCell(*this, Node);
    else
        htmlCell(*this, Node);
}
