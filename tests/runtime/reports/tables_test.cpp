// Tables in HTML output, in spreadsheet cells and on card windows, and the
// page breaks that rows per page give.
#include "runtime/cardfixture.h"
#include "common/outsidereaders.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/workbook.h"
#include "runtime/windows/myfrm.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using cardtest::deck;
using cardtest::Doc;

// Checks what table, tr, td and th do in three kinds of output: HTML text, cells of a workbook and
// labels on a card window. The HTML tests mostly run a whole deck and compare its text, while the
// sheet and page break tests use TableDoc, which prepares a card and lets the test choose the
// mode. The window tests replace text measuring with fixed numbers, so that positions can be
// worked out by hand. Several tests also read the state that tables share through the document,
// such as the list of open tables, the align letters and the row counts.
const QString kBreak = QStringLiteral("<div style=\"page-break-after: always\"></div>\r\n");

// A row of one cell, as the markup writes it.
QString row(const QString& cell) { return "<tr>\r\n<td>" + cell + "</td>\r\n</tr>\r\n"; }

// A document whose start card "c" is empty, with the statements under test
// in card "t" and a page element in card "pg"; the test runs "t" by hand in
// the mode it needs.
struct TableDoc : Doc {
    // The card under test, set once the document has run, together with the workbook that runSheet
    // fills and the tests read afterwards.
    TCard* t = nullptr;
    sheet::Workbook book;
    explicit TableDoc(const QString& body, const QString& page = QString()) {
        load("<wml>\n<card id=\"c\" type=\"SUB\"/>\n<card id=\"t\">" + body + "</card>\n<card id=\"pg\">" + page +
             "</card>\n</wml>");
        // The document runs once with its empty start card, so that card "t" can then be run in a
        // prepared document. What this first run wrote is cleared at the end.
        wap.Run();
        t = card("t");
        // No report runs here to register a page element, so the test does it by hand. Without a
        // page the pager stays as the run left it.
        if (!page.isEmpty())
            wap.Pager = card("pg")->MyTag.firstChild();
        wap.HTML.clear();
    }
    // The statements on a spreadsheet card's first sheet, from its cell A1.
    void runSheet() {
        // Sets by hand what the sheet output reads, instead of going through the card's Run. Row
        // and Col are a cursor that counts from zero, so 0, 0 is A1.
        t->FDevice = "XLS";
        wap.Excelid = &book;
        t->Row = t->Col = 0;
        t->ParseBlock(t->MyTag);
    }
    sheet::Worksheet& ws() { return book.activeSheet(); }
    // Row and column count from one here, unlike the card's cursor: 1, 1 is A1.
    QString text(int r, int c) { return ws().value(r, c).text; }
};

// ---- HTML ---------------------------------------------------------------------------

