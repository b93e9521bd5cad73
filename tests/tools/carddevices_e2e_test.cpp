// Print, preview, spreadsheet and text-file cards through the headless
// runner: the lines it writes for them and the files they leave beside the
// deck, read by readers outside the project.
#include "common/outsidereaders.h"
#include "common/pdfinfo.h"
#include "common/wmlrun_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Three pages; the second and third begin with a table.
const QByteArray kThreePages =
    "<![CDATA[<p>page one</p>]]><newpage/>"
    "<![CDATA[<table border=\"1\"><tr><td>page two</td></tr></table>]]><newpage/>"
    "<![CDATA[<table border=\"1\"><tr><td>page three</td></tr></table>]]>";

const QByteArray kBreak = "<div style=\"page-break-after: always\"></div>\r\n";

QByteArray card(const QByteArray& attrs, const QByteArray& body) {
    return "<wml>\r\n<card " + attrs + ">" + body + "</card>\r\n</wml>\r\n";
}

} // namespace

TEST(CardDevicesE2E, APrintCardWritesItsPagesToThePdfBesideTheDeck) {
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.wml");
    ASSERT_TRUE(testsupport::writeFile(deck, card("id=\"Month/Report\" type=\"PRN\" printer=\"nothing like it\"", kThreePages)));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    const QString pdf = dir.filePath("Month_Report.pdf");
    EXPECT_EQ(QString::fromUtf8(r.err), "print: " + pdf + " (3 pages)\n");
    EXPECT_EQ(r.out, "<p>page one</p>" + kBreak + "<table border=\"1\"><tr><td>page two</td></tr></table>" + kBreak +
                         "<table border=\"1\"><tr><td>page three</td></tr></table>");
    QString error;
    const auto info = qktest::pdfInfo(pdf, &error);
    ASSERT_TRUE(info.has_value()) << error.toStdString();
    EXPECT_EQ(info->pages, 3);
    EXPECT_EQ(qktest::pdfPageText(pdf, 3).simplified(), QStringLiteral("page three"));
}

TEST(CardDevicesE2E, APreviewCardReportsItsPagesAndPrintsNothing) {
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.wml");
    ASSERT_TRUE(testsupport::writeFile(deck, card("id=\"report\" type=\"PRV\"", kThreePages)));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.err, "preview: 3 pages\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("report.pdf")));
}

TEST(CardDevicesE2E, ASpreadsheetCardSavesItsWorkbookFramedByTheTemplate) {
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.wml");
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.ini"), "DRIVER=DBX\r\n"));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.htm"), "<html><!-- main.prefix --><!-- main.suffix --></html>"));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("book.xlsx"), "an older file of that name is kept"));
    ASSERT_TRUE(testsupport::writeFile(deck, card("id=\"book\" type=\"XLS\" orientation=\"landscape\" zoom=\"150\"",
                             "<![CDATA[<p>sheet</p>]]>")));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    const QString book = dir.filePath("book (2).xlsx");
    EXPECT_EQ(QString::fromUtf8(r.err), "workbook: " + book + "\n");
    EXPECT_EQ(r.out, "<html><p>sheet</p></html>");
    QString error;
    const QJsonObject read = qktest::readXlsx(book, &error);
    ASSERT_EQ(read["sheets"].toArray().size(), 1) << error.toStdString();
    const QJsonObject s = read["sheets"].toArray()[0].toObject();
    EXPECT_EQ(s["name"].toString(), "Sheet1");
    EXPECT_EQ(s["orientation"].toString(), "landscape");
    EXPECT_EQ(s["scale"].toInt(), 150);
}

TEST(CardDevicesE2E, ASpreadsheetCardThatFailsSavesItsWorkbookBeforeTheErrorEndsTheRun) {
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.wml");
    ASSERT_TRUE(testsupport::writeFile(deck, card("id=\"book\" type=\"XLS\"", "<![CDATA[a]]>\r\n<param name=\"n\" value=\"0\"/>")));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(QString::fromUtf8(r.err), "workbook: " + dir.filePath("book.xlsx") +
                                            "\n"
                                            "log: 000003='' is not a valid integer value\n"
                                            "dialog: error: '' is not a valid integer value\n"
                                            "error: '' is not a valid integer value\n");
    EXPECT_EQ(r.out, "a");
    EXPECT_EQ(qktest::readXlsx(dir.filePath("book.xlsx"))["sheets"].toArray().size(), 1);
}

TEST(CardDevicesE2E, ATextFileCardWritesBesideTheDeckUnderTheNameAsWritten) {
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.wml");
    ASSERT_TRUE(testsupport::writeFile(deck, card("id=\"t\" device=\"Out.txt\" io=\"o\" encoding=\"UTF8\"", "")));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({deck});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    QFile f(dir.filePath("Out.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "\xEF\xBB\xBF");  // the lines come from export statements; none here
    EXPECT_FALSE(QFile::exists(dir.filePath("OUT.TXT")));
}

TEST(CardDevicesE2E, ImportAndExportOutsideTheirTextFileCardLogAndChangeNothing) {
    const struct {
        const char* attrs;
        const char* statement;
        const char* err;
        const char* file;  // in.txt afterwards
    } cases[] = {
        {"id=\"c\" type=\"SUB\"", "<import><item field=\"a\" pos=\"1\" size=\"1\"/></import>",
         "log: 000002=import needs a card that reads a text file\n", "a\r\n"},
        {"id=\"c\" device=\"in.txt\" io=\"I\"", "<export><item field=\"a\" pos=\"1\" size=\"1\"/></export>",
         "log: 000002=export needs a card that writes a text file\n", "a\r\n"},
        {"id=\"c\" device=\"in.txt\" io=\"O\"", "<export><item field=\"a\" pos=\"1\" size=\"1\"/></export>",
         "log: 000002=export: no open dataset\n", ""},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString deck = dir.filePath("deck.wml");
        ASSERT_TRUE(testsupport::writeFile(deck, card(c.attrs, c.statement)));
        ASSERT_TRUE(testsupport::writeFile(dir.filePath("in.txt"), "a\r\n"));
        // the system code page comes from LANG once LC_ALL and LC_CTYPE are gone
        const testsupport::WmlrunResult r =
            testsupport::runWmlrun({deck}, {"LC_ALL", "LC_CTYPE"}, {{"LANG", "zh_TW.UTF-8"}});
        EXPECT_EQ(r.status, 0) << r.err.constData();
        EXPECT_EQ(r.err, c.err) << c.attrs;
        QFile f(dir.filePath("in.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.file) << c.attrs;
    }
}
