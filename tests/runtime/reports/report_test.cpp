// Reports through decks over SQLite: the order of the bands, the inputs a
// report walks, the grid's selection, page breaks, text lines, a report
// inside another's band, a band that raises, and what the walk costs.
#include "reportdoc.h"

#include "calc/myexp.h"

#include <gtest/gtest.h>

namespace {

using reporttest::ReportDoc;
using reporttest::Selection;

// Each test builds a small SQLite table, runs a deck with a report over it and compares the HTML,
// the log and the state the run leaves behind. Bands write short marks such as "R(2);", so the
// expected string shows the order of the bands and the record each one saw. Tests that need a grid
// selection first run the deck's query, then put the selection into the dataset's tag and run the
// report from a second card.
const QString kRed = QStringLiteral("<font color=\"#ff0000\">@</font>");
const QString kBreak = QStringLiteral("<div style=\"page-break-after: always\"></div>\r\n");

const char* const kCustomers =
    "CREATE TABLE T (id INTEGER, cust VARCHAR(10), sub VARCHAR(10));"
    "INSERT INTO T VALUES (1, 'a', 'x'), (2, 'a', 'y'), (3, 'b', 'y')";

// The condition goes between the table name and ORDER BY; without one all rows come, in id order,
// which the expected strings rely on.
QString query(const char* where = "") {
    return QStringLiteral("<dbquery name=\"T\">SELECT * FROM T %1 ORDER BY id</dbquery>").arg(QString::fromUtf8(where));
}

TEST(Report, BandsComeOutAsTheGroupsBreak) {
    // A footer shows the last record of its group, not the one that caused the break: GF(2) comes
    // before GH(b), although the break shows at record 3. In the two-level case records 2 and 3
    // both have sub y, yet SF(2) and a new SH(y) appear, because a break of the outer group also
    // breaks the inner one.
    const struct {
        const char* what;
        const char* report;
        QString html;
    } cases[] = {
        {"one group level",
         R"(<report dataset="T">RH;<group change="T.cust">GH($T.cust);<group>R($T.id);</group>GF($T.id);</group>RF;</report>)",
         "RH;GH(a);R(1);R(2);GF(2);GH(b);R(3);GF(3);RF;"},
        {"two group levels",
         R"(<report dataset="T">RH;<group change="T.cust">GH($T.cust);<group change="T.sub">SH($T.sub);)"
         R"(<group>R($T.id);</group>SF($T.id);</group>GF($T.id);</group>RF;</report>)",
         "RH;GH(a);SH(x);R(1);SF(1);SH(y);R(2);SF(2);GF(2);GH(b);SH(y);R(3);SF(3);GF(3);RF;"},
        {"a group without change breaks with the outer one",
         R"(<report dataset="T"><group change="T.cust">G;<group>I;<group>R$T.id;</group>i;</group>g;</group></report>)",
         "G;I;R1;R2;i;g;G;I;R3;i;g;"},
        // the value is interpolated once, to "a", which names nothing: no
        // group ever breaks and each failed test leaves its mark
        {"change written with $",
         R"(<report dataset="T">RH;<group change="$T.cust">GH;<group>R($T.id);</group>GF($T.id);</group>RF;</report>)",
         kRed + "RH;" + kRed + "R(1);" + kRed + kRed + "R(2);" + kRed + kRed + "R(3);" + kRed + "GF(3);RF;"},
    };
    for (const auto& c : cases) {
        ReportDoc doc(QString::fromUtf8(kCustomers));
        EXPECT_EQ(doc.html(query() + "\n" + QString::fromUtf8(c.report)), c.html) << c.what;
        // The name "a" fails at every test of the group, but the log is expected to hold the
        // message once.
        if (QString(c.what) == "change written with $")
            EXPECT_EQ(doc.logLines(), QStringList{"000004=Unknown function identifier:a"});
        else
            EXPECT_EQ(doc.logText(), "") << c.what;
    }
}

TEST(Report, InputsItWalks) {
    // In the cases that use this template no band may print: the query is empty, the dataset is
    // unknown, or the card has io="I" without a line list. The second group at the top level is
    // there to show that it stays silent too.
    const QString bands = R"(<report dataset="%1">RH;<group change="T.cust">GH;<group>R;</group>GF;</group>)"
                          R"(<group change="''">never</group>RF;</report>)";
    // In the exit case the band writes R2 and stops before its "r;"; the report footer and the
    // card's "after" are left out too. A missing dataset also ends the card, while an empty or
    // groupless report lets it go on to "after".
    const struct {
        const char* what;
        QString body;
        QString attrs;
        QString html;
        QString log;
    } cases[] = {
        {"no records", query("WHERE id > 9") + "before" + bands.arg("T") + "after", "type=\"SUB\"", "beforeafter\n", ""},
        // the bands once, without data: only the header whose value is not
        // empty; every footer
        {"a dataset that is not open",
         query() + "<ext exp=\"CLOSE('T')\"/>" + R"(<report dataset="T">RH;<group change="''">HH;<group change="'k'">)"
             R"(GH;<group>R;</group>GF;</group>HF;</group>RF;</report>after)",
         "type=\"SUB\"", "RH;GH;R;GF;HF;RF;after\n", ""},
        {"a missing dataset stops the card", query() + "before" + bands.arg("X") + "after", "type=\"SUB\"",
         "before<p>dataset not found: X</p>", ""},
        {"a report without a group", query() + "before<report dataset=\"T\">RH;</report>after", "type=\"SUB\"",
         "beforeafter\n", "000003=report without a group: nothing to run"},
        // later bands stop at once; the card stops after the report
        {"exit in a band",
         query() + R"(<report dataset="T">RH;<group>R$T.id;<exit cnd="T.id = 2"/>r;</group>RF;</report>after)",
         "type=\"SUB\"", "RH;R1;r;R2;", ""},
        {"a card with io I but no line list", query() + "before" + bands.arg("T") + "after", "type=\"SUB\" io=\"I\"",
         "beforeafter\n", ""},
    };
    for (const auto& c : cases) {
        ReportDoc doc(QString::fromUtf8(kCustomers));
        EXPECT_EQ(doc.html(c.body, c.attrs), c.html) << c.what;
        EXPECT_EQ(doc.logText(), c.log) << c.what;
        // However the report ends, the busy count has to come back to zero.
        EXPECT_EQ(doc.wap->BusyCount, 0) << c.what;
    }
}

TEST(Report, AMissingDatasetKeepsItsMessageAsTheError) {
    ReportDoc doc(QString::fromUtf8(kCustomers));
    doc.html("<report dataset=\"none\"><group/></report>");
    // The error text is the plain message, without the paragraph markup that the HTML gets, and no
    // dialog was shown for it.
    EXPECT_EQ(doc.wap->FError, "dataset not found: none");
    EXPECT_TRUE(doc.dialogs.transcript().isEmpty());
}

TEST(Report, ExitInABandStillWalksTheRemainingRecords) {
    ReportDoc doc(QString::fromUtf8(kCustomers));
    // The exit stands before the text, so no record writes anything; that the walk went on shows
    // in the dataset alone.
    doc.html(query() + R"(<report dataset="T"><group><exit/>R;</group></report>)");
    db::DataSet* t = doc.ds("T");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->eof());
    // At the end of the data the record number is still that of the last record, 3 of 3.
    EXPECT_EQ(t->recNo(), 3);
}

