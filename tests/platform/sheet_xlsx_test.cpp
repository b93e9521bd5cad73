// The .xlsx writer, checked by a reader outside the project (openpyxl under
// Debian's python3): what it reads is what a spreadsheet program opens.
#include "platform/sheet/xlsx.h"

#include "common/outsidereaders.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheet;

namespace {

QJsonObject readBack(const QString& path) {
    QString error;
    const QJsonObject read = qktest::readXlsx(path, &error);
    if (read.isEmpty())
        ADD_FAILURE() << "reader failed: " << error.toStdString();
    return read;
}

using qktest::sortedStrings;

QJsonObject text(const char* t) { return {{"text", QString::fromUtf8(t)}}; }
QJsonObject number(double n) { return {{"number", n}}; }

} // namespace

TEST(SheetXlsx, AReaderSeesCellsMergesFormatsPageSetupAndSheets) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));

    Workbook book;
    Worksheet& first = book.activeSheet();
    // What a card does before its statements run.
    first.setFontName(parseArea(u"A1..Z256"), QStringLiteral("Arial"));
    first.setFontSize(parseArea(u"A1..Z256"), 12);
    first.setOrientation(Orientation::Landscape);
    first.setPrintScale(80);
    first.setCenterHorizontally(true);
    first.setCenterVertically(true);
    first.setMargin(Margin::Left, 1 / 0.035);    // 1 cm
    first.setMargin(Margin::Right, 2 / 0.035);
    first.setMargin(Margin::Top, 1.5 / 0.035);
    first.setMargin(Margin::Bottom, 0);
    first.setMargin(Margin::Header, 0);
    first.setMargin(Margin::Footer, 0.5 / 0.035);
    // A small table: heading merged over two columns, a bordered body.
    first.setHorizontalAlignment(Area::cell(1, 1), HAlign::Center);
    first.setVerticalAlignment(Area::cell(1, 1), VAlign::Top);
    first.merge(parseArea(u"A1..B1"));
    first.setValue(1, 1, QStringLiteral("Sales"));
    first.setBold(Area::cell(1, 1), true);
    first.setValue(2, 1, QString::fromUtf8("\xe5\x8f\xb0\xe5\x8c\x97"));  // non-ASCII text
    first.setValue(2, 2, QStringLiteral("1234.5"));
    first.setValue(3, 1, QStringLiteral("0042"));
    first.setValue(3, 2, QStringLiteral("-7"));
    first.setBorders(parseArea(u"A1..B3"));
    first.setColumnWidth(1, 20);
    first.setRowHeight(2, 30);
    // Overlapping merges must reach the file as one valid area.
    first.merge(parseArea(u"D5..E6"));
    first.merge(parseArea(u"E6..F7"));
    first.setValue(30, 30, QStringLiteral("outside the font range"));

    Worksheet& second = book.addSheet();
    second.setName(QStringLiteral("Sheet2"));
    book.activate(second);
    second.setValue(1, 1, QStringLiteral("second page"));

    const SaveResult saved = writeXlsx(book, path);
    ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
    const QJsonObject got = readBack(path);
    ASSERT_FALSE(got.isEmpty());

    const QJsonArray sheets = got["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].toObject()["name"].toString(), QStringLiteral("Sheet2"));
    EXPECT_EQ(sheets[1].toObject()["name"].toString(), QStringLiteral("Sheet1"));
    EXPECT_EQ(got["active"].toInt(), 0);

    const QJsonObject s2 = sheets[0].toObject();
    EXPECT_EQ(s2["cells"].toObject(), (QJsonObject{{"A1", text("second page")}}));
    EXPECT_NE(s2["orientation"].toString(), QStringLiteral("landscape"));
    EXPECT_EQ(s2["scale"].toInt(100), 100);

    const QJsonObject s1 = sheets[1].toObject();
    EXPECT_EQ(s1["cells"].toObject(), (QJsonObject{
                                          {"A1", text("Sales")},
                                          {"A2", text("\xe5\x8f\xb0\xe5\x8c\x97")},
                                          {"B2", number(1234.5)},
                                          {"A3", text("0042")},
                                          {"B3", number(-7)},
                                          {"AD30", text("outside the font range")},
                                      }));
    EXPECT_EQ(sortedStrings(s1["merged"]), (QStringList{"A1:B1", "D5:F7"}));
    EXPECT_EQ(sortedStrings(s1["bold"]), QStringList{"A1"});
    // B1 lies under the merge: the reader shows it with the merged area's outline only.
    EXPECT_EQ(sortedStrings(s1["borders"]), (QStringList{"A1", "A2", "A3", "B2", "B3"}));
    EXPECT_EQ(s1["align"].toObject()["A1"].toArray(), (QJsonArray{"center", "top"}));
    // Cells in the font range carry it, the cell outside does not.
    const QJsonObject fonts = s1["fonts"].toObject();
    for (const char* ref : {"A1", "A2", "B2", "A3", "B3"})
        EXPECT_EQ(fonts[ref].toArray(), (QJsonArray{"Arial", 12.0})) << ref;
    EXPECT_FALSE(fonts.contains("AD30"));
    // Empty cells of the range keep the font through their rows.
    EXPECT_EQ(s1["rowfonts"].toObject()["256"].toArray(), (QJsonArray{"Arial", 12.0}));
    EXPECT_FALSE(s1["rowfonts"].toObject().contains("257"));

    EXPECT_EQ(s1["orientation"].toString(), QStringLiteral("landscape"));
    EXPECT_EQ(s1["scale"].toInt(), 80);
    EXPECT_TRUE(s1["hcenter"].toBool());
    EXPECT_TRUE(s1["vcenter"].toBool());
    const QJsonObject m = s1["margins"].toObject();
    const struct {
        const char* side;
        double cm;
    } margins[] = {{"left", 1}, {"right", 2}, {"top", 1.5}, {"bottom", 0}, {"header", 0}, {"footer", 0.5}};
    for (const auto& c : margins)
        EXPECT_NEAR(m[c.side].toDouble(), c.cm / 0.035 / 72, 1e-9) << c.side;
    // The file stores 20 characters with the padding the program adds: 145 px / 7 px.
    EXPECT_EQ(s1["columns"].toObject()["A"].toDouble(), 20.7109375);
    EXPECT_EQ(s1["rows"].toObject()["2"].toDouble(), 30);
}

