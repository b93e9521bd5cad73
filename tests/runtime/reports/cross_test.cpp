// Cross tables through decks over SQLite: keys, sums, totals and the
// printed tables.
#include "reportdoc.h"

#include "platform/rtl/sysutils.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using reporttest::ReportDoc;
using reporttest::Selection;

// The test of several tables splits the page at this exact text, line end included. The pattern in
// grid holds the same markup without the line end, so the two must change together.
const QString kBreak = QStringLiteral("<div style=\"page-break-after: always\"></div>\r\n");

// The printed tables in short: one line per table row, its cells joined by
// "|" (an empty cell as "."), and "==" for a page break.
QString grid(const QString& html) {
    // The captures tell the pieces apart: 1 a table's start, 2 its end, 3 a row's start, 4 a
    // cell's content, 5 a page break. The lazy match ends a cell at its own closing tag. The dot
    // matches no line break, so a cell whose content spans lines would be dropped.
    static const QRegularExpression piece(
        QStringLiteral("(<table[^>]*>)|(</table>)|(<tr>)|<t[hd][^>]*>(.*?)</t[hd]>|(<div style=\"page-break-after: always\"></div>)"));
    QStringList lines;
    QStringList row;
    for (const QRegularExpressionMatch& m : piece.globalMatch(html)) {
        if (!m.captured(1).isEmpty()) {
            row.clear();
        } else if (!m.captured(2).isEmpty()) {
            // The row's end tag is not matched, so a row is written out when the next row starts
            // or, for the last one, here at the table's end.
            if (!row.isEmpty())
                lines << row.join(u'|');
            row.clear();
        } else if (!m.captured(3).isEmpty()) {
            // At a table's first row nothing has been gathered yet, and no blank line may be
            // written for it.
            if (!row.isEmpty())
                lines << row.join(u'|');
            row.clear();
        } else if (!m.captured(5).isEmpty()) {
            lines << "==";
        } else {
            // A cell without content leaves capture 4 empty as well, so cells can't be recognised
            // by that capture and are what remains after the other four.
            const QString cell = m.captured(4);
            row << (cell == u"<p>&nbsp;</p>" || cell.isEmpty() ? QStringLiteral(".") : cell);
        }
    }
    return lines.join(u'\n');
}

// A report over S whose record band holds the cross element.
QString crossReport(const QString& cross, const QString& where = QString()) {
    // The condition becomes part of the markup, so callers write a less-than sign as an entity.
    // The query stands alone on the first line, which lets a caller cut it off. Ordering by id
    // fixes which spelling of a key is met first.
    return QStringLiteral("<dbquery name=\"S\">SELECT * FROM S %1 ORDER BY id</dbquery>\n"
                          "<report dataset=\"S\"><group>%2</group></report>")
        .arg(where, cross);
}

TEST(Cross, TheMatrixOfSumsWithItsTotalsPrintsExactly) {
    ReportDoc doc(QStringLiteral("CREATE TABLE S (id INTEGER, m VARCHAR(3), r VARCHAR(3), a INTEGER);"
                                 "INSERT INTO S VALUES (1, 'Jan', 'A', 10), (2, 'Jan', 'B', 5), (3, 'Feb', 'A', 7)"));
    // Four rows and four columns are just enough for one table: the titles, two keys and the
    // total.
    const QString html = doc.html(crossReport(
        R"(<cross row="4" col="4"><x><i>S.m</i></x><y><i>S.r</i></y><z><i format="%.0f">S.a</i></z></cross>)"));
    // Feb stands before Jan because keys are sorted as text. No record has Feb with B, so that
    // cell prints as a blank paragraph and not as 0. The corner total is 10 + 5 + 7 = 22.
    EXPECT_EQ(html, QStringLiteral(
                        "<table style=\"border-collapse: collapse\" bordercolor=\"175591\" border=\"1\" width=\"100%\">\r\n"
                        "<tr>\r\n<th><p>&nbsp;</p></th>\r\n<th width=\"0\">Feb</th>\r\n<th width=\"0\">Jan</th>\r\n"
                        "<th width=\"0\">TOTAL</th>\r\n</tr>\r\n"
                        "<tr>\r\n<th>A</th>\r\n<td align=\"right\">7</td>\r\n<td align=\"right\">10</td>\r\n"
                        "<td align=\"right\">17</td>\r\n</tr>\r\n"
                        "<tr>\r\n<th>B</th>\r\n<td align=\"right\"><p>&nbsp;</p></td>\r\n<td align=\"right\">5</td>\r\n"
                        "<td align=\"right\">5</td>\r\n</tr>\r\n"
                        "<tr>\r\n<th>TOTAL</th>\r\n<td align=\"right\">7</td>\r\n<td align=\"right\">15</td>\r\n"
                        "<td align=\"right\">22</td>\r\n</tr>\r\n</table>\r\n"));
    EXPECT_EQ(doc.logText(), "");
    const TCard* c = doc.card();
    EXPECT_EQ(c->Level, 1);
    EXPECT_EQ(c->crRow, 4);
    EXPECT_EQ(c->zFormat, "%.0f");
}