TEST(TablesHtml, MarkupOfTablesRowsAndCells) {
    struct Case {
        const char* what;
        QString body;
        QString html;
    };
    // In the colour case the count of coloured rows goes on from table to table: row 1 is odd and
    // gets "o", row 2 is even and gets "e". Row 4 is the third and has no odd colour, so its own
    // "t" goes to the cell; row 5 is the fourth and has no even colour, so it stays plain. The row
    // "x" in between is not counted.
    const Case cases[] = {
        {"letters C, L, R align the cells in turn",
         "<table align=\"CLR\"><tr><td>a</td><td>b</td><td>c</td></tr></table>",
         "<table align=\"CLR\">\r\n<tr>\r\n<td align=\"center\">a</td>\r\n<td>b</td>\r\n<td align=\"right\">c</td>\r\n"
         "</tr>\r\n</table>\r\n"},
        {"lower-case letters align nothing",
         "<table align=\"clr\"><tr><td>a</td><td>b</td><td>c</td></tr></table>",
         "<table align=\"clr\">\r\n<tr>\r\n<td>a</td>\r\n<td>b</td>\r\n<td>c</td>\r\n</tr>\r\n</table>\r\n"},
        {"a th takes no letter; cells past the letters get none",
         "<table align=\"CR\"><tr><th>h</th><td>a</td><td>b</td><td>c</td></tr></table>",
         "<table align=\"CR\">\r\n<tr>\r\n<th>h</th>\r\n<td align=\"center\">a</td>\r\n<td align=\"right\">b</td>\r\n"
         "<td>c</td>\r\n</tr>\r\n</table>\r\n"},
        {"columns write the grid style instead of align; the letters still apply",
         "<table width=\"50%\" columns=\"2\" align=\"RC\"><tr><td>a</td><td>b</td></tr></table>",
         "<table width=\"50%\" style=\"border-collapse: collapse\" bordercolor=\"175591\" border=\"1\" width=\"100%\">"
         "\r\n<tr>\r\n<td align=\"right\">a</td>\r\n<td align=\"center\">b</td>\r\n</tr>\r\n</table>\r\n"},
        {"other attributes are echoed in document order, interpolated; rows is not",
         "<table id=\"t$(1+1)\" rows=\"5\" class=\"x\" border=\"1\" cellpadding=\"2\"><tr class=\"r\" id=\"$(3)\">"
         "<td width=\"9\" nowrap=\"nowrap\">a</td></tr></table>",
         "<table id=\"t2\" class=\"x\" border=\"1\" cellpadding=\"2\">\r\n<tr class=\"r\" id=\"3\">\r\n"
         "<td width=\"9\" nowrap=\"nowrap\">a</td>\r\n</tr>\r\n</table>\r\n"},
        {"row colours alternate over the tables of the run; a row without them does not count",
         "<table><tr oddcolor=\"o\" evncolor=\"e\"><td>1</td></tr><tr><td>x</td></tr></table>"
         "<table><tr oddcolor=\"o\" evncolor=\"e\"><td>2</td><td bgcolor=\"own\">3</td></tr>"
         "<tr bgcolor=\"t\" evncolor=\"e\"><td>4</td></tr><tr oddcolor=\"o\"><td>5</td></tr></table>",
         "<table>\r\n<tr>\r\n<td bgcolor=\"o\">1</td>\r\n</tr>\r\n" + row("x") + "</table>\r\n"
         "<table>\r\n<tr>\r\n<td bgcolor=\"e\">2</td>\r\n<td bgcolor=\"own\">3</td>\r\n</tr>\r\n"
         "<tr>\r\n<td bgcolor=\"t\">4</td>\r\n</tr>\r\n" + row("5") + "</table>\r\n"},
        {"a value is interpolated once: a stored $5 stays $5",
         "<setvar name=\"t\" value=\"'$$5'\"/><table><tr><td title=\"$t\" bgcolor=\"$t\">a</td></tr></table>",
         "<table>\r\n<tr>\r\n<td title=\"$5\" bgcolor=\"$5\">a</td>\r\n</tr>\r\n</table>\r\n"},
        {"after a nested table the outer letters go on with the outer cells",
         "<table align=\"RC\"><tr><td><table align=\"C\"><tr><td>i</td></tr></table></td><td>b</td></tr></table>",
         "<table align=\"RC\">\r\n<tr>\r\n<td align=\"right\"><table align=\"C\">\r\n<tr>\r\n<td align=\"center\">i</td>"
         "\r\n</tr>\r\n</table>\r\n</td>\r\n<td align=\"center\">b</td>\r\n</tr>\r\n</table>\r\n"},
        {"cnd is an attribute like any other",
         "<table cnd=\"0\"><tr cnd=\"x\"><td cnd=\"1\">a</td></tr></table>",
         "<table cnd=\"0\">\r\n<tr cnd=\"x\">\r\n<td cnd=\"1\">a</td>\r\n</tr>\r\n</table>\r\n"},
        {"sizes and spans are echoed as written and converted nowhere",
         "<table width=\"100%\"><tr><td width=\"50%\" rowspan=\"x\" colspan=\"0\">a</td></tr></table>",
         "<table width=\"100%\">\r\n<tr>\r\n<td width=\"50%\" rowspan=\"x\" colspan=\"0\">a</td>\r\n</tr>\r\n"
         "</table>\r\n"},
        {"rows and cells outside a table are written as they come",
         "<tr><td align=\"x\">a</td></tr><th>b</th>", row("a").replace("<td>", "<td align=\"x\">") + "<th>b</th>\r\n"},
    };
    for (const auto& c : cases) {
        // A fresh document for each case, since counts such as the one for row colours run on
        // through a document.
        Doc d;
        d.load(deck(c.body));
        EXPECT_EQ(d.wap.Run(), c.html) << c.what;
        EXPECT_TRUE(d.log.lines().isEmpty()) << c.what << ": " << d.log.lines().join(" ").toStdString();
    }
}