// ---- the grid's selection ---------------------------------------------------------------

const char* const kSix =
    "CREATE TABLE T (id INTEGER, cust VARCHAR(10));"
    "INSERT INTO T VALUES (1, 'a'), (2, 'a'), (3, 'b'), (4, 'b'), (5, 'c'), (6, 'c')";

TEST(ReportSelection, OnlyTheSelectedRowsPrintInTheGridsOrder) {
    ReportDoc doc(QString::fromUtf8(kSix));
    // The report sits in a card of its own, so that the test can set the selection after the query
    // has opened and before the report walks it.
    doc.moreCards = QStringLiteral(
        "<card id=\"r\" type=\"SUB\"><report dataset=\"T\"><group change=\"T.cust\">G$T.cust;<group>R$T.id;</group>"
        "g$T.id;</group></report></card>\n");
    doc.run(query());
    db::DataSet* t = doc.ds("T");
    ASSERT_TRUE(t);
    Selection grid;
    // moveTo counts from zero, so row 3 is id 4. The list is deliberately out of record order: its
    // groups have to come as b, a, c.
    for (int row : {3, 1, 4}) {  // ids 4, 2, 5
        t->moveTo(row);
        grid.rows << t->getBookmark();
    }
    // The current row is none of the selected ones, so finding id 3 again after the run proves
    // that the report put the position back.
    t->moveTo(2);  // id 3 is current
    // The tag holds a guarded pointer and does not own the grid. The grid is declared after the
    // document and is therefore destroyed first, which clears the pointer.
    t->tag = QVariant::fromValue(QPointer<QObject>(&grid));
    EXPECT_EQ(doc.runCard("r"), "Gb;R4;g4;Ga;R2;g2;Gc;R5;g5;");
    EXPECT_EQ(t->fieldByName("id")->asInteger(), 3);
    // An empty bookmark shows that the saved place was given up after the return to it.
    EXPECT_EQ(doc.card()->SavePlace, db::Bookmark{});
    EXPECT_EQ(doc.logText(), "");
}