// The rows carry the edge cases: Jan and jan differ in case alone, Total is also the total's
// title, 2147483647 is the largest signed 32-bit integer, and the last row has a null amount. Rows
// 4 and 5 have an empty t.
const char* const kSales =
    "CREATE TABLE S (id INTEGER, m VARCHAR(10), r VARCHAR(10), c VARCHAR(10), a INTEGER, f REAL, t VARCHAR(10));"
    "INSERT INTO S VALUES (1, 'Jan', 'A', '1', 10, 2.5, 'x'), (2, 'jan', 'A', '2', 5, 0, 'y'),"
    " (3, 'Feb', 'B', '1', 7, 1.25, 'z'), (4, 'Total', 'B', '2', 2147483647, 0, ''),"
    " (5, 'Feb', 'B', '1', NULL, 0, '')";

TEST(Cross, KeysSumsAndTitlesByCase) {
    // Two y elements and one y with two items differ in the total. With two elements every record
    // adds to a subtotal row and a detail row, and the total takes both: 15 + 10 + 5 + 7 + 7 = 44.
    // With two items there is one row per pair of keys, and the total is 22.
    const struct {
        const char* what;
        // A constant such as 'all' or 'n' puts all records under one key on that side, so the case
        // shows the other side by itself.
        QString cross;
        QString where;
        QString grid;
    } cases[] = {
        {"two y elements: the subtotal row before its detail rows, titled by its last part",
         R"(<cross><x><i>'all'</i></x><y><i>S.r</i></y><y><i>S.c</i></y><z><i format="%.0f">S.a</i></z></cross>)",
         "WHERE id &lt;= 3", ".|all|TOTAL\nA|15|15\n1|10|10\n2|5|5\nB|7|7\n1|7|7\nTOTAL|44|44"},
        {"a y with two items: a title column each",
         R"(<cross><x><i>'all'</i></x><y><i>S.r</i><i>S.c</i></y><z><i format="%.0f">S.a</i></z></cross>)",
         "WHERE id &lt;= 3", ".|.|all|TOTAL\nA|1|10|10\nA|2|5|5\nB|1|7|7\nTOTAL|.|22|22"},
        {"a name field adds a title piece",
         R"(<cross><x><i>'all'</i></x><y><i name="c">S.r</i></y><z><i format="%.0f">S.a</i></z></cross>)",
         "WHERE id &lt;= 3", ".|.|all|TOTAL\nA|1|10|10\nA|2|5|5\nB|1|7|7\nTOTAL|.|22|22"},
        {"keys differing in case share a column", R"(<cross><x><i>S.m</i></x><y><i>'n'</i></y><z><i format="%.0f">S.a</i></z></cross>)",
         "WHERE id &lt;= 3", ".|Feb|Jan|TOTAL\nn|7|15|22\nTOTAL|7|15|22"},
        {"an integer then a fraction: the floating sum",
         R"(<cross><x><i>'all'</i></x><y><i>'n'</i></y><z><i format="%g">IF(S.id = 1, 10, S.f)</i></z></cross>)",
         "WHERE id IN (1, 3)", ".|all|TOTAL\nn|11.25|11.25\nTOTAL|11.25|11.25"},
        {"integer sums past 32 bits",
         R"(<cross><x><i>'all'</i></x><y><i>'n'</i></y><z><i format="%.0f">S.a</i></z></cross>)", "WHERE id IN (1, 4)",
         ".|all|TOTAL\nn|2147483657|2147483657\nTOTAL|2147483657|2147483657"},
        {"a data key Total keeps its own column",
         R"(<cross><x><i>S.m</i></x><y><i>'n'</i></y><z><i format="%.0f">S.id</i></z></cross>)", "WHERE id >= 3",
         ".|Feb|Total|TOTAL\nn|8|4|12\nTOTAL|8|4|12"},
        {"a null value by name and text values add nothing",
         R"(<cross><x><i>S.m</i></x><y><i>S.r</i></y><z><i name="a">0</i></z><z><i format="%.0f" name="t">1</i></z></cross>)",
         "WHERE id IN (3, 5)", ".|Feb|TOTAL\nB|.|.\nTOTAL|.|."},
        {"a null value by name leaves the others' sums",
         R"(<cross><x><i>S.m</i></x><y><i>S.r</i></y><z><i format="%.0f" name="a">0</i></z></cross>)",
         "WHERE id IN (3, 5)", ".|Feb|TOTAL\nB|7|7\nTOTAL|7|7"},
        {"a record whose first y part is empty adds nothing",
         R"(<cross><x><i>'all'</i></x><y><i>S.t</i></y><y><i>S.r</i></y><z><i format="%.0f">S.id</i></z></cross>)",
         "WHERE id IN (1, 4)", ".|all|TOTAL\n.|.|.\nB|.|.\nx|1|1\nA|1|1\nTOTAL|2|2"},
        {"an x item with name: the expression's column stays empty",
         R"(<cross><x><i name="m">''</i></x><y><i>'n'</i></y><z><i format="%.0f">S.id</i></z></cross>)", "WHERE id &lt;= 3",
         ".|.|Feb|Jan|TOTAL\nn|.|3|3|6\nTOTAL|.|3|3|6"},
        {"a z item with name sums the field, not the expression",
         R"(<cross><x><i>'all'</i></x><y><i>'n'</i></y><z><i format="%.0f" name="a">1000</i></z></cross>)",
         "WHERE id &lt;= 3", ".|all|TOTAL\nn|22|22\nTOTAL|22|22"},
        {"an empty format prints no numbers", R"(<cross><x><i>S.m</i></x><y><i>'n'</i></y><z><i>S.a</i></z></cross>)",
         "WHERE id &lt;= 3", ".|Feb|Jan|TOTAL\nn|.|.|.\nTOTAL|.|.|."},
        {"no row and col: one table of all keys",
         R"(<cross><x><i>S.id</i></x><y><i>S.r</i></y><z><i format="%.0f">S.id</i></z></cross>)", "",
         ".|1|2|3|4|5|TOTAL\nA|1|2|.|.|.|3\nB|.|.|3|4|5|12\nTOTAL|1|2|3|4|5|15"},
    };
    // A new document per case keeps the sums and the log of one case out of the next.
    for (const auto& c : cases) {
        ReportDoc doc(QString::fromUtf8(kSales));
        const QString html = doc.html(crossReport(c.cross, c.where));
        EXPECT_EQ(grid(html), c.grid) << c.what << "\n" << html.toStdString();
        // Nulls, texts and an empty format must pass silently: an empty cell is no error and logs
        // nothing.
        EXPECT_EQ(doc.logText(), "") << c.what;
    }
}