// The numbers are read before anything of the table is written, so the HTML ends with the text in
// front of it. The third case shows that border is read without interpolation, although the same
// attribute may be echoed as text elsewhere.
TEST(TablesHtml, ANumberThatIsNoneStopsBeforeTheTable) {
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"<table columns=\"x\">", "'x' is not a valid integer value"},
        {"<table rows=\"two\">", "'two' is not a valid integer value"},
        {"<table border=\"$(1)\">", "'$(1)' is not a valid integer value"},  // read as written
    };
    for (const auto& c : cases) {
        Doc d;
        d.load(deck(QStringLiteral("before") + c.body + "<tr><td>a</td></tr></table>after"));
        try {
            d.wap.Run();
            // Reached if nothing was raised; without it a table that accepts the value would pass
            // unnoticed.
            ADD_FAILURE() << c.body << " ran";
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(e.message(), c.message) << c.body;
        }
        EXPECT_EQ(d.wap.HTML, "before") << c.body;
    }
}

TEST(TablesHtml, ACardRunFromInsideATableWritesItsOwnTables) {
    // the caller has a table open; the card run leaves one of its own open
    // (its end lies past a group)
    TableDoc d("<table align=\"C\"><tr><td>b</td></tr><group/></table>");
    // Builds the state of a caller in the middle of a table, with values that the card's own table
    // would visibly change: letter R instead of C, column 4 and 9 rows per page.
    d.wap.OpenTables.emplace_back();
    d.wap.TableAlign = "R";
    d.wap.TableCol = 4;
    d.wap.TableRowsPerPage = 9;
    d.t->MyTag.setAttribute("type", "SUB");
    d.t->Run(nullptr);
    // not nested: the caller's letters and counts play no part
    EXPECT_EQ(d.wap.HTML, "<table align=\"C\">\r\n<tr>\r\n<td align=\"center\">b</td>\r\n</tr>\r\n");
    // The one entry left is the caller's, so the table that the card did not close was removed
    // with its run.
    ASSERT_EQ(d.wap.OpenTables.size(), 1u);
    EXPECT_FALSE(d.wap.OpenTables.back().Outer.has_value());
    // Letters, column and limit are the caller's again, and its next cell can go on where it was.
    EXPECT_EQ(d.wap.TableAlign, "R");
    EXPECT_EQ(d.wap.TableCol, 4);
    EXPECT_EQ(d.wap.TableRowsPerPage, 9);
}

// ---- rows per page ----------------------------------------------------------------------

// A print-preview card: the host takes the pages, the HTML is the run's.
struct PreviewDoc : TableDoc {
    using TableDoc::TableDoc;
    // The type is set only here, after the constructor's run, and sends the card down the print
    // preview path. The result is the HTML of this run alone, because the constructor cleared the
    // rest.
    QString run() {
        wap.FStyle = "<!-- a.prefix --><!-- a.suffix -->";
        t->MyTag.setAttribute("type", "PRV");
        t->Run(nullptr);
        return wap.HTML;
    }
};

// Adds five rows and the closing tag to the opening tag given. Each cell shows the line number, so
// a restart of the count is visible in the text.
QString fiveRows(const QString& table) {
    QString body = table;
    for (int i = 0; i < 5; ++i)
        body += "<tr><td>$LINE</td></tr>";
    return body + "</table>";
}

