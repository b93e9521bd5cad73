// The workbook model: addresses, values, call-by-call formatting, merges,
// sizes and sheets, as spreadsheet cards drive them.
#include "platform/sheet/workbook.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <random>

using namespace sheet;

namespace {

template <class F>
QString automationError(F&& f) {
    try {
        f();
    } catch (const AutomationError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(SheetArea, ParsesCellAndRangeTexts) {
    const struct {
        const char* text;
        Area want;
    } cases[] = {
        {"A1..Z256", {1, 1, 256, 26}},
        {"A1:Z256", {1, 1, 256, 26}},
        {"C7", {7, 3, 7, 3}},
        {"AA10", {10, 27, 10, 27}},
        {"b2..a1", {1, 1, 2, 2}},
        {"Z1:A3", {1, 1, 3, 26}},
        {"XFD1048576", {1048576, 16384, 1048576, 16384}},
        {"zz5", {5, 702, 5, 702}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseArea(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST(SheetArea, RefusesInvalidTexts) {
    for (const char* text : {"", "A0", "1A", "A1..B", "A1..", "A", "12", "A1...B2", "A1 ", " A1",
                             "A1..B2..C3", "A1;B2", "@1", "XFE1", "A1048577", "AAAA1", "A-1",
                             "[1"}) {
        const QString msg = automationError([&] { parseArea(QString::fromLatin1(text)); });
        EXPECT_FALSE(msg.isEmpty()) << "accepted: \"" << text << "\"";
        EXPECT_TRUE(msg.contains(QString::fromLatin1(text))) << msg.toStdString();
    }
}

TEST(SheetArea, ColumnNamesRoundTrip) {
    const struct {
        int column;
        const char* name;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& c : cases) {
        EXPECT_EQ(columnName(c.column), QString::fromLatin1(c.name));
        EXPECT_EQ(parseArea(QString::fromLatin1(c.name) + QStringLiteral("1")).left, c.column);
    }
}

TEST(SheetArea, CellsOutsideTheSheetAreRefused) {
    Workbook book;
    Worksheet& s = book.activeSheet();
    const struct {
        int row, column;
    } outside[] = {{0, 1}, {1, 0}, {1048577, 1}, {1, 16385}, {-5, 3}};
    for (const auto& c : outside) {
        EXPECT_FALSE(automationError([&] { Area::cell(c.row, c.column); }).isEmpty());
        EXPECT_FALSE(automationError([&] { s.setValue(c.row, c.column, QStringLiteral("x")); }).isEmpty());
    }
    EXPECT_FALSE(automationError([&] { Area::of(1, 1, 1048577, 2); }).isEmpty());
    EXPECT_EQ(Area::of(5, 4, 2, 1), (Area{2, 1, 5, 4}));
    EXPECT_FALSE(automationError([&] { s.setColumnWidth(16385, 3); }).isEmpty());
    EXPECT_FALSE(automationError([&] { s.setRowHeight(1048577, 3); }).isEmpty());
    EXPECT_EQ(s.cellCount(), 0u);
    s.setValue(1048576, 16384, QStringLiteral("corner"));
    EXPECT_EQ(s.value(1048576, 16384), CellValue::ofText(QStringLiteral("corner")));
}

TEST(SheetValues, TextBecomesANumberOnlyWhenPlainDecimal) {
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"12", 12},         {"-3.5", -3.5},     {"+7", 7},           {"0.25", 0.25},
        {"0", 0},           {"-0", 0},          {"1234567.125", 1234567.125},
        {"0123", {}},       {"00.5", {}},       {"1e5", {}},         {"5.", {}},
        {".5", {}},         {" 5", {}},         {"5 ", {}},          {"2024/01/05", {}},
        {"1,000", {}},      {"12a", {}},        {"-", {}},           {"+", {}},
        {"abc", {}},        {"1.2.3", {}},      {"--1", {}},         {"\xef\xbc\x91", {}},  // fullwidth 1
    };
    for (const auto& c : cases) {
        Workbook book;
        Worksheet& s = book.activeSheet();
        const QString text = QString::fromUtf8(c.text);
        s.setValue(2, 3, text);
        const CellValue v = s.value(2, 3);
        if (c.number) {
            EXPECT_EQ(v, CellValue::ofNumber(*c.number)) << c.text;
        } else {
            EXPECT_EQ(v, CellValue::ofText(text)) << c.text;
        }
    }
    // Digits beyond what a number can hold stay as written.
    const QString huge(400, u'9');
    EXPECT_EQ(plainDecimalNumber(huge), std::nullopt);
    EXPECT_EQ(plainDecimalNumber(QString(80, u'1')), 1.1111111111111111e79);
}

TEST(SheetValues, LaterValueReplacesAndEmptyTextClears) {
    Workbook book;
    Worksheet& s = book.activeSheet();
    s.setValue(1, 1, QStringLiteral("first"));
    s.setValue(1, 1, QStringLiteral("42"));
    EXPECT_EQ(s.value(1, 1), CellValue::ofNumber(42));
    s.setValue(1, 1, QStringLiteral("again text"));
    EXPECT_EQ(s.value(1, 1), CellValue::ofText(QStringLiteral("again text")));
    s.setBold(Area::cell(1, 1), true);
    s.setValue(1, 1, QString());
    EXPECT_EQ(s.value(1, 1).kind, CellValue::Kind::Empty);
    EXPECT_TRUE(s.style(1, 1).bold) << "clearing the value keeps the format";
    s.setValue(1, 2, CellValue::ofBoolean(true));
    EXPECT_EQ(s.value(1, 2), CellValue::ofBoolean(true));
}

TEST(SheetValues, LongTextsAreCutAtTheCellLimit) {
    const QString pair = QString::fromUtf8("\xf0\x9f\x98\x80");  // one character, two UTF-16 units
    const struct {
        QString text;
        TextFit fit;
        qsizetype kept;
    } cases[] = {
        {QString(MaxTextLength, u'x'), TextFit::Whole, MaxTextLength},
        {QString(MaxTextLength + 1, u'y'), TextFit::Cut, MaxTextLength},
        {QString(100000, u'z'), TextFit::Cut, MaxTextLength},
        // a character that would be split in two goes as a whole
        {QString(MaxTextLength - 1, u'w') + pair + QStringLiteral("tail"), TextFit::Cut, MaxTextLength - 1},
    };
    for (const auto& c : cases) {
        Workbook book;
        Worksheet& s = book.activeSheet();
        EXPECT_EQ(s.setValue(3, 3, c.text), c.fit);
        const CellValue v = s.value(3, 3);
        EXPECT_EQ(v.text.size(), c.kept);
        EXPECT_EQ(v.text, c.text.left(c.kept));
    }
}

TEST(SheetFormat, AreaFormatReachesCellsWrittenLater) {
    // The card sets its font over the page range before any cell exists.
    Workbook book;
    Worksheet& s = book.activeSheet();
    s.setFontName(parseArea(u"A1..Z256"), QStringLiteral("Arial"));
    s.setFontSize(parseArea(u"A1..Z256"), 14);
    s.setValue(3, 2, QStringLiteral("inside"));
    s.setValue(300, 2, QStringLiteral("below the range"));
    s.setValue(3, 27, QStringLiteral("right of the range"));
    EXPECT_EQ(s.style(3, 2).fontName, QStringLiteral("Arial"));
    EXPECT_EQ(s.style(3, 2).fontSize, 14);
    EXPECT_EQ(s.style(256, 26).fontName, QStringLiteral("Arial")) << "an empty cell inside";
    EXPECT_EQ(s.style(300, 2), Style{});
    EXPECT_EQ(s.style(3, 27), Style{});
}

TEST(SheetFormat, EachCallReplacesOnlyWhatItSets) {
    // Sequences of calls on cell B2 and the style they leave there.
    const Area big = parseArea(u"A1..Z256"), b2 = Area::cell(2, 2), small = parseArea(u"A1..C3");
    const struct {
        const char* name;
        std::vector<std::function<void(Worksheet&)>> calls;
        Style want;
    } cases[] = {
        {"cell size after range size",
         {[&](Worksheet& s) { s.setFontSize(big, 10); }, [&](Worksheet& s) { s.setFontSize(b2, 12); }},
         {{}, 12}},
        {"range size after cell size, cell written before",
         {[&](Worksheet& s) { s.setValue(2, 2, QStringLiteral("v")); },
          [&](Worksheet& s) { s.setFontSize(b2, 12); }, [&](Worksheet& s) { s.setFontSize(big, 9); }},
         {{}, 9}},
        {"bold then range font keeps bold",
         {[&](Worksheet& s) { s.setBold(b2, true); },
          [&](Worksheet& s) { s.setFontName(big, QStringLiteral("Arial")); }},
         {QStringLiteral("Arial"), 0, true}},
        {"bold switched off again",
         {[&](Worksheet& s) { s.setBold(small, true); }, [&](Worksheet& s) { s.setBold(b2, false); }},
         {}},
        {"alignments and borders add up",
         {[&](Worksheet& s) { s.setHorizontalAlignment(b2, HAlign::Right); },
          [&](Worksheet& s) { s.setVerticalAlignment(b2, VAlign::Top); },
          [&](Worksheet& s) { s.setBorders(small); },
          [&](Worksheet& s) { s.setHorizontalAlignment(b2, HAlign::Center); }},
         {{}, 0, false, HAlign::Center, VAlign::Top, true}},
        {"two big ranges in call order",
         {[&](Worksheet& s) { s.setFontName(big, QStringLiteral("Arial")); },
          [&](Worksheet& s) { s.setFontName(parseArea(u"B1..B5000"), QStringLiteral("Courier")); },
          [&](Worksheet& s) { s.setValue(2, 2, QStringLiteral("later")); }},
         {QStringLiteral("Courier")}},
    };
    for (const auto& c : cases) {
        Workbook book;
        Worksheet& s = book.activeSheet();
        for (const auto& call : c.calls)
            call(s);
        EXPECT_EQ(s.style(2, 2), c.want) << c.name;
        s.setValue(2, 2, QStringLiteral("written afterwards"));
        EXPECT_EQ(s.style(2, 2), c.want) << c.name << " (after a value)";
    }
}

TEST(SheetFormat, FontSizeOutsideItsRangeIsRefused) {
    Workbook book;
    Worksheet& s = book.activeSheet();
    for (double size : {0.0, 0.5, 410.0, -3.0})
        EXPECT_FALSE(automationError([&] { s.setFontSize(Area::cell(1, 1), size); }).isEmpty()) << size;
    s.setFontSize(Area::cell(1, 1), 409);
    EXPECT_EQ(s.style(1, 1).fontSize, 409);
}

TEST(SheetMerge, OverlappingMergesBecomeTheirUnion) {
    const struct {
        const char* name;
        std::vector<const char16_t*> merges;
        std::vector<const char16_t*> want;
    } cases[] = {
        {"disjoint", {u"A1..B2", u"D1..E2"}, {u"A1..B2", u"D1..E2"}},
        {"overlap", {u"A1..B2", u"B2..C3"}, {u"A1..C3"}},
        {"same again", {u"A1..B2", u"A1..B2"}, {u"A1..B2"}},
        {"inside", {u"A1..D4", u"B2..C3"}, {u"A1..D4"}},
        {"chain through a union", {u"A1..B1", u"D3..E3", u"B1..D3"}, {u"A1..E3"}},
        {"union reaches a third", {u"A1..B2", u"C4..D5", u"B2..C4"}, {u"A1..D5"}},
        {"growth reaches an earlier one", {u"D3..E4", u"C1..D2", u"B2..C3"}, {u"B1..E4"}},
        {"touching is no overlap", {u"A1..B2", u"C1..D2"}, {u"A1..B2", u"C1..D2"}},
        {"single cell is no merge", {u"C3"}, {}},
    };
    for (const auto& c : cases) {
        Workbook book;
        Worksheet& s = book.activeSheet();
        for (auto m : c.merges)
            s.merge(parseArea(m));
        std::vector<Area> want;
        for (auto w : c.want)
            want.push_back(parseArea(w));
        EXPECT_EQ(s.merges(), want) << c.name;
        for (size_t i = 0; i < s.merges().size(); ++i)
            for (size_t j = i + 1; j < s.merges().size(); ++j)
                EXPECT_FALSE(s.merges()[i].intersects(s.merges()[j])) << c.name;
    }
}

// Merges far apart in the sheet, tall ones and chains through several row
// bands give what comparing each merge with every earlier one gives.
TEST(SheetMerge, TheRowIndexGivesTheSameUnionsAsComparingWithEveryMerge) {
    auto reference = [](std::vector<Area>& merges, const Area& area) {
        if (area.isCell())
            return;
        Area u = area;
        for (bool grown = true; grown;) {
            grown = false;
            for (auto it = merges.begin(); it != merges.end();) {
                if (it->intersects(u)) {
                    u = u.united(*it);
                    it = merges.erase(it);
                    grown = true;
                } else {
                    ++it;
                }
            }
        }
        merges.push_back(u);
    };
    std::mt19937 random(21);
    for (int round = 0; round < 40; ++round) {
        Workbook book;
        Worksheet& s = book.activeSheet();
        std::vector<Area> want;
        // Rows bunched so that many merges meet; now and then one tall
        // merge crosses many row bands and swallows what it meets.
        const int rows = round % 2 ? 60 : 2000;
        for (int i = 0; i < 150; ++i) {
            const int top = 1 + int(random() % unsigned(rows));
            const int left = 1 + int(random() % 12u);
            const int height = random() % 25 == 0 ? 1 + int(random() % 400u) : 1 + int(random() % 3u);
            const Area a = Area::of(top, left, top + height - 1, left + int(random() % 3u));
            s.merge(a);
            reference(want, a);
        }
        ASSERT_EQ(s.merges(), want) << "round " << round;
    }
}

TEST(SheetMerge, ATallMergeUnitesMergesAlongItsWholeHeight) {
    Workbook book;
    Worksheet& s = book.activeSheet();
    for (int r = 1; r <= 3000; r += 2)
        s.merge(Area::of(r, 2, r + 1, 3));
    ASSERT_EQ(s.merges().size(), 1500u);
    s.merge(parseArea(u"C1000..D1000"));  // reaches the merge of rows 999 and 1000 only
    EXPECT_EQ(s.merges().size(), 1500u);
    EXPECT_EQ(s.merges().back(), parseArea(u"B999..D1000"));
    s.merge(parseArea(u"A10..A2990"));   // touches no column B merge
    EXPECT_EQ(s.merges().size(), 1501u);
    s.merge(parseArea(u"A5..B2995"));
    // rows 5 to 2996: the merges of rows 5-6 up to 2995-2996, the column A
    // one and the widened one; those above and below stay
    EXPECT_EQ(s.merges(), (std::vector<Area>{parseArea(u"B1..C2"), parseArea(u"B3..C4"),
                                             parseArea(u"B2997..C2998"), parseArea(u"B2999..C3000"),
                                             parseArea(u"A5..D2996")}));
}

TEST(SheetMerge, KeepsTheTopLeftValueAndStyle) {
    Workbook book;
    Worksheet& s = book.activeSheet();
    s.setValue(1, 1, QStringLiteral("anchor"));
    s.setBold(Area::cell(1, 1), true);
    s.setValue(1, 2, QStringLiteral("dropped"));
    s.setValue(2, 1, QStringLiteral("7"));
    s.setValue(3, 3, QStringLiteral("outside"));
    s.merge(parseArea(u"A1..B2"));
    EXPECT_EQ(s.value(1, 1), CellValue::ofText(QStringLiteral("anchor")));
    EXPECT_TRUE(s.style(1, 1).bold);
    EXPECT_EQ(s.value(1, 2).kind, CellValue::Kind::Empty);
    EXPECT_EQ(s.value(2, 1).kind, CellValue::Kind::Empty);
    EXPECT_EQ(s.value(3, 3), CellValue::ofText(QStringLiteral("outside")));
    // Growing the merge up and left moves the anchor: the old one's value goes.
    s.setValue(5, 5, QStringLiteral("second anchor"));
    s.merge(parseArea(u"E5..F6"));
    s.merge(parseArea(u"D4..E5"));
    EXPECT_EQ(s.value(5, 5).kind, CellValue::Kind::Empty);
    EXPECT_EQ(s.merges().back(), parseArea(u"D4..F6"));
}

TEST(SheetGeometry, FollowsTheDefaultSizesInPoints) {
    Workbook book;
    Worksheet& s = book.activeSheet();
    const struct {
        const char16_t* range;
        PointsRect want;
    } defaults[] = {
        {u"A1", {0, 0, 48, 15}},
        {u"B3", {48, 30, 48, 15}},
        {u"A1..Z256", {0, 0, 26 * 48, 256 * 15}},
        {u"C2..D5", {96, 15, 96, 60}},
    };
    for (const auto& c : defaults)
        EXPECT_EQ(s.geometry(parseArea(c.range)), c.want) << QString::fromUtf16(c.range).toStdString();

    s.setColumnWidth(2, 20);    // int(20*7+0.5)+5 = 145 px = 108.75 pt
    s.setColumnWidth(4, 0.5);   // int(0.5*12+0.5) = 6 px
    s.setRowHeight(2, 30);      // 40 px
    s.setRowHeight(4, 10);      // int(13.33) = 13 px = 9.75 pt
    s.setRowHeight(5, 0);       // hidden
    const struct {
        const char16_t* range;
        PointsRect want;
    } sized[] = {
        {u"B2", {48, 15, 108.75, 30}},
        {u"C1", {156.75, 0, 48, 15}},
        {u"D4", {204.75, 60, 4.5, 9.75}},
        {u"E6", {209.25, 69.75, 48, 15}},
        {u"A1..E5", {0, 0, 257.25, 69.75}},
    };
    for (const auto& c : sized)
        EXPECT_EQ(s.geometry(parseArea(c.range)), c.want) << QString::fromUtf16(c.range).toStdString();
    EXPECT_EQ(s.columnWidth(2), 20);
    EXPECT_EQ(s.columnWidth(3), 8.43);
    EXPECT_EQ(s.rowHeight(4), 10);
    EXPECT_EQ(s.rowHeight(7), 15);
}

TEST(SheetGeometry, LaterSizeReplacesAndRangeRowHeightCoversEveryRow) {
    Workbook book;
    Worksheet& s = book.activeSheet();
    s.setColumnWidth(1, 20);
    s.setColumnWidth(1, 10);  // int(70.5)+5 = 75 px
    s.setRowHeight(parseArea(u"A1..Z256"), 20);
    s.setRowHeight(3, 12);
    EXPECT_EQ(s.geometry(parseArea(u"A1")).width, 56.25);
    EXPECT_EQ(s.rowHeight(256), 20);
    EXPECT_EQ(s.rowHeight(257), 15);
    // 255 rows of 26 px (int(26.67)) and one of 16 px
    EXPECT_EQ(s.geometry(parseArea(u"A1..A256")).height, (255 * 26 + 16) * 0.75);
    for (double bad : {-1.0, 410.0})
        EXPECT_FALSE(automationError([&] { s.setRowHeight(1, bad); }).isEmpty());
    for (double bad : {-0.5, 256.0})
        EXPECT_FALSE(automationError([&] { s.setColumnWidth(1, bad); }).isEmpty());
}

TEST(SheetGeometry, PositionsMatchASumOverManyScatteredRows) {
    // Reports set a height on many rows and read a position per picture: the
    // prefix sums must agree with plain addition everywhere.
    Workbook book;
    Worksheet& s = book.activeSheet();
    std::mt19937 rng(7);
    std::vector<int> px(5000, 20);
    for (int i = 0; i < 3000; ++i) {
        const int row = int(rng() % 5000);
        const double h = double(rng() % 1600) / 4;  // 0 to 399.75 points
        s.setRowHeight(row + 1, h);
        px[size_t(row)] = int(h * 4.0 / 3.0 + 1e-9);
    }
    int64_t sum = 0;
    for (int row = 0; row < 5000; ++row) {
        const PointsRect g = s.geometry(Area::cell(row + 1, 1));
        ASSERT_EQ(g.top, sum * 0.75) << "row " << row + 1;
        ASSERT_EQ(g.height, px[size_t(row)] * 0.75) << "row " << row + 1;
        sum += px[size_t(row)];
    }
    EXPECT_EQ(s.geometry(Area::cell(20001, 1)).top, (sum + 15000 * 20) * 0.75);
}

TEST(SheetSheets, NewSheetsGoBeforeTheActiveOneAndBecomeActive) {
    // A report of three pages: each break adds a sheet, names it "Sheet" + count, activates it.
    Workbook book;
    ASSERT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.activeSheet().name(), QStringLiteral("Sheet1"));
    for (int page = 2; page <= 3; ++page) {
        Worksheet& s = book.addSheet();
        EXPECT_EQ(&book.activeSheet(), &s);
        s.setName(QStringLiteral("Sheet") + QString::number(book.sheetCount()));
        book.activate(s);
    }
    QStringList tabs;
    for (int i = 1; i <= book.sheetCount(); ++i)
        tabs << book.sheet(i).name();
    EXPECT_EQ(tabs, (QStringList{"Sheet3", "Sheet2", "Sheet1"}));
    EXPECT_EQ(book.indexOf(book.activeSheet()), 1);

    // Activating the last tab: the next new sheet lands before it.
    book.activate(book.sheet(3));
    book.addSheet();
    tabs.clear();
    for (int i = 1; i <= book.sheetCount(); ++i)
        tabs << book.sheet(i).name();
    EXPECT_EQ(tabs, (QStringList{"Sheet3", "Sheet2", "Sheet4", "Sheet1"}));
}

TEST(SheetSheets, DeleteKeepsOneSheetAndAnActiveOne) {
    Workbook book;
    EXPECT_FALSE(automationError([&] { book.deleteSheet(1); }).isEmpty());
    book.addSheet();  // Sheet2, Sheet1 - Sheet2 active
    book.addSheet();  // Sheet3, Sheet2, Sheet1 - Sheet3 active
    book.activate(book.sheet(3));
    book.deleteSheet(3);  // the active last sheet goes: its neighbour takes over
    EXPECT_EQ(book.activeSheet().name(), QStringLiteral("Sheet2"));
    book.deleteSheet(1);
    EXPECT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.activeSheet().name(), QStringLiteral("Sheet2"));
    for (int bad : {0, 2, -1})
        EXPECT_FALSE(automationError([&] { book.sheet(bad); }).isEmpty()) << bad;
}

TEST(SheetSheets, InvalidAndDuplicateNamesAreRefused) {
    Workbook book;
    Worksheet& second = book.addSheet();
    second.setName(QStringLiteral("Data"));
    for (const char* name : {"", "a/b", "a\\b", "x[1]", "what?", "star*", "c:d",
                             "'quoted", "quoted'", "0123456789012345678901234567890_",
                             "sheet1", "SHEET1", "Sheet1"}) {
        EXPECT_FALSE(automationError([&] { second.setName(QString::fromLatin1(name)); }).isEmpty())
            << name;
        EXPECT_EQ(second.name(), QStringLiteral("Data"));
    }
    second.setName(QStringLiteral("DATA"));  // a sheet may change the case of its own name
    second.setName(QString::fromUtf8("\xe5\xa0\xb1\xe8\xa1\xa8 it's 31 characters long....."));
    EXPECT_EQ(second.name().size(), 31);
}

TEST(SheetPageSetup, KeepsValuesAndRefusesOutOfRange) {
    Workbook book;
    Worksheet& s = book.activeSheet();
    const PageSetup def = s.pageSetup();
    EXPECT_DOUBLE_EQ(def.leftMargin, 0.7 * 72);
    EXPECT_DOUBLE_EQ(def.topMargin, 0.75 * 72);
    EXPECT_DOUBLE_EQ(def.headerMargin, 0.3 * 72);
    s.setOrientation(Orientation::Landscape);
    s.setPrintScale(80);
    s.setCenterHorizontally(true);
    s.setMargin(Margin::Header, 0);
    s.setMargin(Margin::Left, 1 / 0.035);
    for (int bad : {9, 401, 0, -100})
        EXPECT_FALSE(automationError([&] { s.setPrintScale(bad); }).isEmpty()) << bad;
    EXPECT_FALSE(automationError([&] { s.setMargin(Margin::Top, -1); }).isEmpty());
    const PageSetup& p = s.pageSetup();
    EXPECT_EQ(p.orientation, Orientation::Landscape);
    EXPECT_EQ(p.printScale, 80);
    EXPECT_TRUE(p.centerHorizontally);
    EXPECT_FALSE(p.centerVertically);
    EXPECT_EQ(p.headerMargin, 0);
    EXPECT_DOUBLE_EQ(p.leftMargin, 1 / 0.035);
    EXPECT_EQ(p.topMargin, def.topMargin);
}

TEST(SheetPictures, AreKeptAsPngAtNinetySixDpi) {
    const auto encoded = [](const char* format, QSize size, int dotsPerMeter) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        if (dotsPerMeter) {
            img.setDotsPerMeterX(dotsPerMeter);
            img.setDotsPerMeterY(dotsPerMeter);
        }
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return bytes;
    };
    // Qt writes no GIF: a 1 x 1 one by hand.
    static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                              ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"JPEG at 300 dpi", encoded("JPG", {40, 30}, 11811), {40, 30}},
        {"BMP at 72 dpi", encoded("BMP", {17, 5}, 2835), {17, 5}},
        {"PNG", encoded("PNG", {3, 9}, 0), {3, 9}},
        {"GIF", QByteArray(gif, sizeof gif - 1), {1, 1}},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        Workbook book;
        Picture& p = book.activeSheet().insertPicture(c.bytes);
        EXPECT_EQ(p.pixels, c.size) << c.name;
        EXPECT_EQ(p.width, c.size.width() * 0.75) << c.name;
        EXPECT_EQ(p.height, c.size.height() * 0.75) << c.name;
        EXPECT_TRUE(p.png.startsWith("\x89PNG")) << c.name;
        const QImage back = QImage::fromData(p.png, "PNG");
        EXPECT_EQ(back.size(), c.size) << c.name;
        EXPECT_EQ(back.dotsPerMeterX(), 3780) << c.name;
    }
    Workbook book;
    EXPECT_FALSE(automationError([&] { book.activeSheet().insertPicture("not a picture"); }).isEmpty());
    EXPECT_TRUE(book.activeSheet().pictures().empty());
}