TEST(Cross, ColumnsPerTableBreakThePageBetweenTables) {
    ReportDoc doc(QStringLiteral("CREATE TABLE S (id INTEGER);"
                                 "INSERT INTO S VALUES (1), (2), (3), (4), (5), (6), (7)"));
    // The four columns include the title column, which leaves three per table for keys and total.
    // Seven keys and the total make eight, so three tables are needed and the last is filled up
    // with one empty column.
    const QString html = doc.html(
        crossReport(R"(<cross col="4"><x width="30"><i width="40">S.id</i></x><y><i width="70">'n'</i></y><z><i format="%.0f">S.id</i></z></cross>)"));
    // Three parts mean two breaks: a break after the last table would add a fourth, empty part.
    // The assertion stops the test here, as the lines below index the parts.
    const QStringList tables = html.split(kBreak);
    ASSERT_EQ(tables.size(), 3);
    // The total row is repeated in each table, while the total column comes once, after the last
    // key, and sums over all tables: 1 to 7 make 28.
    EXPECT_EQ(grid(tables[0]), ".|1|2|3\nn|1|2|3\nTOTAL|1|2|3");
    EXPECT_EQ(grid(tables[1]), ".|4|5|6\nn|4|5|6\nTOTAL|4|5|6");
    // the seventh key, the total and one empty column
    EXPECT_EQ(grid(tables[2]), ".|7|TOTAL|.\nn|7|28|.\nTOTAL|7|28|.");
    // The item's width of 40 wins over the 30 of its x element, and the total and the filler
    // column take it too. The y item's 70 goes to the title column.
    EXPECT_TRUE(tables[2].startsWith(QStringLiteral(
        "<table style=\"border-collapse: collapse\" bordercolor=\"175591\" border=\"1\" width=\"100%\">\r\n<tr>\r\n"
        "<th width=\"70\"><p>&nbsp;</p></th>\r\n<th width=\"40\">7</th>\r\n<th width=\"40\">TOTAL</th>\r\n"
        "<th width=\"40\"><p>&nbsp;</p></th>\r\n</tr>\r\n")))
        << tables[2].toStdString();
}

