// Reports through the headless runner over an SQLite file: a printed report
// broken into pages with their header, a spreadsheet report with a sheet per
// group read back by a reader outside the project, and a cross table whose
// format takes no number.
#include "common/outsidereaders.h"
#include "common/pdfinfo.h"
#include "common/sqlite_file.h"
#include "common/wmlrun_process.h"

#include <QDir>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// The cells of one of the reader's sheets as "A1=value", numbers as the
// reader gives them, sorted.
QStringList cellValues(const QJsonObject& sheet) {
    // Feeds the spreadsheet test, which compares whole sheets as lists. The sort is by text, so
    // A10 would come before A2; expected lists must be written in that order.
    QStringList out;
    const QJsonObject cells = sheet["cells"].toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonObject v = it.value().toObject();
        // QString::number keeps six significant digits by default, enough for the amounts here,
        // which end at 250; 1234567 would come out as 1.23457e+06.
        out << it.key() + u'=' + (v.contains("number") ? QString::number(v["number"].toDouble()) : v["text"].toString());
    }
    out.sort();
    return out;
}

// An SQLite file of 25 orders of three customers, with the settings that
// name it beside the deck.
struct Folder {
    qktest::SqliteFile db{QStringLiteral("shop.db")};
    Folder() {
        db.exec("CREATE TABLE orders (id INTEGER, cust VARCHAR(10), amount INTEGER)");
        // Ids 1 to 12 belong to Ann, 13 to 20 to Bob and 21 to 25 to Cid, and each amount is ten
        // times its id. The page and sheet expectations below are worked out from these bounds, so
        // a change here changes them too.
        db.exec("WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < 25) "
                "INSERT INTO orders SELECT x, CASE WHEN x <= 12 THEN 'Ann' WHEN x <= 20 THEN 'Bob' ELSE 'Cid' END, "
                "x * 10 FROM s");
        testsupport::writeFile(path("quindle.ini"), "DATABASE=shop.db\r\n");
    }
    QString path(const QString& name) const { return QDir(db.dir.path()).filePath(name); }
    // The deck always has the same name and is replaced by each call. What a card produces lands
    // in this folder under the card's id, such as orders.pdf or book.xlsx, where path finds it.
    testsupport::WmlrunResult run(const QByteArray& card) {
        EXPECT_TRUE(testsupport::writeFile(path("deck.wml"), "<wml>\r\n" + card + "\r\n</wml>\r\n"));
        return testsupport::runWmlrun({path("deck.wml")});
    }
};

TEST(ReportE2E, APrintedReportBreaksItsPagesWithTheirHeader) {
    Folder f;
    const auto r = f.run("<card id=\"orders\" type=\"PRN\">\r\n"
                         "<dbquery name=\"O\">SELECT * FROM orders ORDER BY id</dbquery>\r\n"
                         "<report dataset=\"O\" rows=\"10\"><page><p>Orders page $PAGE</p></page>\r\n"
                         "<table><group><tr><td>order $O.id</td><td>$O.cust</td></tr></group></table>\r\n"
                         "<p>end of report</p></report>\r\n</card>");
    // Stops here on a failed run, since everything after it reads the PDF that the run should have
    // left.
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QString pdf = f.path("orders.pdf");
    // 25 rows at 10 to a page fill two pages and leave 5 rows for the third.
    EXPECT_EQ(QString::fromUtf8(r.err), "print: " + pdf + " (3 pages)\n");
    QString error;
    const auto info = qktest::pdfInfo(pdf, &error);
    ASSERT_TRUE(info.has_value()) << error.toStdString();
    EXPECT_EQ(info->pages, 3);
    for (int page = 1; page <= 3; ++page) {
        const QStringList lines = qktest::pdfPageText(pdf, page).simplified().split(u' ');
        const QString text = lines.join(u' ');
        // The first id on a page is page * 10 - 9, so 1, 11 and 21. The space after the number
        // matters: without it, order 1 would also match order 10.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Orders page %1 order %2 ").arg(page).arg(page * 10 - 9)))
            << page << ": " << text.toStdString();
        // The search is case-sensitive and wants a space after the word, so the header's Orders is
        // not counted, only the rows: 10, 10 and 5.
        EXPECT_EQ(text.count(QStringLiteral("order ")), page < 3 ? 10 : 5) << page;
    }
    // The closing paragraph follows the last row on the same page and does not start one of its
    // own.
    EXPECT_TRUE(qktest::pdfPageText(pdf, 3).simplified().endsWith("order 25 Cid end of report"));
}

// The filter keeps ids 1, 5, 9, 13, 17, 21 and 25, which is three rows for Ann and two each for
// Bob and Cid. Ordered by id they are also ordered by customer, so the customer changes only twice
// and three sheets result.
TEST(ReportE2E, ASpreadsheetReportStartsASheetForEachNewpageGroup) {
    Folder f;
    const auto r = f.run("<card id=\"book\" type=\"XLS\">\r\n"
                         "<dbquery name=\"O\">SELECT * FROM orders WHERE id % 4 = 1 ORDER BY id</dbquery>\r\n"
                         "<report dataset=\"O\"><group change=\"O.cust\" newpage=\"yes\"><table>"
                         "<tr><th>$O.cust</th></tr><group><tr><td>$O.id</td><td>$O.amount</td></tr></group>"
                         "</table></group></report>\r\n</card>");
    ASSERT_EQ(r.status, 0) << r.err.constData();
    QString error;
    const QJsonObject book = qktest::readXlsx(f.path("book.xlsx"), &error);
    const QJsonArray sheets = book["sheets"].toArray();
    // An unreadable workbook gives no sheets and fails here with the reader's message, before any
    // sheet is looked up.
    ASSERT_EQ(sheets.size(), 3) << error.toStdString();
    // Keyed by sheet name, so the checks do not depend on the order in which the reader lists the
    // sheets.
    QMap<QString, QStringList> cells;
    for (const auto& s : sheets)
        cells[s.toObject()["name"].toString()] = cellValues(s.toObject());
    // Row 1 holds the group's heading and the rows start at 2, with the id in column A and the
    // amount in B. Each sheet starts again at row 1.
    EXPECT_EQ(cells["Sheet1"], (QStringList{"A1=Ann", "A2=1", "A3=5", "A4=9", "B2=10", "B3=50", "B4=90"}));
    EXPECT_EQ(cells["Sheet2"], (QStringList{"A1=Bob", "A2=13", "A3=17", "B2=130", "B3=170"}));
    EXPECT_EQ(cells["Sheet3"], (QStringList{"A1=Cid", "A2=21", "A3=25", "B2=210", "B3=250"}));
}

// The cross table sums up amounts under a format of %d, which is refused while the report runs.
// The one error shows up three times in the error text: as a log line, as a dialog and as the
// runner's closing line.
TEST(ReportE2E, ACrossFormatThatTakesNoNumberEndsTheRunWithOneError) {
    Folder f;
    const auto r = f.run("<card id=\"c\" type=\"SUB\">\r\n"
                         "<dbquery name=\"O\">SELECT * FROM orders</dbquery>\r\n"
                         "<report dataset=\"O\"><group><cross><x><i>O.cust</i></x><y><i>'n'</i></y>"
                         "<z><i format=\"%d\">O.amount</i></z></cross></group></report>after\r\n</card>");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(QString::fromUtf8(r.err), "log: 000004=Format '%d' invalid or incompatible with argument\n"
                                        "dialog: error: Format '%d' invalid or incompatible with argument\n"
                                        "error: Format '%d' invalid or incompatible with argument\n");
}

} // namespace
