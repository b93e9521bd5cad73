// The layout engine on made-up sizes: what the tag pass writes, where the
// layout pass puts each control, how a window is sized and its buttons
// placed.
#include "platform/rtl/sysutils.h"
#include "runtime/windows/layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace layout;

namespace {

struct FakeItem : Item {
    FakeItem(int w, int h) : w(w), h(h) {}
    int width() const override { return w; }
    int height() const override { return h; }
    void setWidth(int width) override { w = width; }
    void setPos(int l, int t) override {
        left = l;
        top = t;
    }
    int w, h;
    int left = -999, top = -999;
};

// The text "0" is 13 high; text is 7 per character.
struct FakeMeasurer : TextMeasurer {
    int textWidth(const QFont&, const QString& text) const override { return 7 * int(text.size()); }
    int textHeight(const QFont&, const QString& text) const override { return text == u"0" ? 13 : 17; }
};

// Writes markers as the tag handlers do and keeps each control by name.
struct Build {
    TagPen pen;
    FakeMeasurer measurer;
    QFont font;
    std::map<std::string, FakeItem*> items;
    std::vector<int> fieldSets;

    FakeItem* make(const char* name, int w, int h) {
        auto item = std::make_unique<FakeItem>(w, h);
        items[name] = item.get();
        return item.release();
    }
    void label(const char* name, int w, int h = 17) { pen.placeLabel(std::unique_ptr<Item>(make(name, w, h)), w); }
    void input(const char* name, int w, int h = 25) {
        pen.placeControl(Kind::Input, std::unique_ptr<Item>(make(name, w, h)));
    }
    void navigator(const char* name, int w, int h) {
        pen.placeControl(Kind::Navigator, std::unique_ptr<Item>(make(name, w, h)));
    }
    void grid(const char* name, int w, int h, const QString& width) {
        pen.placeGrid(std::unique_ptr<Item>(make(name, w, h)), width);
    }
    void chart(const char* name, int w, int h) {
        pen.placeChart(std::unique_ptr<Item>(make(name, w, h)), measurer, font);
    }
    void br() { pen.ParseBR(measurer, font); }
    void p(const QString& align) { pen.beginParagraph(align); }
    void endp() { pen.endParagraph(); }
    void fieldset() { fieldSets.push_back(pen.beginFieldSet()); }
    void endfieldset() {
        pen.endFieldSet(fieldSets.back());
        fieldSets.pop_back();
    }
    // Table markers as the table tags write them.
    void table(const QString& align, int columns, int W, int H, std::vector<int> widths) {
        Marker m;
        m.kind = Kind::Table;
        m.table = tableValue(align, columns, W, H, widths);
        pen.markers.add(std::move(m));
    }
    void tr(int height) {
        pen.markers[pen.markers.add(Kind::Tr)].number = height;
    }
    void td(int height) {
        pen.markers[pen.markers.add(Kind::Td)].number = height;
    }
    void end(Kind k) { pen.markers.add(k); }
    // Tables as the table tags run the pen.
    void beginTable(int columns, int width = 0, int height = 0, const QString& align = QString()) {
        pen.beginTable(align, columns, width, height, measurer, font);
    }
    void endTable() { EXPECT_TRUE(pen.endTable()); }
    void row() { pen.beginRow(); }
    void endRow() { pen.endRow(); }
    void cell() { EXPECT_TRUE(pen.beginCell()); }
    void endCell(int width = 0) { EXPECT_TRUE(pen.endCell(width, measurer, font)); }
};

struct Pos {
    const char* name;
    int left, top;
    int width = -1;  // -1: not checked
};

struct LayoutCase {
    const char* what;
    std::function<void(Build&)> build;
    int maxWidth;  // DX of the layout pass
    QStringList markers;  // empty: not checked
    std::vector<Pos> want;
};

// A table of three columns and one row of empty cells of these widths.
std::function<void(Build&)> oneRow(std::vector<int> widths) {
    return [widths](Build& b) {
        b.beginTable(3);
        b.row();
        for (const int w : widths) {
            b.cell();
            b.endCell(w);
        }
        b.endRow();
        b.endTable();
    };
}

TEST(LayoutEngine, PlacesEveryControlByTheMarkerRules) {
    const LayoutCase cases[] = {
        {"a line is centred on its tallest control",
         [](Build& b) {
             b.label("name", 40);
             b.input("edit", 100);
             b.br();
             b.label("next", 40);
             b.input("odd", 60, 22);
             b.br();
         },
         0,
         {"SP=250140", "LABEL=", "INPUT=", "BR=", "SP=220100", "LABEL=", "INPUT=", "BR="},
         {{"name", 0, 4}, {"edit", 40, 0}, {"next", 0, 29}, {"odd", 40, 27}}},
        {"an empty line is the height of \"0\" plus 2",
         [](Build& b) {
             b.br();
             b.label("after", 40);
         },
         0, {"BR=", "SP=170040", "LABEL="}, {{"after", 0, 15}}},
        {"paragraph centre, right, other texts left; lines before and after close",
         [](Build& b) {
             b.label("before", 30);
             b.p("center");
             b.label("c1", 120);
             b.input("c2", 80, 17);
             b.endp();
             b.p("CENTER");
             b.label("C", 100);
             b.endp();
             b.p("Right");
             b.label("r", 200);
             b.endp();
             b.p("justify");
             b.label("j", 200);
             b.endp();
             b.label("after", 200);
         },
         500,
         {"SP=170030", "LABEL=", "P=center", "SP=170200", "LABEL=", "INPUT=", "/P=", "P=CENTER", "SP=170100",
          "LABEL=", "/P=", "P=Right", "SP=170200", "LABEL=", "/P=", "P=justify", "SP=170200", "LABEL=", "/P=",
          "SP=170200", "LABEL="},
         {{"before", 0, 0}, {"c1", 150, 19}, {"c2", 270, 19}, {"C", 200, 38}, {"r", 300, 57}, {"j", 0, 76},
          {"after", 0, 95}}},
        {"field set: first labels right-aligned to the widest, controls start at one x",
         [](Build& b) {
             b.fieldset();
             b.label("l1", 40);
             b.input("e1", 100);
             b.br();
             b.label("l2", 70);
             b.input("e2", 100);
             b.br();
             b.endfieldset();
         },
         0,
         {"FIELDSET=70", "SP=250140", "LABEL=", "INPUT=", "BR=", "SP=250170", "LABEL=", "INPUT=", "BR=",
          "/FIELDSET="},
         {{"l1", 30, 4}, {"e1", 70, 0}, {"l2", 0, 31}, {"e2", 70, 27}}},
        {"a field set whose last line has no break: what follows starts below it",
         [](Build& b) {
             b.fieldset();
             b.label("l1", 40);
             b.input("e1", 100);
             b.endfieldset();
             b.label("after", 50);
             b.br();
         },
         0, {"FIELDSET=40", "SP=250140", "LABEL=", "INPUT=", "/FIELDSET=", "SP=170050", "LABEL=", "BR="},
         {{"l1", 0, 4}, {"e1", 40, 0}, {"after", 0, 27}}},
        {"a field set inside a field set: each fills its own marker; the inner end closes the column",
         [](Build& b) {
             b.fieldset();
             b.label("o1", 40);
             b.input("oe", 100);
             b.br();
             b.fieldset();
             b.label("i1", 70);
             b.br();
             b.endfieldset();
             b.label("o2", 30);
             b.br();
             b.endfieldset();
         },
         0,
         {"FIELDSET=70", "SP=250140", "LABEL=", "INPUT=", "BR=", "FIELDSET=70", "SP=170070", "LABEL=", "BR=",
          "/FIELDSET=", "SP=170030", "LABEL=", "BR=", "/FIELDSET="},
         {{"o1", 30, 4}, {"oe", 70, 0}, {"i1", 0, 27}, {"o2", 0, 46}}},
        {"a line in a field set that starts with an input keeps the label indent; a navigator does not",
         [](Build& b) {
             b.fieldset();
             b.label("l1", 70);
             b.label("l1b", 20);
             b.br();
             b.label("l2", 40);
             b.br();
             b.input("e3", 100);
             b.br();
             b.navigator("n4", 60, 25);
             b.br();
             b.endfieldset();
         },
         0, {},
         {{"l1", 0, 0}, {"l1b", 70, 0}, {"l2", 30, 19}, {"e3", 30, 38}, {"n4", 0, 65}}},
        {"table columns widen to the content width, the remainder in the last; letters align cells",
         [](Build& b) {
             b.label("top", 30);
             b.br();
             b.table("lcr", 3, 300, 40, {100, 100, 100});
             b.tr(19);
             for (const char* n : {"a", "b", "c"}) {
                 b.td(19);
                 b.label(n, 50);
                 b.br();
                 b.end(Kind::EndTd);
             }
             b.end(Kind::EndTr);
             b.tr(21);
             b.td(21);
             b.label("d", 50, 19);
             b.br();
             b.end(Kind::EndTd);
             b.end(Kind::EndTr);
             b.end(Kind::EndTable);
             b.label("below", 30);
         },
         400, {},
         {{"top", 0, 0}, {"a", 0, 19}, {"b", 133 + 41, 19}, {"c", 266 + 84, 19}, {"d", 0, 38}, {"below", 0, 59}}},
        {"a table with 0 columns keeps its widths; a column past the list is 0 wide",
         [](Build& b) {
             b.table("", 0, 100, 19, {});
             b.tr(19);
             b.td(19);
             b.label("a", 50);
             b.br();
             b.end(Kind::EndTd);
             b.td(19);
             b.label("b", 50);
             b.br();
             b.end(Kind::EndTd);
             b.end(Kind::EndTr);
             b.end(Kind::EndTable);
         },
         400, {"TABLE=;0;100;19", "TR=19", "TD=19", "SP=170050", "LABEL=", "BR=", "/TD=", "TD=19", "SP=170050",
               "LABEL=", "BR=", "/TD=", "/TR=", "/TABLE="},
         {{"a", 0, 0}, {"b", 0, 0}}},
        {"a table inside a cell gives the outer table its pen and columns back",
         [](Build& b) {
             b.label("top", 20);
             b.br();
             b.table("", 2, 200, 40, {100, 100});
             b.tr(40);
             b.td(40);
             b.table("", 2, 200, 19, {120, 80});
             b.tr(19);
             b.td(19);
             b.label("i1", 20);
             b.br();
             b.end(Kind::EndTd);
             b.td(19);
             b.label("i2", 20);
             b.br();
             b.end(Kind::EndTd);
             b.end(Kind::EndTr);
             b.end(Kind::EndTable);
             b.label("under", 20);
             b.br();
             b.end(Kind::EndTd);
             b.td(19);
             b.label("o2", 20);
             b.br();
             b.end(Kind::EndTd);
             b.end(Kind::EndTr);
             b.end(Kind::EndTable);
             b.label("after", 20);
         },
         200, {},
         {{"i1", 0, 19}, {"i2", 120, 19}, {"under", 0, 38}, {"o2", 100, 19}, {"after", 0, 59}}},
        {"a table in a cell widens to its cell, not to the content",
         [](Build& b) {
             b.table("", 2, 200, 19, {100, 100});
             b.tr(19);
             b.td(19);
             b.table("", 2, 80, 19, {40, 40});
             b.tr(19);
             b.td(19);
             b.label("i1", 20);
             b.br();
             b.end(Kind::EndTd);
             b.td(19);
             b.label("i2", 20);
             b.br();
             b.end(Kind::EndTd);
             b.end(Kind::EndTr);
             b.end(Kind::EndTable);
             b.end(Kind::EndTd);
             b.td(19);
             b.label("o2", 20);
             b.br();
             b.end(Kind::EndTd);
             b.end(Kind::EndTr);
             b.end(Kind::EndTable);
         },
         // the outer columns are 150 wide; the inner table shares the 70 its
         // cell has left
         300, {}, {{"i1", 0, 0}, {"i2", 75, 0}, {"o2", 150, 0}}},
        {"a grid of a percentage takes that share of the content width and follows the paragraph",
         [](Build& b) {
             b.p("center");
             b.grid("g", 80, 100, "50%");
             b.endp();
             b.grid("fixed", 80, 50, "80");
             b.label("after", 30);
         },
         600, {"P=center", "SP=1000080", "DBGRID=50%", "/P=", "SP=500080", "DBGRID=80", "SP=170030", "LABEL="},
         {{"g", 150, 0, 300}, {"fixed", 0, 102, 80}, {"after", 0, 154}}},
        {"a chart ends a started line and takes a line of its own",
         [](Build& b) {
             b.label("l", 30);
             b.chart("c", 200, 100);
             b.label("after", 30);
         },
         0, {"SP=170030", "LABEL=", "BR=", "SP=1000200", "DBCHART=", "SP=170030", "LABEL="},
         {{"l", 0, 0}, {"c", 0, 19}, {"after", 0, 121}}},
        {"each tab sheet is laid out from its own top left",
         [](Build& b) {
             b.pen.markers.add(Kind::PageControl);
             b.pen.beginTabSheet(14, 38);
             b.label("s1", 30);
             b.br();
             b.label("s1b", 30);
             b.br();
             b.pen.endTabSheet();
             b.pen.beginTabSheet(14, 38);
             b.p("right");
             b.label("s2", 30);
             b.endp();
             b.pen.endTabSheet();
             b.pen.markers.add(Kind::EndPageControl);
         },
         250, {},
         {{"s1", 0, 0}, {"s1b", 0, 19}, {"s2", 220, 0}}},
        {"tag pass: widths of the cells; a column no cell reached lists -1", oneRow({100, 50}), 0,
         {"TABLE=;3;150;0;100;50;-1", "TR=0", "TD=0", "/TD=", "TD=0", "/TD=", "/TR=", "/TABLE="}, {}},
        {"tag pass: an empty cell ends the list of widths, not the sum", oneRow({100, 0, 50}), 0,
         {"TABLE=;3;150;0;100", "TR=0", "TD=0", "/TD=", "TD=0", "/TD=", "TD=0", "/TD=", "/TR=", "/TABLE="}, {}},
        {"tag pass: a table nested in a cell is that cell's content only",
         [](Build& b) {
             b.beginTable(2);
             b.row();
             b.cell();
             b.endCell(100);
             b.cell();
             b.beginTable(0);
             b.row();
             b.cell();
             b.endCell(50);
             b.endRow();
             b.endTable();
             b.endCell();
             b.endRow();
             b.row();
             b.cell();
             b.endCell(120);
             b.endRow();
             b.endTable();
         },
         0,
         {"TABLE=;2;170;2;120;50", "TR=2", "TD=0", "/TD=", "TD=2", "TABLE=;0;50;0", "TR=0", "TD=0", "/TD=", "/TR=",
          "/TABLE=", "/TD=", "/TR=", "TR=0", "TD=0", "/TD=", "/TR=", "/TABLE="},
         {}},
        {"tag pass and layout: lines in cells, the rows' heights, the table's least height",
         [](Build& b) {
             b.label("before", 30);
             b.beginTable(2, 0, 60, "lR");
             b.row();
             b.cell();
             b.label("a", 40);
             b.br();
             b.label("a2", 20);
             b.endCell();
             b.cell();
             b.label("b", 25);
             b.endCell(60);
             b.endRow();
             b.row();
             b.cell();
             b.label("c", 10);
             b.endCell();
             b.endRow();
             b.endTable();
             b.label("after", 30);
         },
         0,
         {"SP=170030", "LABEL=", "BR=", "TABLE=lR;2;100;60;40;60", "TR=38", "TD=38", "SP=170040", "LABEL=", "BR=",
          "SP=170020", "LABEL=", "BR=", "/TD=", "TD=19", "SP=170025", "LABEL=", "BR=", "/TD=", "/TR=", "TR=19",
          "TD=19", "SP=170010", "LABEL=", "BR=", "/TD=", "/TR=", "/TABLE=", "SP=170030", "LABEL="},
         // the table starts below "before" (19); row 1 is 38 high; "b" is
         // right-aligned in its 60 wide column; after the table, its 60
         {{"before", 0, 0}, {"a", 0, 19}, {"a2", 0, 38}, {"b", 75, 19}, {"c", 0, 57}, {"after", 0, 79}}},
        {"a line wider than the packing allows keeps its height",
         [](Build& b) {
             b.input("wide", 10050, 25);
             b.label("l", 20, 17);
             b.br();
         },
         0, {"SP=260070", "INPUT=", "LABEL=", "BR="}, {{"wide", 0, 0}, {"l", 10050, 4}}},
    };
    for (const auto& c : cases) {
        Build b;
        c.build(b);
        b.pen.finish();
        if (!c.markers.isEmpty()) {
            EXPECT_EQ(b.pen.markers.lines(), c.markers) << c.what;
        }
        LayoutPass pass(b.measurer, b.font);
        pass.run(b.pen.markers, c.maxWidth);
        for (const Pos& p : c.want) {
            ASSERT_TRUE(b.items.count(p.name)) << c.what << ": " << p.name;

            const FakeItem* item = b.items[p.name];
            EXPECT_EQ(item->left, p.left) << c.what << ": " << p.name;
            EXPECT_EQ(item->top, p.top) << c.what << ": " << p.name;
            if (p.width >= 0) {
                EXPECT_EQ(item->w, p.width) << c.what << ": " << p.name;
            }
        }
    }
}

TEST(LayoutEngine, TagPassMeasuresBlocksAndTabSheets) {
    Build b;
    b.label("a", 40);
    b.input("e", 100);
    b.br();
    b.br();
    EXPECT_EQ(b.pen.DX, 140);
    EXPECT_EQ(b.pen.DY, 27 + 15);
    b.pen.beginTabSheet(14, 38);
    EXPECT_EQ(b.pen.DX, 0);
    EXPECT_EQ(b.pen.DY, 0);
    b.label("t1", 300);
    b.br();
    b.pen.endTabSheet();
    b.pen.beginTabSheet(14, 38);
    b.label("t2", 100);
    b.br();
    b.label("t2b", 100);
    b.br();
    b.pen.endTabSheet();
    EXPECT_EQ(b.pen.maxWidth, 300);
    EXPECT_EQ(b.pen.maxHeight, 38);
    EXPECT_EQ(b.pen.FW, 14);
    EXPECT_EQ(b.pen.FH, 38);
}

TEST(LayoutEngine, ATableOfManyColumnsIsMeasuredAndPlacedWhole) {
    constexpr int kColumns = 150;
    for (const int room : {0, 150}) {  // 150: a window 150 wider gives each column 1
        Build b;
        b.beginTable(kColumns);
        b.row();
        std::vector<std::string> names;
        for (int i = 0; i < kColumns; ++i) {
            names.push_back("c" + std::to_string(i));
            b.cell();
            b.label(names.back().c_str(), 10);
            b.endCell();
        }
        b.endRow();
        b.endTable();
        EXPECT_EQ(b.pen.DX, 1500);
        const QStringList table = b.pen.markers.lines().front().split(u';');
        ASSERT_EQ(table.size(), 4 + kColumns);
        EXPECT_EQ(table.mid(0, 4).join(u';'), "TABLE=;150;1500;19");
        EXPECT_EQ(table.last(), "10");
        LayoutPass pass(b.measurer, b.font);
        pass.run(b.pen.markers, 1500 + room);
        const int columnWidth = room ? 11 : 10;
        for (int i = 0; i < kColumns; ++i) {
            EXPECT_EQ(b.items[names[size_t(i)]]->left, i * columnWidth) << names[size_t(i)];
            EXPECT_EQ(b.items[names[size_t(i)]]->top, 0) << names[size_t(i)];
        }
    }
}

TEST(LayoutEngine, RowsAndCellsOutsideATableWriteNothing) {
    Build b;
    b.label("a", 20);
    b.pen.beginRow();
    EXPECT_FALSE(b.pen.beginCell());
    b.label("b", 30);
    EXPECT_FALSE(b.pen.endCell(100, b.measurer, b.font));
    b.pen.endRow();
    EXPECT_FALSE(b.pen.endTable());
    b.br();
    EXPECT_EQ(b.pen.markers.lines(), (QStringList{"SP=170050", "LABEL=", "LABEL=", "BR="}));
    EXPECT_EQ(b.pen.DX, 50);
}

TEST(LayoutEngine, TableMarkerListsWidthsUpToTheFirstEmptyColumn) {
    struct Case {
        int columns;
        std::vector<int> widths;
        const char* text;
    };
    const Case cases[] = {
        {3, {100, 100, 100}, "TABLE=LCR;3;300;60;100;100;100"},
        {3, {100, -1, -1}, "TABLE=LCR;3;300;60;100;-1;-1"},
        {3, {100, 0, 50}, "TABLE=LCR;3;300;60;100"},
        {2, {100, 100, 100}, "TABLE=LCR;2;300;60;100;100"},
        {0, {100}, "TABLE=LCR;0;300;60"},
    };
    for (const auto& c : cases) {
        Marker m;
        m.kind = Kind::Table;
        m.table = tableValue("LCR", c.columns, 300, 60, c.widths);
        EXPECT_EQ(m.toText(), c.text);
    }
}

TEST(LayoutEngine, GridWidthThatIsNoNumberRaises) {
    Build b;
    b.grid("g", 80, 100, "half%");
    LayoutPass pass(b.measurer, b.font);
    EXPECT_THROW(pass.run(b.pen.markers, 600), rtl::EConvertError);
}

TEST(LayoutEngine, WindowSizing) {
    struct Case {
        const char* what;
        int maxWidth, maxHeight;
        std::vector<int> buttons;
        int frmWidth, FW, FH;
        int wantMaxWidth, wantClientWidth, wantClientHeight;
    };
    // The record panel's margins: PW 10; PH 10 plus the 41 of the button strip.
    const Case cases[] = {
        {"no width: the content", 300, 100, {}, 0, 0, 0, 300, 310, 149},
        {"a wider window widens the content", 300, 100, {}, 500, 0, 0, 490, 500, 149},
        {"a narrower window keeps the content", 300, 100, {}, 100, 0, 0, 300, 310, 149},
        {"buttons wider than the content", 200, 100, {100, 75, 75}, 0, 0, 0, 260, 270, 149},
        {"buttons narrower than the content", 300, 100, {100, 75, 75}, 0, 0, 0, 300, 310, 149},
        {"a page control adds its frame", 300, 100, {}, 0, 14, 38, 300, 324, 187},
        {"a page control and a wider window", 300, 100, {}, 500, 14, 38, 476, 500, 187},
    };
    for (const auto& c : cases) {
        const WindowSizing s = sizeWindow(c.maxWidth, c.maxHeight, c.buttons, c.frmWidth, 10, 51, c.FW, c.FH);
        EXPECT_EQ(s.maxWidth, c.wantMaxWidth) << c.what;
        EXPECT_EQ(s.clientWidth, c.wantClientWidth) << c.what;
        EXPECT_EQ(s.clientHeight, c.wantClientHeight) << c.what;
    }
}

TEST(LayoutEngine, ButtonsAreRightAlignedFiveApart) {
    EXPECT_EQ(buttonLefts(std::vector<int>{100, 75, 75}, 400), (std::vector<int>{135, 240, 320}));
    EXPECT_EQ(buttonLefts(std::vector<int>{75}, 310), (std::vector<int>{230}));
    EXPECT_TRUE(buttonLefts(std::vector<int>{}, 310).empty());
}

} // namespace
