// The break between pages: the page element's bands around it, the
// counters, and the new worksheet of a spreadsheet card.
#include "runtime/cardfixture.h"
#include "platform/sheet/workbook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using cardtest::Doc;

// A break is compared as a whole string, so the CR LF at its end counts: markup that ended in a
// bare line feed would fail the tests.
const QString kBreak = QStringLiteral("<div style=\"page-break-after: always\"></div>\r\n");

// The card "c" has run with the attributes given; card "pg" holds the page
// element, which becomes the report's page element when given.
struct PageDoc : Doc {
    QTemporaryDir dir;
    TCard* c = nullptr;
    // The order matters: the card runs first, then the page element is put in place, then HTML is
    // emptied. What a test finds in HTML afterwards was therefore written by its own NewPage call
    // and not by the run.
    explicit PageDoc(const QString& attrs, const QString& page = QString()) {
        wap.FFileName = dir.filePath("deck.wml");
        wap.FStyle = "<!-- a.prefix --><!-- a.suffix -->";
        load("<wml>\n<card id=\"c\" " + attrs + "/>\n<card id=\"pg\">" + page + "</card>\n</wml>");
        wap.Run();
        c = card("c");
        if (!page.isEmpty())
            wap.Pager = card("pg")->MyTag.firstChild();
        wap.HTML.clear();
    }
    var::Variant var(const char* name) { return ev().GetVar(QString::fromLatin1(name)); }
};

TEST(NewPage, BandsMarkupAndCounters) {
    // The group splits the element: what stands before it is the header, what follows is the
    // footer. At a break from page 1 the footer runs first with NEWPAGE at 1 and gives "F1;", then
    // comes the break, then the header, which already sees PAGE at 2 and gives "H2;". The two
    // setvar elements keep the value of NEWPAGE as each band saw it, since it is 0 again once
    // NewPage returns.
    const QString split = "<page>H$PAGE;<setvar name=\"h\" value=\"NEWPAGE\"/><group/>"
                          "F$(NEWPAGE+0);<setvar name=\"f\" value=\"NEWPAGE\"/></page>";
    struct Case {
        const char* what;
        QString attrs;
        QString page;
        TPlaform platform;
        QString html;
    };
    const Case cases[] = {
        {"the page element's footer, the break, its header", "type=\"PRV\"", split, TPlaform::Cli,
         "F1;" + kBreak + "H2;"},
        {"no page element: the break only", "type=\"PRV\"", "", TPlaform::Cli, kBreak},
        {"the server's break", "type=\"SUB\"", split, TPlaform::Srv, "F1;<p class=\"newpage\"></p>\r\nH2;"},
        // a native card writes no markup; the bands run all the same
        {"a card window", "type=\"SUB\"", "<page><setvar name=\"h\" value=\"NEWPAGE\"/><group/>"
                                           "<setvar name=\"f\" value=\"NEWPAGE\"/></page>",
         TPlaform::Cli, ""},
    };
    for (const auto& c : cases) {
        PageDoc d(c.attrs, c.page);
        d.wap.FPlaform = c.platform;
        // The device is changed after the load and run in PageDoc, so just the break itself is
        // done as a native card.
        if (QString(c.what) == "a card window")
            d.c->FDevice = "WAP";
        // The counters start away from zero, so that the zeros expected below can only come from
        // the break. FPages starts at 2 and must still be 2 afterwards.
        d.wap.RowCount = 4;
        d.wap.TableRowCount = 3;
        d.wap.FPages = 2;
        d.ev().SetVar("LINE", var::Variant(4));
        d.wap.FPageNumber = 1;
        d.c->NewPage();
        EXPECT_EQ(d.wap.HTML, c.html) << c.what;
        EXPECT_EQ(d.wap.FPageNumber, 2) << c.what;
        EXPECT_EQ(d.var("PAGE"), var::Variant(2)) << c.what;
        EXPECT_EQ(d.var("LINE"), var::Variant(0)) << c.what;
        EXPECT_EQ(d.wap.RowCount, 0) << c.what;
        EXPECT_EQ(d.wap.TableRowCount, 0) << c.what;
        EXPECT_EQ(d.wap.FPages, 2) << c.what;
        EXPECT_EQ(d.var("NEWPAGE"), var::Variant::fromShortInt(0)) << c.what;
        // Without a page element no band runs, so f and h are not set and there is nothing to
        // compare.
        if (!c.page.isEmpty()) {
            EXPECT_EQ(d.var("f"), var::Variant::fromShortInt(1)) << c.what;
            EXPECT_EQ(d.var("h"), var::Variant::fromShortInt(1)) << c.what;
            // the header's part ends at its group: the band is off after it
            EXPECT_FALSE(d.c->Enable) << c.what;
        }
        EXPECT_TRUE(d.log.lines().isEmpty()) << c.what << ": " << d.log.lines().join(" ").toStdString();
    }
}