TEST(TableRowBreaks, RowsPerPageBreakBeforeTheRowPastTheLimit) {
    PreviewDoc d(fiveRows("<table rows=\"2\">"));
    // Five rows at two per page give pages of 2, 2 and 1, thus two breaks and a page number of 3.
    // The line number begins again at 1 after each break.
    EXPECT_EQ(d.run(), "<table>\r\n" + row("1") + row("2") + kBreak + row("1") + row("2") + kBreak + row("1") +
                           "</table>\r\n");
    EXPECT_EQ(d.wap.FPageNumber, 3);

    // On the server platform the break is a paragraph with a class instead of the styled div. The
    // block is parsed directly, so the device that Run would have set is given by hand.
    TableDoc server(fiveRows("<table rows=\"2\">"));
    server.wap.FPlaform = TPlaform::Srv;
    server.t->FDevice = "SUB";
    server.t->ParseBlock(server.t->MyTag);
    const QString serverBreak = "<p class=\"newpage\"></p>\r\n";
    EXPECT_EQ(server.wap.HTML, "<table>\r\n" + row("1") + row("2") + serverBreak + row("1") + row("2") +
                                   serverBreak + row("1") + "</table>\r\n");
}

TEST(TableRowBreaks, TheReportsRowsAndTheTablesCountTogether) {
    // the report's rows per page as the report sets them; a row before the
    // table counts for the report only, LINE follows the table's count
    PreviewDoc d("<tr><td>$LINE</td></tr><table rows=\"5\"><tr><td>$LINE</td></tr><tr><td>$LINE</td></tr>"
                 "<tr><td>$LINE</td></tr><tr><td>$LINE</td></tr></table>");
    d.wap.RowsPerPage = 3;
    EXPECT_EQ(d.run(), row("1") + "<table>\r\n" + row("1") + row("2") + kBreak + row("1") + row("2") + "</table>\r\n");
    // The two rows after the break are what the report has counted on the new page.
    EXPECT_EQ(d.wap.RowCount, 2);
}

TEST(TableRowBreaks, RowsOfThePageHeaderCountOnTheNewPageAndBreakNothing) {
    // the header's two rows fill the page of one row: the guard keeps them
    // from breaking again, and the body row after them is the third
    PreviewDoc d("<table rows=\"1\"><tr><td>$LINE</td></tr><tr><td>$LINE</td></tr><tr><td>$LINE</td></tr></table>",
                 "<page><tr><td>H$LINE</td></tr><tr><td>H$LINE</td></tr></page>");
    const QString header = row("H1") + row("H2");
    EXPECT_EQ(d.run(), "<table>\r\n" + row("1") + kBreak + header + row("3") + kBreak + header + row("3") +
                           "</table>\r\n");
    // The guard has to be off again after the header, otherwise later rows would no longer break.
    EXPECT_FALSE(d.wap.NP);
}

TEST(TableRowBreaks, ATableInThePageHeaderLeavesTheBodyTableBreaking) {
    // The header's table has neither a limit nor letters. If it left its own settings behind, the
    // body would lose its breaks after two rows and its right alignment.
    PreviewDoc d(fiveRows("<table rows=\"2\" align=\"R\">"), "<page><table><tr><td>head</td></tr></table></page>");
    const QString header = "<table>\r\n" + row("head") + "</table>\r\n";
    auto right = [](const QString& cell) { return "<tr>\r\n<td align=\"right\">" + cell + "</td>\r\n</tr>\r\n"; };
    // The header's row is not aligned and does not count for the body, whose lines begin at 1 on
    // each page.
    EXPECT_EQ(d.run(), "<table align=\"R\">\r\n" + right("1") + right("2") + kBreak + header + right("1") +
                           right("2") + kBreak + header + right("1") + "</table>\r\n");
}

// ---- spreadsheet cells ---------------------------------------------------------------