TEST(ReportSelection, AGridFreedBeforeTheReportGivesEveryRow) {
    ReportDoc doc(QString::fromUtf8(kSix));
    doc.moreCards = QStringLiteral("<card id=\"r\" type=\"SUB\"><report dataset=\"T\"><group>R$T.id;</group></report></card>\n");
    doc.run(query());
    db::DataSet* t = doc.ds("T");
    auto* grid = new Selection;
    t->moveTo(1);
    grid->rows << t->getBookmark();
    t->tag = QVariant::fromValue(QPointer<QObject>(grid));
    // Deleting the grid clears the guarded pointer in the tag. The selection held id 2 alone, so a
    // report that still followed it would print just R2.
    delete grid;
    EXPECT_EQ(doc.runCard("r"), "R1;R2;R3;R4;R5;R6;");
}

// ---- pages -------------------------------------------------------------------------------

const char* const kTwentyFive =
    "CREATE TABLE T (id INTEGER, cust VARCHAR(10));"
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 25) "
    "INSERT INTO T SELECT x, 'c' || ((x - 1) / 10) FROM c";

// The markup of the one-cell rows FROM to TO, both included, to compare with a page of the report.
QString rows(int from, int to) {
    QString s;
    for (int i = from; i <= to; ++i)
        s += QStringLiteral("<tr>\r\n<td>%1</td>\r\n</tr>\r\n").arg(i);
    return s;
}

TEST(ReportPages, RowsPerPageBreakBeforeEveryEleventhRecordWithThePageHeader) {
    ReportDoc doc(QString::fromUtf8(kTwentyFive));
    const QString html = doc.html(query() + R"(<report dataset="T" rows="10"><page>PH$LINE;</page><table>)"
                                            R"(<group><tr><td>$T.id</td></tr></group></table></report>)");
    EXPECT_EQ(html, "PH0;<table>\r\n" + rows(1, 10) + kBreak + "PH0;" + rows(11, 20) + kBreak + "PH0;" +
                        rows(21, 25) + "</table>\r\n");
    // The limit stays in the document after the report has ended.
    EXPECT_EQ(doc.wap->RowsPerPage, 10);
    EXPECT_EQ(doc.logText(), "");
}

TEST(ReportPages, ANewpageGroupBreaksBeforeItsSecondHeaderNotItsFirst) {
    ReportDoc doc(QString::fromUtf8(kTwentyFive));
    // The four ids fall into three groups, as cust is (id - 1) / 10 in whole numbers: 1 and 2 give
    // c0, 11 gives c1, 21 gives c2. The newpage attribute is empty here, so its presence is enough
    // to ask for the breaks.
    const QString html = doc.html(query("WHERE id IN (1, 2, 11, 21)") +
                                  R"(<report dataset="T">RH;<page>PH;</page><group change="T.cust" newpage="">)"
                                  R"(G$T.cust;<group>R$T.id;</group></group>RF;</report>)");
    // The first page header comes from the start of the report, after the report header; the two
    // breaks belong to the second and third groups.
    EXPECT_EQ(html, "RH;PH;Gc0;R1;R2;" + kBreak + "PH;Gc1;R11;" + kBreak + "PH;Gc2;R21;RF;");
}

