// Tables through the headless runner: a spreadsheet card's workbook read
// back by a reader outside the project, a printed table broken into pages,
// and a table whose attribute is no number.
#include "common/outsidereaders.h"
#include "common/pdfinfo.h"
#include "common/wmlrun_process.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray card(const QByteArray& attrs, const QByteArray& body) {
    return "<wml>\r\n<card " + attrs + ">\r\n" + body + "\r\n</card>\r\n</wml>\r\n";
}

using qktest::cellTexts;
using qktest::sortedStrings;

TEST(TablesE2E, ASpreadsheetTableReadsBackWithItsMergesBordersAndSizes) {
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.wml");
    ASSERT_TRUE(testsupport::writeFile(
        deck, card("id=\"book\" type=\"XLS\"",
                   "<table border=\"1\">\r\n"
                   "<tr><th width=\"140\">Name</th><th colspan=\"2\">Amounts</th></tr>\r\n"
                   "<tr height=\"30\"><td rowspan=\"2\" valign=\"Top\">Ann</td><td align=\"right\" height=\"30\">x1</td>"
                   "<td align=\"CENTER\">y1</td></tr>\r\n"
                   "<tr><td>x2</td><td>y2</td><td>z2</td></tr>\r\n"
                   "</table>")));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QString path = dir.filePath("book.xlsx");
    EXPECT_EQ(QString::fromUtf8(r.err), "workbook: " + path + "\n");
    QString error;
    const QJsonObject book = qktest::readXlsx(path, &error);
    ASSERT_EQ(book["sheets"].toArray().size(), 1) << error.toStdString();
    const QJsonObject s = book["sheets"].toArray()[0].toObject();
    // Ann covers A2:A3, so the third row starts in column B and reaches D
    EXPECT_EQ(cellTexts(s), (QStringList{"A1=Name", "A2=Ann", "B1=Amounts", "B2=x1", "B3=x2", "C2=y1", "C3=y2", "D3=z2"}));
    EXPECT_EQ(sortedStrings(s["merged"]), (QStringList{"A2:A3", "B1:C1"}));
    // A1:D3; the reader gives the cells inside a merge (A3, C1) only the
    // outline of the merged area, so it lists them as not bordered
    EXPECT_EQ(sortedStrings(s["borders"]),
              (QStringList{"A1", "A2", "B1", "B2", "B3", "C2", "C3", "D1", "D2", "D3"}));
    const QJsonObject align = s["align"].toObject();
    EXPECT_EQ(align["A1"].toArray(), (QJsonArray{"center", "center"}));
    EXPECT_EQ(align["B1"].toArray(), (QJsonArray{"center", "center"}));
    EXPECT_EQ(align["A2"].toArray(), (QJsonArray{QJsonValue(), "top"}));
    EXPECT_EQ(align["B2"].toArray(), (QJsonArray{"right", QJsonValue()}));
    EXPECT_EQ(align["C2"].toArray(), (QJsonArray{"center", QJsonValue()}));
    EXPECT_FALSE(align.contains("B3"));
    // 140 pixels are 20 characters, which the file stores with the
    // program's padding of 5 pixels; the row of the 30 high cell is 30 points
    EXPECT_DOUBLE_EQ(s["columns"].toObject()["A"].toDouble(), 20.7109375);
    EXPECT_EQ(s["rows"].toObject()["2"].toDouble(), 30);
}

TEST(TablesE2E, APrintedTableBreaksAfterItsRowsPerPage) {
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.wml");
    QByteArray rows;
    for (int i = 1; i <= 5; ++i)
        rows += "<tr><td>row " + QByteArray::number(i) + " line $LINE</td></tr>\r\n";
    ASSERT_TRUE(testsupport::writeFile(deck, card("id=\"rows\" type=\"PRN\"", "<table rows=\"2\">\r\n" + rows + "</table>")));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QString pdf = dir.filePath("rows.pdf");
    EXPECT_EQ(QString::fromUtf8(r.err), "print: " + pdf + " (3 pages)\n");
    QString error;
    const auto info = qktest::pdfInfo(pdf, &error);
    ASSERT_TRUE(info.has_value()) << error.toStdString();
    EXPECT_EQ(info->pages, 3);
    const QString pages[] = {"row 1 line 1 row 2 line 2", "row 3 line 1 row 4 line 2", "row 5 line 1"};
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(qktest::pdfPageText(pdf, p + 1).simplified(), pages[p]) << "page " << p + 1;
}

TEST(TablesE2E, AColumnCountThatIsNoNumberEndsTheRunAfterWhatCameBefore) {
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.wml");
    ASSERT_TRUE(testsupport::writeFile(
        deck, card("id=\"c\" type=\"SUB\"", "before\r\n<table columns=\"x\"><tr><td>a</td></tr></table>after")));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nbefore\n");
    EXPECT_EQ(QString::fromUtf8(r.err), "log: 000004='x' is not a valid integer value\n"
                                        "dialog: error: 'x' is not a valid integer value\n"
                                        "error: 'x' is not a valid integer value\n");
}

} // namespace