TEST(TablesSheet, SpansMergeAndMoveTheCursorPastCoveredCells) {
    // In the first row a takes A1 and covers A2, b takes B1 to D1, and c lands in E1. The second
    // row starts at the covered A2, so d moves on to B2, followed by e and f. Spans of 0 and -1
    // count as one cell and merge nothing.
    TableDoc d("<table><tr><td rowspan=\"2\">a</td><td colspan=\"3\">b</td><td>c</td></tr>"
               "<tr><td>d</td><td colspan=\"0\">e</td><td rowspan=\"-1\">f</td></tr></table>");
    d.runSheet();
    EXPECT_EQ(d.ws().merges(), (std::vector<sheet::Area>{sheet::parseArea(u"A1..A2"), sheet::parseArea(u"B1..D1")}));
    const struct {
        int r, c;
        const char* text;
    } cells[] = {{1, 1, "a"}, {1, 2, "b"}, {1, 5, "c"}, {2, 1, ""}, {2, 2, "d"}, {2, 3, "e"}, {2, 4, "f"}};
    for (const auto& c : cells)
        EXPECT_EQ(d.text(c.r, c.c), c.text) << c.r << "," << c.c;
    // Range names the last cell written, f in D2. The cursor already stands at the start of the
    // third row, while MaCol keeps the widest column reached, E.
    EXPECT_EQ(d.t->Range, "D2..D2");
    EXPECT_EQ(d.t->Row, 2);
    EXPECT_EQ(d.t->Col, 0);
    EXPECT_EQ(d.wap.MaCol, 5);
    // the HTML goes on as on any card
    EXPECT_TRUE(d.wap.HTML.startsWith("<table>\r\n<tr>\r\n<td rowspan=\"2\">a</td>\r\n<td colspan=\"3\">b</td>"));
}

TEST(TablesSheet, TheBorderCoversTheRowsAndTheWidestRowOfTheTable) {
    // The line break moves the table down to the second row of the sheet. Its rows have 2, 4 and 3
    // cells, so the border must also cover empty cells up to column 4. The two tables after it
    // have no cells and may not draw a border.
    TableDoc d("<br/><table border=\"1\"><tr><td>1</td><td>2</td></tr><tr><td>1</td><td>2</td><td>3</td><td>4</td>"
               "</tr><tr><td>1</td><td>2</td><td>3</td></tr></table><table border=\"1\"></table>"
               "<table border=\"1\"><tr></tr></table>");
    d.runSheet();
    // from the table's first row (the second of the sheet), four columns, three rows
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 5; ++c)
            EXPECT_EQ(d.ws().style(r, c).borders, r >= 2 && r <= 4 && c <= 4) << r << "," << c;
}

TEST(TablesSheet, AlignmentWidthAndHeightOfACell) {
    // The names of the alignments are accepted in any case. align is interpolated, so $a gives
    // Right; valign is read as written, so "$v" matches no name and falls back to Bottom, although
    // v holds top. The th has neither attribute and is centred both ways.
    TableDoc d("<setvar name=\"a\" val=\"Right\"/><setvar name=\"v\" val=\"top\"/><table><tr><td align=\"$a\" valign=\"TOP\">1</td>"
               "<td align=\"CENTER\" valign=\"bottom\">2</td><td align=\"left\" valign=\"Center\">3</td>"
               "<td align=\"justify\" valign=\"$v\">4</td><th width=\"140\" height=\"30\">e</th></tr></table>");
    d.runSheet();
    const struct {
        int col;
        sheet::HAlign h;
        sheet::VAlign v;
    } cells[] = {{1, sheet::HAlign::Right, sheet::VAlign::Top},
                 {2, sheet::HAlign::Center, sheet::VAlign::Bottom},
                 {3, sheet::HAlign::Left, sheet::VAlign::Center},
                 {4, sheet::HAlign::General, sheet::VAlign::Bottom},
                 {5, sheet::HAlign::Center, sheet::VAlign::Center}};
    for (const auto& c : cells) {
        EXPECT_EQ(d.ws().style(1, c.col).hAlign, c.h) << c.col;
        EXPECT_EQ(d.ws().style(1, c.col).vAlign, c.v) << c.col;
    }
    // A width of 140 becomes a column width of 20, one seventh of it, while the height of 30 is
    // taken over unchanged.
    EXPECT_DOUBLE_EQ(d.ws().columnWidth(5), 20);
    EXPECT_DOUBLE_EQ(d.ws().rowHeight(1), 30);
    EXPECT_EQ(d.text(1, 5), "e");
}

TEST(TablesSheet, TheRangeNamesColumnsPastZ) {
    // Columns 1 to 26 are A to Z and 27 is AA, so the last of 28 cells lies in AB.
    QString body = "<table><tr>";
    for (int i = 0; i < 28; ++i)
        body += "<td>x</td>";
    TableDoc d(body + "</tr></table>");
    d.runSheet();
    EXPECT_EQ(d.t->Range, "AB1..AB1");
    EXPECT_EQ(d.wap.MaCol, 28);
}