TEST(ReportPages, APageSplitByAGroupBeforeTheOutermostGroupSwapsTheReportsOwnParts) {
    ReportDoc doc(QString::fromUtf8(kCustomers));
    const QString html = doc.html(query() + R"(<report dataset="T">RH1;<page>PH;<group/>PF;</page>RH2;)"
                                            R"(<group change="T.cust">G$T.cust;<group>R$T.id;</group></group>RF;</report>after)");
    // the page's group switches the band off: what follows the page runs in
    // the footer run, and the report footer in the header run; the card
    // goes on after the report
    EXPECT_EQ(html, "RH1;PH;RF;Ga;R1;R2;Gb;R3;PF;RH2;after\n");
    // the page element stays the document's, also for breaks after the report
    EXPECT_EQ(doc.wap->Pager.name(), "page");
}

// ---- text lines ---------------------------------------------------------------------------

TEST(ReportText, EachRecordBandImportsOneLine) {
    // The table starts empty, so the number of passes comes from the lines of the file and not
    // from records.
    ReportDoc doc(QStringLiteral("CREATE TABLE k (code VARCHAR(3), name VARCHAR(10))"));
    doc.formStyle = QStringLiteral("SDI");
    // The file must exist before the run, as the card's device attribute names it. It lies in the
    // same directory as the deck.
    ASSERT_TRUE(doc.write("in.txt", "a01Ann\r\na02Bob\r\nb03Cid\r\n"));
    // The group header adds an H at each break, so the length of h counts the breaks. TRUNC(n / 2)
    // gives 0, 0 and 1 for n of 0, 1 and 2.
    doc.run(QStringLiteral("<dbtable name=\"t\" tablename=\"k\"/><setvar name=\"n\" value=\"0\"/>"
                           "<setvar name=\"h\" value=\"''\"/><report dataset=\"t\"><group change=\"TRUNC(n / 2)\"><setvar name=\"h\" value=\"h + 'H'\"/>"
                           "<group><import><item field=\"code\" pos=\"1\" size=\"3\"/><item field=\"name\" pos=\"4\" size=\"3\"/>"
                           "</import><setvar name=\"n\" value=\"n + 1\"/></group></group></report>"),
            QStringLiteral("device=\"in.txt\" io=\"I\""));
    EXPECT_EQ(doc.file.rows("SELECT code, name FROM k ORDER BY code"), (QStringList{"a01|Ann", "a02|Bob", "b03|Cid"}));
    // n is 0, 1, 2 before the three bands: the group breaks at the first and
    // the third
    EXPECT_EQ(doc.var("h"), "HH");
    EXPECT_EQ(doc.logText(), "");
}

TEST(ReportText, ARecordBandThatReadsNoLineStopsAfterOnePass) {
    ReportDoc doc(QStringLiteral("CREATE TABLE k (code VARCHAR(3))"));
    doc.formStyle = QStringLiteral("SDI");
    ASSERT_TRUE(doc.write("in.txt", "a01\r\na02\r\n"));
    // The condition n > 5 is false from the start, so the import takes no line. Lines are what
    // move this report on, and a band that reads none would otherwise repeat without end; n shows
    // that it ran once.
    doc.run(QStringLiteral("<dbtable name=\"t\" tablename=\"k\"/><setvar name=\"n\" value=\"0\"/>\n"
                           "<report dataset=\"t\"><group><import cnd=\"n &gt; 5\"><item field=\"code\" pos=\"1\" size=\"3\"/>"
                           "</import><setvar name=\"n\" value=\"n + 1\"/></group></report>"),
            QStringLiteral("device=\"in.txt\" io=\"I\""));
    EXPECT_EQ(doc.var("n"), "1");
    EXPECT_EQ(doc.logLines(), QStringList{"000004=report stopped: the record band read no line"});
    // Neither line of the file reached the table.
    EXPECT_EQ(doc.file.rows("SELECT code FROM k"), QStringList());
}

