// Chart decks through the headless runner over an SQLite database built
// beside them: the picture markup of an inline card, the error of a bad
// field, and a printed card whose PDF holds the chart's picture.
#include "common/outsidereaders.h"
#include "common/sqlite_file.h"
#include "common/wmlrun_process.h"

#include <gtest/gtest.h>

namespace {

struct ChartDeck {
    qktest::SqliteFile db{QStringLiteral("sales.db")};
    QString deck = db.dir.filePath(QStringLiteral("deck.wml"));

    ChartDeck() {
        db.exec("CREATE TABLE sales (region VARCHAR(20), amount INTEGER)");
        db.exec("INSERT INTO sales VALUES ('North', 10), ('South', 30), ('East', 60)");
    }
    testsupport::WmlrunResult run(const QByteArray& type, const QByteArray& valueField) {
        const QByteArray text = "<wml>\n<card id=\"sales\" type=\"" + type + "\">\n"
                                "<dbtable name=\"s\" tablename=\"sales\"/>\n"
                                "<dbchart dataset=\"s\" title=\"Sales\" width=\"360\" height=\"220\">\n"
                                "<pieseries xlabelsource=\"region\"><pievalues valuesource=\"" +
                                valueField + "\"/></pieseries>\n</dbchart>\n</card>\n</wml>\n";
        EXPECT_TRUE(testsupport::writeFile(deck, text));
        EXPECT_TRUE(testsupport::writeFile(db.dir.filePath(QStringLiteral("quindle.ini")), "DATABASE=sales.db\r\n"));
        return testsupport::runWmlrun({deck});
    }
};

TEST(ChartE2E, AnInlineCardPrintsThePictureElement) {
    ChartDeck d;
    const testsupport::WmlrunResult r = d.run("SUB", "amount");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "<img border=\"0\" src=\"wap::001.jpg\"/>");
    EXPECT_EQ(r.err, "");
}

TEST(ChartE2E, ABadValueFieldEndsTheRun) {
    ChartDeck d;
    const testsupport::WmlrunResult r = d.run("SUB", "zz");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.contains("error: Field 'zz' not found\n")) << r.err.constData();
}

TEST(ChartE2E, APrintedCardHasTheChartOnItsPage) {
    ChartDeck d;
    const testsupport::WmlrunResult r = d.run("PRN", "amount");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    const QString pdf = d.db.dir.filePath(QStringLiteral("sales.pdf"));
    EXPECT_EQ(QString::fromUtf8(r.err), "print: " + pdf + " (1 pages)\n");
    QString error;
    EXPECT_EQ(qktest::pdfImageSizes(pdf, &error), QList<QSize>({QSize(360, 220)})) << error.toStdString();
}

} // namespace