TEST(TablesSheet, ASpanPastTheSheetRaisesBeforeAnythingIsMarked) {
    // The span asks for more rows than a sheet has. The check must come first: cells marked as
    // covered before the error would make later rows skip places that were not merged.
    TableDoc d("<table><tr><td rowspan=\"2000000\">a</td></tr></table>");
    EXPECT_THROW(d.runSheet(), sheet::AutomationError);
    // The exception leaves the table open, which lets the test look at its list of covered cells;
    // the cursor has not moved past the cell either.
    ASSERT_EQ(d.wap.OpenTables.size(), 1u);
    EXPECT_TRUE(d.wap.OpenTables.back().Covered.empty());
    EXPECT_TRUE(d.ws().merges().empty());
    EXPECT_EQ(d.t->Col, 0);
}

TEST(TablesSheet, ASizeThatIsNoWholeNumberRaises) {
    // The same width passes through HTML output as text; on a sheet it has to become a column
    // width and is therefore read as a number.
    TableDoc d("<table><tr><td width=\"50%\">a</td></tr></table>");
    try {
        d.runSheet();
        ADD_FAILURE() << "ran";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.message(), "'50%' is not a valid integer value");
    }
}

TEST(TablesSheet, ANestedTableSkipsTheCellsTheOuterTableMerged) {
    // A covers A1 and A2. The nested table begins at B1, and its second row finds A2 covered and
    // writes n2 to B2.
    TableDoc d("<table><tr><td rowspan=\"2\">A</td><td><table><tr><td>n1</td></tr><tr><td>n2</td></tr></table>"
               "</td><td>C</td></tr></table>");
    d.runSheet();
    EXPECT_EQ(d.text(1, 1), "A");
    EXPECT_EQ(d.text(1, 2), "n1");
    EXPECT_EQ(d.text(2, 1), "");
    EXPECT_EQ(d.text(2, 2), "n2");
    // the nested rows moved the cursor down: the outer row goes on at the
    // start of the row after them
    EXPECT_EQ(d.text(3, 1), "C");
    // Both tables, the nested and the outer one, have been closed.
    EXPECT_TRUE(d.wap.OpenTables.empty());
}

TEST(TablesSheet, ABreakInsideATableGivesEachSheetItsOwnRowsAndBorder) {
    QTemporaryDir dir;
    // Three rows at two per page: the third goes to a new sheet, below the page header, which the
    // line break there puts on a row of its own.
    TableDoc d("<table rows=\"2\" border=\"1\"><tr><td>1a</td><td>1b</td></tr><tr><td>2a</td><td>2b</td></tr>"
               "<tr><td>3a</td><td>3b</td></tr></table>",
               "<page>Head<br/></page>");
    // The workbook is saved beside the deck under the card's id, which is why the test reads
    // t.xlsx from the temporary directory.
    d.wap.FFileName = dir.filePath("deck.wml");
    d.t->MyTag.setAttribute("type", "XLS");
    d.t->Run(nullptr);

    QString error;
    const QJsonObject book = qktest::readXlsx(dir.filePath("t.xlsx"), &error);
    ASSERT_EQ(book["sheets"].toArray().size(), 2) << error.toStdString();
    using qktest::cellTexts;
    using qktest::sortedStrings;
    // The sheet added by the break stands in front of the older one, so the first page is the last
    // in the list and the active index 0 means Sheet2.
    const QJsonObject second = book["sheets"].toArray()[0].toObject();
    const QJsonObject first = book["sheets"].toArray()[1].toObject();
    EXPECT_EQ(first["name"].toString(), "Sheet1");
    EXPECT_EQ(cellTexts(first), (QStringList{"A1=1a", "A2=2a", "B1=1b", "B2=2b"}));
    EXPECT_EQ(sortedStrings(first["borders"]), (QStringList{"A1", "A2", "B1", "B2"}));
    EXPECT_EQ(second["name"].toString(), "Sheet2");
    EXPECT_EQ(book["active"].toInt(), 0);
    // The third row starts in A2 under the header, and the border begins there as well: A1 belongs
    // to the page and not to the table.
    EXPECT_EQ(cellTexts(second), (QStringList{"A1=Head", "A2=3a", "B2=3b"}));
    EXPECT_EQ(sortedStrings(second["borders"]), (QStringList{"A2", "B2"}));
}