TEST(SheetXlsx, PicturesSitWhereTheirPointsSay) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pictures.xlsx"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "JPG"));

    Workbook book;
    Worksheet& s = book.activeSheet();
    s.setColumnWidth(1, 20);  // 145 px
    s.setRowHeight(2, 30);    // 40 px
    const struct {
        double left, top, width, height;
        int col, colOffPx, row, rowOffPx;
    } cases[] = {
        {0, 0, 30, 22.5, 0, 0, 0, 0},            // where Insert puts it, in its own size
        {150, 40, 96, 72, 1, 55, 1, 33},          // 200 px: past A; 53 px: past row 1 (20 px)
        {108.75, 45, 48, 15, 1, 0, 2, 0},         // exactly at B3
        {500, 1000, 12, 9, 9, 10, 65, 13},        // 667 px = 145 + 8 x 64 + 10; 1333 px = 20 + 40 + 63 x 20 + 13
    };
    for (const auto& c : cases) {
        Picture& p = s.insertPicture(jpeg);
        p.left = c.left;
        p.top = c.top;
        p.width = c.width;
        p.height = c.height;
    }
    const SaveResult saved = writeXlsx(book, path);
    ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
    const QJsonArray images = readBack(path)["sheets"].toArray()[0].toObject()["images"].toArray();
    ASSERT_EQ(images.size(), int(std::size(cases)));
    constexpr int emuPerPixel = 9525;
    for (int i = 0; i < images.size(); ++i) {
        const QJsonObject got = images[i].toObject();
        const auto& c = cases[i];
        EXPECT_EQ(got["col"].toInt(), c.col) << i;
        EXPECT_EQ(got["colOff"].toInt(), c.colOffPx * emuPerPixel) << i;
        EXPECT_EQ(got["row"].toInt(), c.row) << i;
        EXPECT_EQ(got["rowOff"].toInt(), c.rowOffPx * emuPerPixel) << i;
        EXPECT_EQ(got["cx"].toInt(), qRound(c.width / 0.75) * emuPerPixel) << i;
        EXPECT_EQ(got["cy"].toInt(), qRound(c.height / 0.75) * emuPerPixel) << i;
    }
}

TEST(SheetXlsx, AFailedSaveSaysWhy) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("plain-file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString paths[] = {
        dir.filePath(QStringLiteral("no/such/folder/book.xlsx")),
        blocker + QStringLiteral("/book.xlsx"),  // a file where a folder should be
        dir.path(),                              // a folder where the file should be
    };
    Workbook book;
    book.activeSheet().setValue(1, 1, QStringLiteral("x"));
    for (const QString& path : paths) {
        const SaveResult r = writeXlsx(book, path);
        EXPECT_FALSE(r.ok()) << path.toStdString();
        EXPECT_TRUE(r.error.contains(path)) << r.error.toStdString();
        EXPECT_GT(r.error.size(), path.size() + 20) << "a reason beside the path: " << r.error.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no"))));
}
