// Layout, container and text-style tags in HTML output and in spreadsheet
// cells.
#include "platform/sheet/workbook.h"
#include "runtime/cardfixture.h"

#include <gtest/gtest.h>

namespace {

using cardtest::deck;
using cardtest::Doc;

TEST(LayoutTagsHtml, OutputIsTheTextAndTheEchoedMarkup) {
    struct Case {
        const char* body;
        const char* html;
    };
    // A label gives its text with entities decoded and $(1+1) worked out to 2, but no tag of its
    // own. Labels, pagecontrol and tabsheet drop out of the HTML, while the other elements here
    // echo their tags with attributes in the written order.
    const Case cases[] = {
        {"<br/>", "<br/>"},
        {" Name:", " Name:"},
        {"<label name=\"n\" title=\"t\">a &lt;b&gt; &amp; $(1+1)</label>", "a <b> & 2"},
        {"<label id=\"n\"/>", ""},
        {"<p align=\"center\">x<br/>y</p>", "<p align=\"center\">x<br/>y</p>"},
        {"<p>x</p>", "<p>x</p>"},
        {"<fieldset id=\"f\" align=\"right\">a</fieldset>", "<fieldset id=\"f\" align=\"right\">a</fieldset>"},
        {"<pagecontrol name=\"pc\" activepageindex=\"1\"><tabsheet name=\"t\" caption=\"One\">a</tabsheet>"
         "<tabsheet caption=\"Two\">b</tabsheet></pagecontrol>",
         "ab"},
        {"<b>x</b><strong>s</strong><em>e</em><i>i</i><u>u</u><s>z</s><big>g</big><small>m</small><n>n</n>",
         "<b>x</b><strong>s</strong><em>e</em><i>i</i><u>u</u><s>z</s><big>g</big><small>m</small><n>n</n>"},
        {"<font color=\"red\" size=\"$(1+1)\" name=\"Arial\">x</font>",
         "<font color=\"red\" size=\"2\" name=\"Arial\">x</font>"},
        {"<b/>", "<b/>"},
    };
    for (const auto& c : cases) {
        // A fresh Doc for each row keeps HTML and log lines from carrying over, so the empty-log
        // check speaks for that row alone.
        Doc doc;
        doc.load(deck(c.body));
        doc.wap.Run();
        EXPECT_EQ(doc.wap.HTML, QString::fromUtf8(c.html)) << c.body;
        EXPECT_TRUE(doc.log.lines().isEmpty()) << c.body;
    }
}

// A spreadsheet card's statements run on a workbook of their own.
struct SheetDoc : Doc {
    sheet::Workbook book;
    TCard* card = nullptr;
    void run(const QString& body) {
        load(deck(body, QStringLiteral("type=\"XLS\"")));
        wap.Run();
        card = Doc::card(QStringLiteral("c"));
        EXPECT_TRUE(card->IsSheet());
        // Drops whatever the run above wrote, so the checks see only what ParseBlock adds with the
        // workbook attached.
        wap.HTML.clear();
        wap.Excelid = &book;
        // The card counts cells from 0 and the worksheet from 1, so this position is the one
        // text(1, 1) reads.
        card->Row = card->Col = 0;
        card->FLabelFont.setPointSize(10);
        card->ParseBlock(card->MyTag);
        // The workbook is a member of the derived struct and is destroyed before the base's wap,
        // which must not keep a pointer to it.
        wap.Excelid = nullptr;
    }
    sheet::Worksheet& ws() { return book.activeSheet(); }
    QString text(int row, int col) { return ws().value(row, col).text; }
};

TEST(LayoutTagsSheet, TextGoesIntoTheCurrentCellAndBreaksMoveDown) {
    SheetDoc d;
    // Row goes 0, 1, 2 over the first two breaks and 3 after the third, so P lands in sheet row 4.
    // The paragraph adds no row of its own.
    d.run("Name<br/><br/>Third<br/><p align=\"center\">P</p>");
    EXPECT_EQ(d.text(1, 1), "Name");
    EXPECT_EQ(d.text(2, 1), "");
    EXPECT_EQ(d.text(3, 1), "Third");
    EXPECT_EQ(d.text(4, 1), "P");
    EXPECT_EQ(d.card->Row, 3);
    EXPECT_EQ(d.card->Col, 0);
    EXPECT_EQ(d.wap.HTML, "Name<br/><br/>Third<br/><p align=\"center\">P</p>");
}

TEST(LayoutTagsSheet, StylesFormatTheCurrentCell) {
    struct Case {
        const char* body;
        bool bold;
        double size;  // 0: the default
        int labelSizeAfter;
    };
    // Sizes are measured from the label font of 10 set in run(): one big gives 11, two give 12,
    // small gives 9. Only b sets bold, and the font element leaves the size at its default. The
    // label font is back at 10 after each body.
    const Case cases[] = {
        {"<b>x</b>", true, 0, 10},
        {"<strong>x</strong>", false, 0, 10},
        {"<em><i><u><s>x</s></u></i></em>", false, 0, 10},
        {"<big>x</big>", false, 11, 10},
        {"<big><big>x</big></big>", false, 12, 10},
        {"<small>x</small>", false, 9, 10},
        {"<font size=\"20\" color=\"zz\">x</font>", false, 0, 10},
        {"<b><big>x</big></b>", true, 11, 10},
    };
    for (const auto& c : cases) {
        SheetDoc d;
        d.run(c.body);
        EXPECT_EQ(d.text(1, 1), "x") << c.body;
        const sheet::Style style = d.ws().style(1, 1);
        EXPECT_EQ(style.bold, c.bold) << c.body;
        EXPECT_EQ(style.fontSize, c.size) << c.body;
        EXPECT_EQ(d.card->FLabelFont.pointSize(), c.labelSizeAfter) << c.body;
        EXPECT_EQ(d.wap.HTML, "x") << c.body;
    }
}

TEST(LayoutTagsSheet, ATextLongerThanACellHoldsIsCutAndLogged) {
    SheetDoc d;
    // Of the 40000 characters 32767 stay in the cell, and the text after the break still reaches
    // the next row.
    const QString longText(40000, u'x');
    d.run("<label>" + longText + "</label><br/>short");
    EXPECT_EQ(d.text(1, 1).size(), sheet::MaxTextLength);
    EXPECT_EQ(d.text(2, 1), "short");
    ASSERT_EQ(d.log.lines().size(), 1);
    EXPECT_TRUE(d.log.lines()[0].endsWith("=cell text cut to 32767 characters")) << d.log.lines()[0].toStdString();
}

} // namespace