// ---- card windows ------------------------------------------------------------------------

// Text 7 pixels per character; "0" 13 high, any other text 17.
struct FakeMeasurer : layout::TextMeasurer {
    // Fixed sizes make the layout independent of the fonts of the machine, so the expected
    // rectangles can be computed from the number of letters.
    int textWidth(const QFont&, const QString& text) const override { return 7 * int(text.size()); }
    int textHeight(const QFont&, const QString& text) const override { return text == u"0" ? 13 : 17; }
};

QString windowDeck(const QString& body, const QString& attrs = QStringLiteral("title=\"T\"")) {
    return "<wml>\n<card id=\"w\" " + attrs + ">" + body + "</card>\n</wml>";
}

struct WindowDoc : Doc {
    FakeMeasurer measurer;
    // The host answers Ok for the user, so running a card window does not wait for anyone.
    WindowDoc() { windows.answer = RunHost::Close::Ok; }
    // Runs card "w" of the deck on its window, measured by the fake.
    void runWindow(const QString& deckText) {
        load(deckText);
        // The card is added and loaded by hand rather than by the document's run, because the
        // measurer has to be in place before Run lays out the window.
        TCard* card = wap.FDeck->Add("w");
        for (xml::Node n : wap.XML.documentElement().children())
            if (n.isElement() && n.attribute("id") == "w")
                card->LoadTag(n);
        card->Measurer = &measurer;
        card->Run(nullptr);
    }
};

// The first label below the widget with exactly this text, or null, which callers check before
// they use it.
QLabel* labelWithText(QWidget* in, const QString& text) {
    for (QLabel* l : in->findChildren<QLabel*>())
        if (l->text() == text)
            return l;
    return nullptr;
}

TEST(TablesNativeGui, CellsArePlacedAndTheWindowSizedByTheTableRules) {
    WindowDoc d;
    bool looked = false;
    QStringList markers;
    // The host calls this with the card's window during the run, the time to read its labels and
    // markers. An ASSERT inside leaves just this function, and the flag proves that it was called
    // at all.
    d.windows.look = [&](QWidget* window) {
        looked = true;
        auto* form = qobject_cast<TMyForm*>(window);
        ASSERT_NE(form, nullptr);
        markers = d.card("w")->Pen.markers.lines();
        QWidget* panel = form->RecordPanel();
        // Widths 7 per letter: columns 21 and 14, rows 19 (17 + 2). The window
        // is 200 wide: 190 for the content, 155 more than the table, 77 to
        // the first column and 78 to the last (98 and 92 wide); the second
        // column's letter R right-aligns its cells.
        const struct {
            const char* text;
            QRect rect;
        } want[] = {{"A", {0, 0, 7, 17}}, {"BB", {176, 0, 14, 17}}, {"CCC", {0, 19, 21, 17}}, {"D", {183, 19, 7, 17}}};
        // The right edge of a cell in the second column is 190, so BB, 14 wide, starts at 176 and
        // D, 7 wide, at 183. The lower-case l aligns nothing, and the first column stays at 0.
        for (const auto& w : want) {
            QLabel* label = labelWithText(panel, w.text);
            ASSERT_NE(label, nullptr) << w.text;
            EXPECT_EQ(QRect(label->mapTo(panel, QPoint(0, 0)), label->size()), w.rect) << w.text;
        }
        // table 38 high plus 2; client 200 x (40 + 10 + 41 - 2)
        EXPECT_EQ(form->size(), QSize(200, 89));
        EXPECT_EQ(panel->geometry(), QRect(5, 5, 190, 79));
    };
    d.runWindow(windowDeck("<table align=\"lR\" columns=\"2\"><tr><td>A</td><td>BB</td></tr>"
                           "<tr><td>CCC</td><td>D</td></tr></table>",
                           "title=\"T\" width=\"200\""));
    EXPECT_TRUE(looked);
    // The TABLE marker holds the letters, the column count, the width 35, the height 38 and the
    // column widths 21 and 14. SP packs the height and width of a line into one number: 170014 is
    // 17 high and 14 wide, for BB.
    EXPECT_EQ(markers, (QStringList{"TABLE=lR;2;35;38;21;14", "TR=19", "TD=19", "SP=170007", "LABEL=", "BR=", "/TD=",
                                    "TD=19", "SP=170014", "LABEL=", "BR=", "/TD=", "/TR=", "TR=19", "TD=19",
                                    "SP=170021", "LABEL=", "BR=", "/TD=", "TD=19", "SP=170007", "LABEL=", "BR=",
                                    "/TD=", "/TR=", "/TABLE="}));
}