// ---- a report inside another -----------------------------------------------------------------

const char* const kOrders =
    "CREATE TABLE orders (id INTEGER, cust VARCHAR(10));"
    "INSERT INTO orders VALUES (1, 'a'), (2, 'a'), (3, 'b');"
    "CREATE TABLE lines (ord INTEGER, item VARCHAR(10), qty INTEGER);"
    "INSERT INTO lines VALUES (1, 'pen', 2), (1, 'ink', 1), (2, 'pad', 5), (3, 'pen', 1), (3, 'pad', 2), (3, 'ink', 4)";

TEST(ReportNested, EachMasterRecordGetsItsOwnDetailAndTheMasterGoesOn) {
    ReportDoc doc(QString::fromUtf8(kOrders));
    // The detail query stands inside the record band and names $O.id, so it is opened again for
    // each order with that order's lines. The footer c$O.id after the details shows that the
    // master still stands on its own record.
    const QString html = doc.html(QStringLiteral(
        "<dbquery name=\"O\">SELECT * FROM orders ORDER BY id</dbquery><setvar name=\"total\" value=\"0\"/>"
        "<report dataset=\"O\"><group change=\"O.cust\">C$O.cust:<group>O$O.id[<dbquery name=\"L\">"
        "SELECT * FROM lines WHERE ord = $O.id ORDER BY item</dbquery>"
        "<report dataset=\"L\"><group>$L.item;<setvar name=\"total\" value=\"total + L.qty\"/></group></report>]"
        "</group>c$O.id;</group>T$total</report>"));
    // The total runs over the three details: 2 + 1 for order 1, 5 for order 2, 1 + 2 + 4 for order
    // 3, which makes 15.
    EXPECT_EQ(html, "Ca:O1[ink;pen;]O2[pad;]c2;Cb:O3[ink;pad;pen;]c3;T15");
    // The card is back on the master's dataset, not on the last detail's, and no group is left
    // current.
    EXPECT_EQ(doc.card()->DataSet, doc.ds("O"));
    EXPECT_EQ(doc.card()->Grp(), nullptr);
    EXPECT_EQ(doc.logText(), "");
}

TEST(ReportNested, TheMastersSelectionAndSavedRowSurviveDetailsWithSelectionsOfTheirOwn) {
    ReportDoc doc(QString::fromUtf8(kOrders));
    // The detail is not filtered by order here: each master record walks the same selection of L,
    // so a selection used up by the first detail would show in the second.
    doc.moreCards = QStringLiteral(
        "<card id=\"r\" type=\"SUB\"><report dataset=\"O\"><group>O$O.id[<report dataset=\"L\"><group>$L.item;</group>"
        "</report>]</group></report></card>\n");
    doc.run(QStringLiteral("<dbquery name=\"O\">SELECT * FROM orders ORDER BY id</dbquery>"
                           "<dbquery name=\"L\">SELECT * FROM lines ORDER BY item, ord</dbquery>"));
    db::DataSet* o = doc.ds("O");
    db::DataSet* l = doc.ds("L");
    Selection orders, lines;
    // Rows count from zero: row 2 is order 3 and row 0 is order 1, again against the record order.
    for (int row : {2, 0}) {
        o->moveTo(row);
        orders.rows << o->getBookmark();
    }
    // Sorted by item and ord, the lines are ink 1, ink 3, pad 2, pad 3, pen 1, pen 3.
    for (int row : {5, 3}) {  // pen of order 3, pad of order 3
        l->moveTo(row);
        lines.rows << l->getBookmark();
    }
    o->moveTo(1);
    l->moveTo(0);
    o->tag = QVariant::fromValue(QPointer<QObject>(&orders));
    l->tag = QVariant::fromValue(QPointer<QObject>(&lines));
    EXPECT_EQ(doc.runCard("r"), "O3[pen;pad;]O1[pen;pad;]");
    EXPECT_EQ(o->fieldByName("id")->asInteger(), 2);
    // The record number counts from one, so 1 is the row 0 that was current before the run.
    EXPECT_EQ(l->recNo(), 1);
    EXPECT_EQ(doc.logText(), "");
}