TEST(Cross, CurrencyAndDecimalAmountsAddAsNumbers) {
    ReportDoc doc(QStringLiteral("CREATE TABLE unused (id INTEGER)"));
    // The records are built in memory so that the two fields have exactly the currency and the
    // decimal type.
    db::DataSet amounts;
    amounts.setObjectName("M");
    amounts.fieldDefs().add("k", db::FieldType::WideString, 5);
    amounts.fieldDefs().add("cur", db::FieldType::BCD);
    amounts.fieldDefs().add("dec", db::FieldType::FMTBcd);
    amounts.open();
    for (const auto& [cur, dec] : {std::pair{"1.5", "0.25"}, std::pair{"2.25", "10.125"}}) {
        amounts.append();
        amounts.fieldByName("k")->setAsString("a");
        amounts.fieldByName("cur")->setAsString(cur);
        amounts.fieldByName("dec")->setAsString(dec);
        amounts.post();
    }
    amounts.first();
    // These two checks guard the premise: with other value types the sums could come out right
    // without currency or decimal addition having run.
    ASSERT_EQ(amounts.fieldByName("cur")->value().type(), var::varCurrency);
    ASSERT_EQ(amounts.fieldByName("dec")->value().type(), var::varFMTBcd);
    // The hook already set must still run, so it is copied first and called from the new one.
    // Calling doc.beforeRun inside the new hook would call itself without end.
    const auto base = doc.beforeRun;
    doc.beforeRun = [&](TWap& wap) {
        base(wap);
        wap.DataSets.addObject("M", &amounts);
    };
    // The sums are 1.5 + 2.25 = 3.75 and 0.25 + 10.125 = 10.375, together 14.125. The second cross
    // has no format of its own, which without the first one's would print no numbers.
    const QString html = doc.html(QStringLiteral(
        "<report dataset=\"M\"><group><cross><x><i>'cur'</i></x><y><i>'n'</i></y>"
        "<z><i format=\"%.3f\" name=\"cur\">0</i></z></cross>"
        "<cross><x><i>'dec'</i></x><y><i>'n'</i></y><z><i name=\"dec\">0</i></z></cross></group></report>"));
    // both tables add into the card's one grid; the format stays the first's
    EXPECT_EQ(grid(html), ".|cur|dec|TOTAL\nn|3.750|10.375|14.125\nTOTAL|3.750|10.375|14.125");
    EXPECT_EQ(doc.logText(), "");
}