TEST(NewPage, ThePageNumberBecomesAWholeNumberAtTheFirstBreak) {
    PageDoc d("type=\"PRV\"");
    // Before the first break PAGE holds the text "1"; the break replaces it with an integer, so
    // the type is checked as well as the value.
    EXPECT_EQ(d.var("PAGE"), var::Variant(QStringLiteral("1")));
    d.c->NewPage();
    EXPECT_EQ(d.var("PAGE").type(), var::varInteger);
    EXPECT_EQ(d.var("PAGE").toInt(), 2);
}

TEST(NewPage, ASpreadsheetCardGoesOnOnANewSheetWithItsSetUp) {
    struct Case {
        const char* orientation;
        sheet::Orientation want;
    };
    const Case cases[] = {
        {"LANDSCAPE", sheet::Orientation::Landscape},
        {"portrait", sheet::Orientation::Portrait},
        {"", sheet::Orientation::Portrait},
    };
    for (const auto& c : cases) {
        // The margin list has seven numbers and the checks below use the last six. The second, 1,
        // becomes a left margin of 1 / 0.035, about 28.57 points.
        PageDoc d(QStringLiteral("type=\"XLS\" orientation=\"%1\" zoom=\"80\" margin=\"0;1;2;3;4;5;6\" range=\"A1..B2\" "
                                 "fontname=\"Arial\" fontsize=\"12\" rowheight=\"20\"")
                      .arg(c.orientation));
        sheet::Workbook book;
        d.wap.Excelid = &book;
        // Row and Col start away from zero to show that writing begins again at the top left of
        // the new sheet.
        d.c->Row = 7;
        d.c->Col = 3;
        d.c->NewPage();
        EXPECT_EQ(d.wap.HTML, kBreak);
        ASSERT_EQ(book.sheetCount(), 2);
        sheet::Worksheet& ws = book.activeSheet();
        EXPECT_EQ(ws.name(), "Sheet2");
        // Sheet positions count from 1. The new sheet goes in front, which moves the old one to
        // position 2.
        EXPECT_EQ(book.indexOf(ws), 1);  // before Sheet1
        EXPECT_EQ(book.sheet(2).name(), "Sheet1");
        EXPECT_EQ(d.c->Row, 0);
        EXPECT_EQ(d.c->Col, 0);
        const sheet::PageSetup& page = ws.pageSetup();
        EXPECT_EQ(page.orientation, c.want) << c.orientation;
        EXPECT_EQ(page.printScale, 80);
        EXPECT_TRUE(page.centerHorizontally);
        EXPECT_TRUE(page.centerVertically);
        // centimetres / 0.035 as points: left, right from TM, top from RM, bottom, header, footer
        EXPECT_DOUBLE_EQ(page.leftMargin, 1 / 0.035);
        EXPECT_DOUBLE_EQ(page.rightMargin, 2 / 0.035);
        EXPECT_DOUBLE_EQ(page.topMargin, 3 / 0.035);
        EXPECT_DOUBLE_EQ(page.bottomMargin, 4 / 0.035);
        EXPECT_DOUBLE_EQ(page.headerMargin, 5 / 0.035);
        EXPECT_DOUBLE_EQ(page.footerMargin, 6 / 0.035);
        // the font and row height of the card's range, and no further
        EXPECT_EQ(ws.style(2, 2).fontName, "Arial");
        EXPECT_EQ(ws.style(2, 2).fontSize, 12);
        // Row 3 lies just below the range A1..B2, so it keeps an empty font name and, further
        // down, the same height as on the untouched sheet.
        EXPECT_EQ(ws.style(3, 1).fontName, "");
        EXPECT_DOUBLE_EQ(ws.rowHeight(2), 20);
        EXPECT_DOUBLE_EQ(ws.rowHeight(3), book.sheet(2).rowHeight(3));
        // the first sheet was left as it was
        EXPECT_EQ(book.sheet(2).pageSetup().printScale, 100);
    }
}

TEST(NewPage, AFailingSheetCallStopsTheSetUpThere) {
    PageDoc d("type=\"XLS\" orientation=\"landscape\"");
    sheet::Workbook book;
    d.wap.Excelid = &book;
    d.wap.Zoom = 5;  // the spreadsheet takes 10 to 400
    // A left margin of 1 would show as about 28.57 if the set-up went on past the failing zoom.
    d.wap.LM = 1;
    EXPECT_THROW(d.c->NewPage(), sheet::AutomationError);
    const sheet::PageSetup& page = book.activeSheet().pageSetup();
    // The new sheet and its orientation come before the zoom and are not undone by the exception;
    // centring and margins come after it and keep their defaults.
    EXPECT_EQ(book.activeSheet().name(), "Sheet2");
    EXPECT_EQ(page.orientation, sheet::Orientation::Landscape);
    EXPECT_FALSE(page.centerHorizontally);
    EXPECT_DOUBLE_EQ(page.leftMargin, sheet::PageSetup{}.leftMargin);
}

} // namespace