TEST(ReportNested, ADetailWithACrossTableLeavesTheMastersCrossAsItWas) {
    ReportDoc doc(QString::fromUtf8(kOrders));
    // Master and detail each collect a cross table on the same card. The master counts 1 per order
    // under its customer, while the detail sums quantities per item between two master records.
    const QString html = doc.html(QStringLiteral(
        "<dbquery name=\"O\">SELECT * FROM orders ORDER BY id</dbquery>"
        "<report dataset=\"O\"><group>"
        "<cross><x><i>O.cust</i></x><y><i>'all'</i></y><z><i format=\"%.0f\">1</i></z></cross>"
        "<dbquery name=\"L\">SELECT * FROM lines WHERE ord = $O.id</dbquery>"
        "<report dataset=\"L\"><group><cross><x><i>L.item</i></x><y><i>'n'</i></y><z><i format=\"%.0f\">L.qty</i></z>"
        "</cross></group></report></group></report>"));
    // the master's own table: two orders of a, one of b
    const QString masterTable = QStringLiteral("<th>all</th>\r\n<td align=\"right\">2</td>\r\n<td align=\"right\">1</td>\r\n"
                                               "<td align=\"right\">3</td>\r\n");
    // The master's table is written last, after every detail, so the end of the HTML is what
    // counts. With a single row "all", the TOTAL row repeats its figures 2, 1 and 3.
    EXPECT_TRUE(html.endsWith(masterTable + "</tr>\r\n<tr>\r\n<th>TOTAL</th>\r\n<td align=\"right\">2</td>\r\n"
                              "<td align=\"right\">1</td>\r\n<td align=\"right\">3</td>\r\n</tr>\r\n</table>\r\n"))
        << html.right(400).toStdString();
    EXPECT_EQ(doc.card()->Level, 1);
    // The axes left on the card are the master's customers; an item such as pen among them would
    // mean that the detail's table had leaked into it.
    EXPECT_EQ(doc.card()->CX.keys(), (QStringList{"a", "b", "TOTAL"}));
    EXPECT_EQ(doc.card()->CY.keys(), (QStringList{"all", "TOTAL"}));
}

TEST(ReportNested, PagingStaysTheDocumentsAfterADetailWithItsOwnRowsAndPage) {
    ReportDoc doc(QString::fromUtf8(kTwentyFive));
    // Eight master records stay below the master's own limit of 10, so every break in the result
    // comes from the detail's limit of 3.
    const QString html = doc.html(QStringLiteral(
        "<dbquery name=\"M\">SELECT * FROM T WHERE id &lt;= 8 ORDER BY id</dbquery>"
        "<report dataset=\"M\" rows=\"10\"><page>MP;</page><table><group><tr><td>$M.id</td></tr>"
        "<if cnd=\"M.id = 1\"><dbquery name=\"D\">SELECT * FROM T WHERE id = 1</dbquery>"
        "<report dataset=\"D\" rows=\"3\"><page>DP;</page><group/></report></if>"
        "</group></table></report>"));
    // the first master record ran the detail, whose page element began a
    // page: from there on every third row breaks and repeats the detail's
    // page header
    QStringList pages = html.split(kBreak);
    // Row tags and line ends are taken out in place, so that each page compares as its header and
    // cells alone.
    for (QString& p : pages)
        p.remove(QStringLiteral("<tr>\r\n")).remove(QStringLiteral("</tr>\r\n")).remove(QStringLiteral("\r\n"));
    EXPECT_EQ(pages, (QStringList{"MP;<table><td>1</td>", "DP;<td>2</td><td>3</td><td>4</td>",
                                  "DP;<td>5</td><td>6</td><td>7</td>", "DP;<td>8</td></table>"}));
    // The detail's limit outlives both reports, just as the page element does.
    EXPECT_EQ(doc.wap->RowsPerPage, 3);
    EXPECT_EQ(doc.logText(), "");
}

// ---- errors ------------------------------------------------------------------------------------