TEST(TablesNativeGui, ACellOutsideATableLeavesItsContentOnTheLine) {
    WindowDoc d;
    QStringList markers;
    QRect c;
    d.windows.look = [&](QWidget* window) {
        markers = d.card("w")->Pen.markers.lines();
        QWidget* panel = qobject_cast<TMyForm*>(window)->RecordPanel();
        QLabel* label = labelWithText(panel, "C");
        ASSERT_NE(label, nullptr);
        c = QRect(label->mapTo(panel, QPoint(0, 0)), label->size());
    };
    d.runWindow(windowDeck("A<td width=\"100\">B</td>C<br/>"));
    EXPECT_EQ(markers, (QStringList{"SP=170021", "LABEL=", "LABEL=", "LABEL=", "BR="}));
    EXPECT_EQ(c, QRect(14, 0, 7, 17));
}

TEST(TablesNativeGui, ATableOpenedInOneRunOfItsElementIsClosedInAnother) {
    // a report runs its element's header, then its record band per record,
    // then its footer: the table opens in the first and closes in the last
    Doc d;
    // The cells of header, record band and footer differ in width, 40, 50 and 60, so the marker
    // shows from which of them the column width was taken.
    d.load("<wml>\n<card id=\"c\" type=\"SUB\"/>\n<card id=\"r\"><report><table columns=\"1\"><tr><td width=\"40\"/>"
           "</tr><group><tr><td width=\"50\"/></tr></group><tr><td width=\"60\"/></tr></table></report></card>\n</wml>");
    d.wap.Run();
    TCard* card = d.card("r");
    QWidget window;
    QFrame panel(&window);
    // The test takes the place of Run and gives the card its device, window and panel itself, then
    // clears the markers before the parts are parsed.
    card->FDevice = "WAP";
    card->NEO = &window;
    card->RecordPanel = &panel;
    card->Pen.reset();
    const xml::Node report = card->MyTag.firstChild();
    // The first child of the report is the table, and the group is the table's second child, after
    // the header row.
    const xml::Node group = report.firstChild().child(1);
    ASSERT_TRUE(group.nameIs("group"));
    card->ParsePrefix(report);
    // The header part ends at the group, inside the table, so the table has to stay open for the
    // record passes that follow.
    EXPECT_EQ(card->Pen.openTables(), 1);
    for (int record = 0; record < 2; ++record) {
        card->Enable = true;
        card->ParseBlock(group);
    }
    card->ParseSuffix(report);
    EXPECT_EQ(card->Pen.openTables(), 0);
    // The column is 60 wide from the start, though that cell comes last in the footer: the whole
    // element was measured when the table opened. The four rows are the header's, one for each of
    // two records, and the footer's.
    EXPECT_EQ(card->Pen.markers.lines(),
              (QStringList{"TABLE=;1;60;0;60", "TR=0", "TD=0", "/TD=", "/TR=", "TR=0", "TD=0", "/TD=", "/TR=", "TR=0",
                           "TD=0", "/TD=", "/TR=", "TR=0", "TD=0", "/TD=", "/TR=", "/TABLE="}));
    // Window and panel are locals and are destroyed before the document, so the card must drop its
    // pointers to them first.
    card->ForgetWindow();
}

TEST(TablesNativeGui, ANumberThatIsNoneRaises) {
    WindowDoc d;
    try {
        d.runWindow(windowDeck("<table columns=\"x\"/>"));
        ADD_FAILURE() << "ran";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.message(), "'x' is not a valid integer value");
    }
    // The error comes before the window is shown, so the user would not see a half-built card.
    EXPECT_TRUE(d.windows.shown.isEmpty());
}

} // namespace