TEST(Cross, OverAGridSelectionOnlyTheSelectedRowsAdd) {
    ReportDoc doc(QString::fromUtf8(kSales));
    // Taking the text from the second line on drops the query. It is in the main card instead, so
    // that the dataset is open and its rows can be selected before this card runs.
    doc.moreCards = QStringLiteral("<card id=\"r\" type=\"SUB\">") +
                    crossReport(R"(<cross><x><i>S.m</i></x><y><i>S.r</i></y><z><i format="%.0f">S.id</i></z></cross>)")
                        .section(u'\n', 1) +
                    QStringLiteral("</card>\n");
    doc.run(QStringLiteral("<dbquery name=\"S\">SELECT * FROM S ORDER BY id</dbquery>"));
    db::DataSet* s = doc.ds("S");
    Selection rows;
    // Rows count from 0. They are picked in descending order, so the selection's order differs
    // from the dataset's.
    for (int row : {2, 0}) {  // ids 3 and 1
        s->moveTo(row);
        rows.rows << s->getBookmark();
    }
    // The cursor is left on the last row, id 5, which is not selected: the check at the end can
    // then tell that the walk over the selection put it back.
    s->moveTo(4);
    // The selection travels in the dataset's tag as a guarded pointer, which does not own it. The
    // local object must therefore live until the card has run.
    s->tag = QVariant::fromValue(QPointer<QObject>(&rows));
    EXPECT_EQ(grid(doc.runCard("r")), ".|Feb|Jan|TOTAL\nA|.|1|1\nB|3|.|3\nTOTAL|3|1|4");
    EXPECT_EQ(s->fieldByName("id")->asInteger(), 5);
}

// A sum is formatted as a float even where all its values are integers, so %d fails on S.id while
// %.0f works.
TEST(Cross, AFormatThatTakesNoFloatRaisesTheConversionError) {
    ReportDoc doc(QString::fromUtf8(kSales));
    try {
        doc.html(crossReport(R"(<cross><x><i>S.m</i></x><y><i>'n'</i></y><z><i format="%d">S.id</i></z></cross>)"));
        ADD_FAILURE() << "no error";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.message(), "Format '%d' invalid or incompatible with argument");
    }
    // The error leaves in the middle of printing, yet the busy count must be back at 0 and the
    // card's group list gone, or the next run would start from a half-finished state.
    EXPECT_EQ(doc.wap->BusyCount, 0);
    EXPECT_EQ(doc.card()->Grp(), nullptr);
}

TEST(Cross, AnItemWithoutTextOrANameThatIsNoFieldRaises) {
    // The first case fails for want of any text in the item, the second at the field lookup,
    // although its item has a valid expression.
    const struct {
        const char* cross;
        const char* message;
    } cases[] = {
        {R"(<cross><x><i/></x></cross>)", "Index out of range"},
        {R"(<cross><x><i name="nosuch">1</i></x></cross>)", "Field 'nosuch' not found"},
    };
    for (const auto& c : cases) {
        ReportDoc doc(QString::fromUtf8(kSales));
        try {
            doc.html(crossReport(QString::fromUtf8(c.cross)));
            // Without this line a case that raises nothing would pass, since the message is
            // compared in the handler alone.
            ADD_FAILURE() << "no error for " << c.cross;
        } catch (const std::exception& e) {
            EXPECT_EQ(TWap::ErrorMessage(e), QString::fromUtf8(c.message)) << c.cross;
        }
    }
    // outside a report the card has no dataset: the same error
    ReportDoc doc(QString::fromUtf8(kSales));
    try {
        // The table has a column r, but no query and no report surround the cross, so there is no
        // dataset to look the name up in.
        doc.html(QStringLiteral("<cross><y><i name=\"r\">1</i></y></cross>"));
        ADD_FAILURE() << "no error outside a report";
    } catch (const std::exception& e) {
        EXPECT_EQ(TWap::ErrorMessage(e), "Field 'r' not found");
    }
}

} // namespace