TEST(ReportErrors, ABandThatRaisesLeavesTheReportAndTheEnclosingOneAsTheyWere) {
    ReportDoc doc(QString::fromUtf8(kOrders));
    // The table tag with columns="x" raises in the record band of the inner report, so the
    // exception has to pass through two running reports and undo the state of both.
    EXPECT_THROW(doc.html(QStringLiteral("<dbquery name=\"O\">SELECT * FROM orders</dbquery>"
                                         "<dbquery name=\"L\">SELECT * FROM lines</dbquery>"
                                         "<report dataset=\"O\"><group>O$O.id;<report dataset=\"L\"><group>"
                                         "<table columns=\"x\"/></group></report></group></report>")),
                 rtl::EConvertError);
    TCard* c = doc.card();
    EXPECT_EQ(doc.wap->BusyCount, 0);
    EXPECT_EQ(c->Grp(), nullptr);
    EXPECT_EQ(c->MyDlg, nullptr);
    EXPECT_EQ(c->Level, 0);
    // the inner report gave the outer one its dataset back
    EXPECT_EQ(c->DataSet, doc.ds("O"));
    // The text written before the error stays, and the second order was not started.
    EXPECT_EQ(doc.wap->HTML, "O1;");
}

// ---- cost ------------------------------------------------------------------------------------

TEST(ReportCost, MovesAndBandsFollowTheBreaks) {
    // The ids run from 0 to 9999; c changes every 100 records and d every 10.
    constexpr int N = 10000;
    ReportDoc doc(QStringLiteral("CREATE TABLE T (id INTEGER, c INTEGER, d INTEGER);"
                                 "WITH RECURSIVE s(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM s WHERE x < %1) "
                                 "INSERT INTO T SELECT x, x / 100, x / 10 FROM s")
                      .arg(N - 1));
    // Gives a setvar that adds one to the named variable, so each band and the scroll event count
    // their own runs. One arg call fills both places marked %1.
    auto count = [](const char* name) {
        return QStringLiteral("<setvar name=\"%1\" value=\"%1 + 1\"/>").arg(QString::fromLatin1(name));
    };
    QString zero;
    for (const char* name : {"moves", "rh", "ch", "dh", "r", "df", "cf", "rf"})
        zero += QStringLiteral("<setvar name=\"%1\" value=\"0\"/>").arg(QString::fromLatin1(name));
    // Opening the query may already fire the scroll event, so moves is set back to 0 right before
    // the report.
    doc.run(zero + QStringLiteral("<dbquery name=\"T\">SELECT * FROM T ORDER BY id<onevent type=\"afterscroll\">%1</onevent>"
                           "</dbquery><setvar name=\"moves\" value=\"0\"/>"
                           "<report dataset=\"T\">%2<group change=\"T.c\">%3<group change=\"T.d\">%4"
                           "<group>%5</group>%6</group>%7</group>%8</report>")
                .arg(count("moves"), count("rh"), count("ch"), count("dh"), count("r"), count("df"), count("cf"),
                     count("rf")));
    EXPECT_EQ(doc.logText(), "");
    // There are 100 groups of c and 1000 of d. Every break of c falls on a break of d as well, so
    // both footers share one step back and the inner breaks alone are counted below.
    const int outer = N / 100, inner = N / 10;
    EXPECT_EQ(doc.var("rh"), "1");
    EXPECT_EQ(doc.var("ch"), QString::number(outer));
    EXPECT_EQ(doc.var("dh"), QString::number(inner));
    EXPECT_EQ(doc.var("r"), QString::number(N));
    EXPECT_EQ(doc.var("df"), QString::number(inner));
    EXPECT_EQ(doc.var("cf"), QString::number(outer));
    EXPECT_EQ(doc.var("rf"), "1");
    // one step back and forth per break of the footers but the last, which
    // the end of the walk closes
    const int breaks = inner - 1;
    // With 999 breaks the moves must lie between 11998 and 12000. The cost therefore grows with
    // the records and the breaks; walking the data once more for a group level would go far past
    // the limit.
    EXPECT_LE(doc.var("moves").toInt(), N + 2 * breaks + 2);
    EXPECT_GE(doc.var("moves").toInt(), N + 2 * breaks);
}

} // namespace
