// The break between output pages: the page element's footer and header
// around it, the page count, and on spreadsheet cards a new worksheet.
#include "calc/myexp.h"
#include "platform/sheet/workbook.h"
#include "runtime/document/mywap.h"
#include "runtime/reports/tablecells.h"

namespace {

// The open tables' states, innermost first: the table fields, then what
// each nested table saved of the one around it.
template <class Visit>
void eachOpenTable(TWap& wap, Visit&& visit) {
    if (wap.OpenTables.empty())
        return;
    TWap::TTableState current = wap.TableState();
    visit(current);
    wap.SetTableState(current);
    for (TWap::TOpenTable& t : wap.OpenTables)
        if (t.Outer)
            visit(*t.Outer);
}

} // namespace

void TCard::NewPage() {
    TWap& wap = *FWap;
    TParser& ev = *wap.Evaluator;
    ev.SetVar(QStringLiteral("NEWPAGE"), var::Variant::fromShortInt(1));
    if (wap.Pager)
        ParseSuffix(wap.Pager);
    if (FDevice != u"WAP")
        wap.HTML += wap.PageBreak();
    wap.FPageNumber += 1;
    ev.SetVar(QStringLiteral("PAGE"), var::Variant(wap.FPageNumber));
    wap.RowCount = 0;
    wap.TableRowCount = 0;
    ev.SetVar(QStringLiteral("LINE"), var::Variant(0));
    const bool newSheet = FDevice == u"XLS" && wap.Excelid;
    if (newSheet) {
        sheet::Workbook& book = *wap.Excelid;
        // Each open table borders the rows it wrote on the sheet it leaves.
        eachOpenTable(wap, [&](const TWap::TTableState& t) {
            tablecells::borderRows(book.activeSheet(), t.TableBorder, t.TableRow, t.MaCol, Row);
        });
        sheet::Worksheet& ws = book.addSheet();
        ws.setName(QStringLiteral("Sheet") + QString::number(book.sheetCount()));
        book.activate(ws);
        Row = 0;
        Col = 0;
        // Covered cells are places on the old sheet.
        for (TWap::TOpenTable& t : wap.OpenTables)
            t.Covered.clear();
        wap.SetUpSheet(ws);
    }
    if (wap.Pager)
        ParsePrefix(wap.Pager);
    ev.SetVar(QStringLiteral("NEWPAGE"), var::Variant::fromShortInt(0));
    if (newSheet) {
        // The open tables go on below the page header, each bordering only
        // its own rows on the new sheet.
        eachOpenTable(wap, [&](TWap::TTableState& t) {
            t.TableRow = Row;
            t.MaCol = 0;
        });
    }
}
