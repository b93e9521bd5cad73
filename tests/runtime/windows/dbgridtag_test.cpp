// The data grid tag on a card window (columns, sizes, lookups, events,
// layout), outside native mode, and the grid's events: column blocks, the
// dialog button, F4, the cell colours and the grid's one method.
#include "common/sqlite_file.h"
#include "controls/mydbgrids.h"
#include "platform/codepage/codepage.h"
#include "runtime/cardfixture.h"
#include "runtime/windows/myfrm.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QImage>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using controls::TmyColumn;
using controls::TmyCustomDBGrid;
using controls::TmyDBGrid;

// "0" is 8 wide whatever the font; texts 8 per character, 16 high.
struct FakeMeasurer : layout::TextMeasurer {
    // Both overrides ignore the font, so the widths expected below don't depend on installed
    // fonts. The count is of UTF-16 units: a Chinese character measures 8 here, just like a Latin
    // one.
    int textWidth(const QFont&, const QString& text) const override { return 8 * int(text.size()); }
    int textHeight(const QFont&, const QString&) const override { return 16; }
};

// Sets the system code page for one scope. The member initialiser of saved runs before the
// constructor body, so the old value is read before it is replaced, and the destructor puts it
// back even when an ASSERT leaves the test early.
struct CodePage {
    int saved = codepage::systemCodePage();
    explicit CodePage(int cp) { codepage::setSystemCodePage(cp); }
    ~CodePage() { codepage::setSystemCodePage(saved); }
};

// Card "c" built on a window that stays up (no modal loop), measured by the
// fake; table T (id, name, qty) open on its first row, name labelled
// "Full Name", over an SQLite file for lookups.
struct GridDoc : cardtest::Doc {
    // The card is given a plain pointer to this member. Derived members die before the Doc base
    // that holds wap, so whatever points at measurer, file or ds has to be released in the
    // destructor body, while they still exist.
    FakeMeasurer measurer;
    qktest::SqliteFile file;
    // The tests lean on these values: Ann's qty of -1 is the one negative number, which the colour
    // conditions pick out, and s20 gives the name column its default size of 20 characters.
    std::shared_ptr<qktest::MemTable> rows = [] {
        auto t = qktest::MemTable::make("id:i,name:s20,qty:i");
        t->add({1, "Ann", -1});
        t->add({2, "Bob", 3});
        t->add({3, "Cy", 7});
        return t;
    }();
    // Built from rows, so it must stay declared after it: members are initialised in order of
    // declaration.
    qktest::TableDataSet ds{rows};
    TCard* card = nullptr;

    // Puts everything in place that a build reads: the close answer, the default font a grid takes
    // when it has no fontsize, the connection used by lookups, and T under its name in
    // wap.DataSets. The display label is set before any grid is built, since a column may name its
    // field by that label.
    GridDoc() {
        windows.answer = RunHost::Close::Ok;
        wap.FontName = QStringLiteral("DejaVu Sans");
        wap.FontSize = 10;
        file.exec("CREATE TABLE codes (code VARCHAR(4) PRIMARY KEY, name VARCHAR(20))");
        file.exec("INSERT INTO codes VALUES ('ABC', 'first')");
        file.exec("INSERT INTO codes VALUES ('ABD', 'second')");
        wap.Connection = file.conn.get();
        ds.open();
        ds.fieldByName("name")->setDisplayLabel("Full Name");
        wap.DataSets.addObject(QStringLiteral("T"), &ds);
    }
    // Order matters. The window goes first, while the dataset its grid is attached to is still
    // alive; then T is taken out of wap's list, which would otherwise keep a pointer to a
    // destroyed member. A test that calls wap.Run itself leaves card null, and the first step is
    // skipped.
    ~GridDoc() {
        if (card)
            card->FreeWindow();
        if (const int i = wap.DataSets.indexOfObject(&ds); i >= 0)
            wap.DataSets.remove(i);
    }
    // Runs card "c" with BODY inside a data source over T (unless bare).
    TCard* run(const QString& body, bool bare = false, const QString& attrs = QStringLiteral("title=\"W\"")) {
        // Does by hand what leads up to a window: parse the deck, add the card, load the elements
        // into it, then run it in style XDI. card is assigned before Run can raise, so a test of a
        // failed build can still look at it and the destructor can still free it. With bare set,
        // BODY has to bring its own data source or do without one.
        load(cardtest::deck(bare ? body : "<datasource name=\"s\" dataset=\"T\">" + body + "</datasource>", attrs));
        card = wap.FDeck->Add(QStringLiteral("c"));
        for (xml::Node n : wap.XML.documentElement().children())
            if (n.isElement())
                card->LoadTag(n);
        card->Measurer = &measurer;
        card->SetMyStyle(QStringLiteral("XDI"));
        card->Run(nullptr);
        return card;
    }
    // Null when the card was never made or has no window, so a failed build shows up as a failed
    // ASSERT_NE in the test and not as a crash.
    TmyDBGrid* grid() const { return card && card->NEO ? card->NEO->findChild<TmyDBGrid*>() : nullptr; }
    // "field:width:style" of each column.
    QStringList columns() const {
        QStringList out;
        if (TmyDBGrid* g = grid())
            for (TmyColumn* c : g->Columns()->list())
                out << QString("%1:%2:%3").arg(c->fieldName()).arg(c->width()).arg(int(c->buttonStyle()));
        return out;
    }
    // The column and key events are tested with keyboard focus, and a widget gets that only in an
    // active window. The result is false if the window never becomes active, so callers assert it.
    bool show() {
        QWidget* w = card->NEO;
        w->show();
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    }
};

QString str(const QStringList& l) { return l.join(" | "); }

TEST(DBGridTagGui, ColumnsFieldsAndHandlers) {
    struct Case {
        const char* body;
        QStringList columns;   // field:width:style
        QStringList log;
        bool draw, editButton, customised;
    };
    // Widths: 8 per character of the size, plus 2.
    const auto w = [](int size) { return QString::number(8 * size + 2); };
    // A column is as wide as the larger of its size and its title. The name column gives 8 * 20 +
    // 2 = 162; qty asks for size 3, but the title "Quantity" has 8 characters, so it gets 8 * 8 +
    // 2 = 66. A column without a field is passed over silently, while an unknown field is logged
    // under its own line. If no column is found, the grid keeps its default ones. A canvas child
    // or a bgcolor brings in the draw handler, and oncustomdlg wins over type="checkbox".
    const Case cases[] = {
        {"<dbgrid/>", {}, {}, false, false, false},
        {"<dbgrid><column field=\"full NAME\"/><column field=\"qty\" title=\"Quantity\" size=\"3\"/></dbgrid>",
         {"name:" + w(20) + ":3", "qty:" + w(8) + ":3"}, {}, false, false, true},
        {"<dbgrid>\n<column field=\"zzz\"/><column title=\"none\"/>\n<column field=\"id\" size=\"2\"/></dbgrid>",
         {"id:" + w(2) + ":3"}, {"000003=Field not found: zzz"}, false, false, true},
        {"<dbgrid>\n<column field=\"x1\"/>\n<item field=\"x2\"/><onevent type=\"onfoo\"/></dbgrid>",
         {}, {"000003=Field not found: x1", "000004=Field not found: x2"}, false, false, false},
        {"<dbgrid><canvas/></dbgrid>", {}, {}, true, false, false},
        {"<dbgrid><column field=\"id\" size=\"2\" type=\"checkbox\" oncustomdlg=\" @f \"/></dbgrid>",
         {"id:" + w(2) + ":" + QString::number(TmyColumn::cbsEllipsis)}, {}, false, true, true},
        {"<dbgrid><column field=\"id\" size=\"2\" type=\"checkbox\" bgcolor=\"1\"/></dbgrid>",
         {"id:" + w(2) + ":" + QString::number(TmyColumn::cbsCheck)}, {}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        GridDoc d;
        d.run(c.body);
        TmyDBGrid* g = d.grid();
        ASSERT_NE(g, nullptr) << str(d.log.lines()).toStdString();
        EXPECT_EQ(d.log.lines(), c.log);
        if (c.customised) {
            EXPECT_EQ(d.columns(), c.columns);
        } else {   // one default column per field
            // Widths are left out here: the case lists no columns, and what is checked is that the
            // dataset's three fields appear in order with the plain style 3.
            QStringList fields;
            for (TmyColumn* col : g->Columns()->list())
                fields << col->fieldName() + ":" + QString::number(int(col->buttonStyle()));
            EXPECT_EQ(fields, QStringList({"id:3", "name:3", "qty:3"}));
        }
        EXPECT_EQ(g->Columns()->State(), c.customised ? controls::TDBGridColumns::csCustomized
                                                      : controls::TDBGridColumns::csDefault);
        EXPECT_TRUE(bool(g->OnKeyDown));
        EXPECT_EQ(bool(g->OnDrawColumnCell), c.draw);
        EXPECT_EQ(bool(g->OnEditButtonClick), c.editButton);
        EXPECT_FALSE(bool(g->OnDblClick));
        EXPECT_EQ(g->dataSet(), &d.ds);
        EXPECT_EQ(d.card->mydbgrid.data(), g);
        // The dataset's tag leads back to the grid, which is how code that knows just the dataset
        // finds the selected rows. The cast turns the grid into the RowSelection base that the
        // lookup returns, so both sides compare as the same type.
        EXPECT_EQ(db::rowSelectionOf(d.ds.tag), static_cast<db::RowSelection*>(g));
        EXPECT_TRUE(d.shown().isEmpty());
    }
}

TEST(DBGridTagGui, SizesOptionsLayoutAndNames) {
    {
        // Under code page 950 each of the four title characters takes two bytes, so the title
        // counts as 8 and beats the field's display width of 6: 8 * 8 + 2 = 66. Counted as
        // characters it would be 4, and the field's 6 would win. Declared before the document, so
        // the code page is restored after the document is gone.
        CodePage cp(950);
        GridDoc d;
        d.ds.fieldByName("name")->setDisplayWidth(6);
        d.run(QString::fromUtf8("<dbgrid multiselect=\"no\" height=\"200\"><column field=\"name\" "
                                "title=\"客戶名稱\"/></dbgrid>"));
        TmyDBGrid* g = d.grid();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(d.columns(), QStringList({"name:" + QString::number(8 * 8 + 2) + ":3"}));
        TmyColumn* c = g->Columns()->Items(0);
        EXPECT_EQ(c->title()->caption(), QString::fromUtf8("客戶名稱"));
        EXPECT_EQ(c->title()->alignment(), db::taCenter);
        EXPECT_EQ(g->options(), 0x7CFD);
        EXPECT_TRUE(g->objectName().startsWith('A'));
        // The rest of a generated name must be a number: toULongLong gives 0 for text that isn't
        // one, and the comparison then fails.
        EXPECT_GT(g->objectName().mid(1).toULongLong(), quint64(1) << 32);
        EXPECT_EQ(g->fontObject()->size(), 10);
        EXPECT_EQ(g->parentWidget(), d.card->RecordPanel);
        EXPECT_EQ(g->height(), 200);
        const QStringList markers = d.card->Pen.markers.lines();
        // An assertion that stops the test, because the next lines index into the list.
        ASSERT_EQ(markers.size(), 2);
        EXPECT_TRUE(markers[0].startsWith("SP=")) << markers[0].toStdString();
        EXPECT_EQ(markers[1], "DBGRID=100%");
    }
    {
        GridDoc d;
        // With a parent attribute the grid leaves the normal flow of the card: it hangs on the
        // window itself and not on the record panel, stays hidden, and adds no layout markers. A
        // width, font size and colour given in the tag still apply.
        d.run("<dbgrid name=\"g\" parent=\"x\" fontsize=\"14\" width=\"300\" bgcolor=\"255\"/>");
        TmyDBGrid* g = d.grid();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->objectName(), "g");
        EXPECT_FALSE(g->isVisible());
        EXPECT_FALSE(g->isWindow());
        EXPECT_EQ(g->parentWidget(), d.card->NEO);
        EXPECT_EQ(g->width(), 300);
        EXPECT_EQ(g->fontObject()->size(), 14);
        EXPECT_EQ(g->color(), TColor(255));
        EXPECT_TRUE(d.card->Pen.markers.lines().isEmpty());
    }
    // Conversions end the tag; two grids of one name end the build.
    const struct {
        const char* body;
        const char* error;
    } failures[] = {
        {"<dbgrid width=\"wide\"/>", "'wide' is not a valid integer value"},
        {"<dbgrid fontsize=\"big\"/>", "'big' is not a valid integer value"},
        {"<dbgrid height=\"1x\"/>", "'1x' is not a valid integer value"},
        {"<dbgrid><column field=\"id\" size=\"s\"/></dbgrid>", "'s' is not a valid integer value"},
        {"<dbgrid name=\"g\"/><dbgrid name=\"g\"/>", "A component named g already exists"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.body);
        GridDoc d;
        // The document is made outside the lambda, so it survives the exception and its card can
        // be examined. A null NEO shows that a failed build leaves no half-made window behind.
        const QString error = cardtest::raised([&] { d.run(f.body); });
        EXPECT_EQ(error, f.error);
        EXPECT_EQ(d.card->NEO, nullptr);
    }
}

TEST(DBGridTagGui, LookupColumnsAndTheirEvents) {
    GridDoc d;
    // The lookup attribute reads table;key;result. Both counters are set to 0 before the grid, so
    // the expressions that add 1 have a number to start from. The spaces around @f are deliberate
    // input for the trimming checked at the end.
    d.run("<function id=\"f\"><setvar name=\"went\" value=\"went + 1\"/></function>"
          "<setvar name=\"went\" value=\"0\"/><setvar name=\"exits\" value=\"0\"/>"
          "<dbgrid><column field=\"id\"/><column field=\"name\" lookup=\"codes;code;name\">"
          "<onevent type=\"onexit\"><setvar name=\"exits\" value=\"exits + 1\"/></onevent></column>"
          "<column field=\"qty\" oncustomdlg=\" @f \"/></dbgrid>");
    TmyDBGrid* g = d.grid();
    ASSERT_NE(g, nullptr) << str(d.log.lines()).toStdString();
    TmyColumn* lookup = g->Columns()->Items(1);
    EXPECT_EQ(lookup->buttonStyle(), TmyColumn::cbsLookup);
    EXPECT_EQ(lookup->lookupKeyFields(), "code");
    // The key field is put in front of the result field, so the list shows the code next to the
    // name. That is why the drop-down width adds up both display widths: widths of 4 and 20 would
    // give 8 * 24 + 30 = 222.
    EXPECT_EQ(lookup->lookupResultField(), "code;name");
    EXPECT_EQ(lookup->keyFields(), "name");
    ASSERT_NE(lookup->lookupDataSet(), nullptr);
    const int widths = lookup->lookupDataSet()->fieldByName("code")->displayWidth() +
                       lookup->lookupDataSet()->fieldByName("name")->displayWidth();
    EXPECT_EQ(lookup->dropDownWidth(), 8 * widths + 30);
    // The pick list holds one entry, the column's identity as text. The same number prefixes the
    // names of the column's events, so identities must differ between columns or their blocks
    // would be mixed up.
    EXPECT_EQ(lookup->pickList(), QStringList({QString::number(lookup->identity)}));
    EXPECT_GT(lookup->identity, quint64(1) << 32);
    EXPECT_NE(lookup->identity, g->Columns()->Items(0)->identity);
    EXPECT_EQ(d.card->FindEvent(QString::number(lookup->identity) + "onexit").isNull(), false);
    EXPECT_TRUE(bool(g->OnColExit));
    EXPECT_FALSE(bool(g->OnColEnter));

    // Leaving the lookup column runs its block; leaving another does not.
    ASSERT_TRUE(d.show());
    g->setFocus();
    // Index 1 is entered first so that the move to 2 counts as leaving the lookup column. The
    // later move from 2 to 0 leaves qty, which has no block, and the counter stays at 1.
    g->setSelectedIndex(1);
    g->setSelectedIndex(2);
    EXPECT_EQ(d.ev().GetVar(u"exits").toInt(), 1);
    g->setSelectedIndex(0);
    EXPECT_EQ(d.ev().GetVar(u"exits").toInt(), 1);

    // The dialog button goes to the trimmed target.
    g->setSelectedIndex(2);
    // Calling an empty std::function-like handler would end the run, so it is asserted first. The
    // qty column was made current just before because it carries the dialog target.
    ASSERT_TRUE(bool(g->OnEditButtonClick));
    g->OnEditButtonClick(g);
    EXPECT_EQ(d.ev().GetVar(u"went").toInt(), 1);
    EXPECT_TRUE(d.shown().isEmpty()) << str(d.shown()).toStdString();
}

TEST(DBGridTagGui, ALookupThatCannotOpenLeavesAPlainColumn) {
    GridDoc d;
    // Set before run, since the lookup is opened while the window is built. When it can't be
    // opened, the column's onevent child is dropped too: no event is registered and no exit
    // handler is set.
    d.wap.FDriver = QStringLiteral("DBX");   // no lookups without a database
    d.run("<dbgrid>\n<column field=\"id\" lookup=\"codes;code\"><onevent type=\"onexit\"/></column></dbgrid>");
    TmyDBGrid* g = d.grid();
    ASSERT_NE(g, nullptr) << str(d.log.lines()).toStdString();
    TmyColumn* c = g->Columns()->Items(0);
    EXPECT_EQ(c->buttonStyle(), TmyColumn::cbsAuto);
    EXPECT_TRUE(c->pickList().isEmpty());
    EXPECT_EQ(c->lookupDataSet(), nullptr);
    EXPECT_FALSE(bool(g->OnColExit));
    EXPECT_EQ(d.card->FEventNames.count(), 0);
    EXPECT_EQ(d.log.lines(), QStringList({"000003=lookup unavailable without a database"}));
}

TEST(DBGridTagGui, TheEditButtonGoesToACardWithParameters) {
    GridDoc d;
    // $(T.id) reads the open first row, whose id is 1, and the parameter is then evaluated as
    // 1+40, so ID arrives as 41 in the other card. Plain text substitution without evaluation
    // would give "1+40".
    d.load("<wml>\n<card id=\"c\" title=\"W\"><datasource name=\"s\" dataset=\"T\"><dbgrid>"
           "<column field=\"qty\" oncustomdlg=\"#other?id=$(T.id)+40\"/></dbgrid></datasource></card>\n"
           "<card id=\"other\" type=\"SUB\"><param name=\"ID\"/><setvar name=\"got\" value=\"ID\"/></card>\n</wml>");
    d.card = d.wap.FDeck->Add(QStringLiteral("c"));
    TCard* other = d.wap.FDeck->Add(QStringLiteral("other"));
    int i = 0;
    // GridDoc::run loads everything into one card, so a deck of two is loaded here by hand: the
    // first element goes to "c", the next to "other". The counter moves on elements alone, so text
    // between the cards can't shift the pairing.
    for (xml::Node n : d.wap.XML.documentElement().children())
        if (n.isElement())
            (i++ == 0 ? d.card : other)->LoadTag(n);
    d.card->Measurer = &d.measurer;
    d.card->SetMyStyle(QStringLiteral("XDI"));
    d.card->Run(nullptr);
    TmyDBGrid* g = d.grid();
    ASSERT_NE(g, nullptr) << str(d.log.lines()).toStdString();
    g->OnEditButtonClick(g);
    EXPECT_EQ(d.ev().GetVar(u"got").toString(), "41");
    EXPECT_TRUE(d.shown().isEmpty()) << str(d.shown()).toStdString();
}

TEST(DBGridTagGui, DoubleClickAndF4) {
    GridDoc d;
    d.run("<setvar name=\"clicks\" value=\"0\"/><dbgrid name=\"g\"><onevent type=\"ondblclick\">"
          "<setvar name=\"clicks\" value=\"clicks + 1\"/></onevent><onevent/><onevent type=\"$x\"/></dbgrid>");
    TmyDBGrid* g = d.grid();
    ASSERT_NE(g, nullptr);
    // Types as written; a child without one registers nothing.
    EXPECT_EQ(d.card->FEventNames.count(), 2);
    // Events are stored under the grid's name plus the type exactly as written: "g" and "$x" make
    // "g$x". The type is not expanded or checked against known events.
    EXPECT_FALSE(d.card->FindEvent("g$x").isNull());
    ASSERT_TRUE(bool(g->OnDblClick));
    g->OnDblClick(g);
    EXPECT_EQ(d.ev().GetVar(u"clicks").toInt(), 1);

    ASSERT_TRUE(d.show());
    g->setFocus();
    g->setSelectedIndex(1);   // name
    // T was made by the test and not by a table tag, so it is wired to the card here, ahead of the
    // insert whose starting record F4 copies from.
    d.card->WireDataSet(d.ds);
    // The handler takes the key by reference, hence the variable. It moves on by posting a Tab to
    // the grid, so the posted key press has to be delivered before SelectedIndex can be read.
    const auto f4 = [&] {
        int key = Qt::Key_F4;
        d.card->DBGridKeyDown(g, key, Qt::NoModifier);
        QCoreApplication::sendPostedEvents(g, QEvent::KeyPress);
        QCoreApplication::processEvents();
    };
    // Before any insert the entry is unassigned: the field is cleared.
    f4();
    EXPECT_EQ(d.ds.state(), db::DataSetState::Edit);
    EXPECT_TRUE(d.ds.fieldByName("name")->isNull());
    EXPECT_EQ(g->SelectedIndex(), 2) << "a Tab to the grid's next cell";
    // Drops the edit that F4 started, so the cleared name isn't stored and the dataset can move to
    // the next record.
    d.ds.cancel();
    // After an insert begun on the second record, F4 puts its name and moves on.
    d.ds.next();
    // The cursor stands on Bob when the insert begins, so Bob's name is what F4 must put into the
    // new record.
    d.ds.insert();
    g->setSelectedIndex(1);
    f4();
    EXPECT_EQ(d.ds.state(), db::DataSetState::Insert);
    EXPECT_EQ(d.ds.fieldByName("name")->asString(), "Bob");
    EXPECT_EQ(g->SelectedIndex(), 2);
    d.ds.cancel();
    // Enter moves on as well; another key leaves the cell.
    int enter = Qt::Key_Return;
    g->setSelectedIndex(0);
    d.card->DBGridKeyDown(g, enter, Qt::NoModifier);
    QCoreApplication::sendPostedEvents(g, QEvent::KeyPress);
    EXPECT_EQ(g->SelectedIndex(), 1);
    // The handler could change the key through its reference; for Enter it must leave the value as
    // it was.
    EXPECT_EQ(enter, Qt::Key_Return);
}

// How many colours a picture holds.
int xcolours(const QImage& picture) {
    // Converting to RGB32 first drops transparency, so pixels that differ in alpha alone don't
    // count twice. An evenly filled picture gives 1 and an empty one gives 0.
    QSet<QRgb> seen;
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}

// The colour of the qty cell of a row: how many pixels are pure red.
int redPixels(TmyDBGrid* g, int row) {
    // Model column 2 is the first qty column, because the test lists id, name and qty ahead of
    // each case's own children. visualRect works in viewport coordinates, so the viewport is
    // grabbed and not the grid. The grab paints the cell, which runs the draw handler again on
    // each call.
    const QRect cell = g->visualRect(g->model()->index(row, 2));
    const QImage img = g->viewport()->grab(cell).toImage();
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return red;
}

TEST(DBGridTagGui, CellColoursPerPaintedRow) {
    struct Case {
        const char* children;
        bool row0, row1;
        int logged;   // lines under the children's line
    };
    // A colour of 255 is pure red. In the first case -1 < 0 colours row 0, and 3 < 0 fails for row
    // 1. "QTY" colours nothing, since this match is case-sensitive. In the third case the first
    // entry has no condition and applies to both rows, but 3 > 0 lets the later entry replace red
    // by 0 on row 1: the last match wins. A condition that can't be evaluated colours nothing and
    // is logged once, however often the cell is painted.
    const Case cases[] = {
        {"<column field=\"qty\" cnd=\"$(T.qty)&lt;0\" color=\"255\"/>", true, false, 0},
        {"<column field=\"QTY\" cnd=\"$(T.qty)&lt;0\" color=\"255\"/>", false, false, 0},
        {"<column field=\"qty\" color=\"255\"/><column field=\"qty\" cnd=\"$(T.qty)&gt;0\" color=\"0\"/>", true,
         false, 0},
        {"<column field=\"qty\" cnd=\"1 +\" color=\"255\"/>", false, false, 1},
        {"<canvas/>", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        GridDoc d;
        d.run(QString("<dbgrid height=\"200\">\n<column field=\"id\"/><column field=\"name\"/>"
                      "<column field=\"qty\"/>\n%1</dbgrid>")
                  .arg(c.children));
        TmyDBGrid* g = d.grid();
        ASSERT_NE(g, nullptr) << str(d.log.lines()).toStdString();
        // Makes room for both rows, so that the cells grabbed below lie inside the viewport.
        g->resize(400, 200);
        // A faulty condition is logged under the line of its tag even though it is evaluated
        // during painting. The current line must be back at its old value afterwards, or later
        // messages would name the wrong line.
        const int line = d.wap.CurrentLine();
        EXPECT_EQ(redPixels(g, 0) > 0, c.row0);
        EXPECT_EQ(redPixels(g, 1) > 0, c.row1);
        redPixels(g, 0);
        EXPECT_EQ(d.wap.CurrentLine(), line);
        EXPECT_TRUE(d.shown().isEmpty()) << str(d.shown()).toStdString();
        ASSERT_EQ(d.log.lines().size(), c.logged) << str(d.log.lines()).toStdString();
        for (const QString& l : d.log.lines())
            EXPECT_TRUE(l.startsWith("000004=")) << l.toStdString();
    }
}

// A calculated field whose value cannot be stored on the second row fails
// there on every paint: that cell stays empty, one line is logged, no
// dialog opens.
TEST(DBGridTagGui, AFailingCalculatedFieldPaintsEmptyAndLogsOnce) {
    GridDoc d;
    // The first row has code ABC and yields 7; the second has ABD and yields 'abc', which an
    // integer field can't take. Passed as bare because the grid reads table k through its own data
    // source and not T.
    d.run("<dbtable name=\"k\" tablename=\"codes\"><field fieldname=\"code\"/>"
          "<field name=\"kc\" fieldname=\"calc\" type=\"integer\" value=\"IF(k.code = 'ABC', 7, 'abc')\"/></dbtable>\n"
          "<datasource name=\"s2\" dataset=\"k\"><dbgrid height=\"200\"><column field=\"code\"/>"
          "<column field=\"calc\"/><canvas/></dbgrid></datasource>",
          true);
    TmyDBGrid* g = d.grid();
    ASSERT_NE(g, nullptr) << str(d.log.lines()).toStdString();
    ASSERT_EQ(g->Columns()->Count(), 2);
    g->resize(400, 200);
    // Taken after the build, so that the comparison counts just what the three paints add.
    const int logged = d.log.lines().size();
    for (int i = 0; i < 3; ++i)
        g->grab();
    EXPECT_EQ(d.log.lines().size(), logged + 1) << str(d.log.lines()).toStdString();
    EXPECT_TRUE(d.shown().isEmpty()) << str(d.shown()).toStdString();
    EXPECT_TRUE(d.log.lines().last().contains("'abc' is not a valid integer value")) << str(d.log.lines()).toStdString();
    // The first row's value shows; the second row's cell is empty.
    const auto cell = [&](int row) {
        // One pixel is cut off each side to keep the grid lines out, as they would count as a
        // second colour in an empty cell. An empty cell then has its background alone, while drawn
        // digits add several shades.
        return xcolours(g->viewport()->grab(g->visualRect(g->model()->index(row, 1)).adjusted(1, 1, -1, -1)).toImage());
    };
    EXPECT_GT(cell(0), 2);
    EXPECT_EQ(cell(1), 1);
}

TEST(DBGridTagGui, InvokeSelectedDeleteOnTheGrid) {
    GridDoc d;
    d.run("<function id=\"others\"><invoke name=\"g\" method=\"First\" result=\"r\"/>"
          "<invoke name=\"g\" method=\"delete\" result=\"r\"/></function>"
          "<function id=\"del\"><invoke name=\"g\" method=\"selectedDelete\" result=\"r\"/></function>"
          "<dbgrid name=\"g\" multiselect=\"\"/>");
    TmyDBGrid* g = d.grid();
    ASSERT_NE(g, nullptr);
    // Selects the current row, first Ann and then Cy, so Bob is the one left after the deletion.
    // The cursor ends on record 3, which lets the next step prove that "First" did not move it.
    d.ds.first();
    g->SelectedRows().setCurrentRowSelected(true);
    d.ds.last();
    g->SelectedRows().setCurrentRowSelected(true);
    ASSERT_EQ(g->SelectedRows().Count(), 2);
    // A known value beforehand makes a stray result visible: the unsupported methods must leave
    // "kept" in place, whereas the deletion stores 0.
    d.ev().SetVar(QStringLiteral("r"), var::Variant(QStringLiteral("kept")));
    // Another method on a grid does nothing and stores nothing.
    d.card->Go("@others");
    EXPECT_EQ(d.ds.recordCount(), 3);
    EXPECT_EQ(d.ds.recNo(), 3);
    EXPECT_EQ(d.ev().GetVar(u"r").toString(), "kept");
    d.card->Go("@del");
    EXPECT_EQ(d.ds.recordCount(), 1);
    EXPECT_EQ(d.ds.fieldByName("name")->asString(), "Bob");
    EXPECT_EQ(g->SelectedRows().Count(), 0);
    EXPECT_EQ(d.ev().GetVar(u"r").toInt(), 0);
    EXPECT_TRUE(d.shown().isEmpty()) << str(d.shown()).toStdString();
}

TEST(DBGridTag, OutsideNativeModeNoWidgetTheSameLogAndNoSelection) {
    GridDoc d;
    // A grid of an earlier window with a selection.
    TmyDBGrid old;
    // Stands in for a tag left over from an earlier window. Building the page without a widget has
    // to clear it, or the dataset would still report the old grid's selection.
    d.ds.tag = QVariant::fromValue(QPointer<QObject>(&old));
    d.load(cardtest::deck("<datasource name=\"s\" dataset=\"T\"><dbgrid bgcolor=\"1 +\">\n"
                          "<column field=\"zzz\"/><column field=\"id\" lookup=\"codes;code\"/></dbgrid></datasource>"));
    d.wap.Run();
    EXPECT_EQ(d.log.lines().size(), 2) << str(d.log.lines()).toStdString();
    EXPECT_TRUE(d.log.lines().contains("000003=Field not found: zzz")) << str(d.log.lines()).toStdString();
    EXPECT_EQ(db::rowSelectionOf(d.ds.tag), nullptr);
    // Doc:: is needed because GridDoc's card member hides the base's card function. That member
    // stays null here, as the test calls wap.Run and not run.
    EXPECT_EQ(d.Doc::card("c")->mydbgrid.data(), nullptr);
    EXPECT_EQ(d.Doc::card("c")->FEventNames.count(), 0);
    EXPECT_EQ(d.wap.Lup.count(), 0) << "no lookup opened";

    GridDoc bad;
    bad.load(cardtest::deck("<dbgrid><column field=\"id\" size=\"s\"/></dbgrid>"));
    // A bad number raises the same error with no widget to build, so the attributes are converted
    // in this mode as well.
    EXPECT_EQ(cardtest::raised([&] { bad.wap.Run(); }), "'s' is not a valid integer value");

    // An MDI frame has no record panel: logged and ignored.
    GridDoc frame;
    frame.load(cardtest::deck("<dbgrid/>", "type=\"MDI\""));
    frame.wap.Run();
    EXPECT_EQ(frame.log.lines(), QStringList({"000002=dbgrid ignored: the card has no window for controls"}));
    EXPECT_EQ(frame.Doc::card("c")->NEO->findChild<TmyDBGrid*>(), nullptr);
}

TEST(DBGridTagGui, WithoutADataSourceEveryColumnIsLogged) {
    GridDoc d;
    d.run("<dbgrid>\n<column field=\"id\"/>\n<column field=\"qty\"/></dbgrid>", true);
    TmyDBGrid* g = d.grid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->dataSet(), nullptr);
    EXPECT_EQ(g->Columns()->Count(), 0);
    EXPECT_EQ(g->model()->rowCount(), 0);
    EXPECT_EQ(d.log.lines(), QStringList({"000003=Field not found: id", "000004=Field not found: qty"}));
}

// ---- lifetime ------------------------------------------------------------------------------

// An SDI window (its grid with it) is freed before the card's do block: a
// report there finds no grid behind the dataset and prints every row.
TEST(DBGridTagGui, TheDoBlockOfAnSdiCardFindsNoGrid) {
    GridDoc d;
    bool looked = false;
    // Called while the window is up. An ASSERT inside a lambda leaves just the lambda, so looked
    // is set after it: if the grid is missing, or the callback never runs, the check of looked
    // below fails.
    d.windows.look = [&](QWidget* window) {
        auto* g = window->findChild<TmyDBGrid*>();
        ASSERT_NE(g, nullptr);
        looked = true;
        TCard* c = d.Doc::card("c");
        // The block is stored under the card's id plus the type, "c" + "do", and is registered
        // again under the plain name.
        c->RegisterEvent("do", c->FindEvent("cdo"));   // what runs after an OK
        d.ds.first();
        g->SelectedRows().setCurrentRowSelected(true);
        EXPECT_EQ(db::rowSelectionOf(d.ds.tag), static_cast<db::RowSelection*>(g));
    };
    d.load(cardtest::deck("<setvar name=\"seen\" value=\"0\"/><onevent type=\"do\"><report dataset=\"T\">"
                          "<group><setvar name=\"seen\" value=\"seen + 1\"/></group></report></onevent>"
                          "<datasource name=\"s\" dataset=\"T\"><dbgrid multiselect=\"\"/></datasource>",
                          "title=\"W\""));
    d.wap.Run();
    EXPECT_TRUE(looked);
    // The block inside the report runs once per printed row. Three means all of T was printed; had
    // the report still found the grid, the single selected row would have given 1.
    EXPECT_EQ(d.ev().GetVar(u"seen").toInt(), 3);
    EXPECT_EQ(db::rowSelectionOf(d.ds.tag), nullptr);
    EXPECT_EQ(d.Doc::card("c")->mydbgrid.data(), nullptr);
    EXPECT_TRUE(d.shown().isEmpty()) << str(d.shown()).toStdString();
}

// processEvents alone does not carry out deleteLater calls made at this loop level, so the
// deferred deletions are sent explicitly first.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Closing an NDI window frees the card's tables and lookup queries before
// the window and its grid go: the grid and its lookup column let go of them.
TEST(DBGridTagGui, AnNdiWindowWithALookupColumnClosesCleanly) {
    cardtest::Doc frameDoc;
    frameDoc.windows.answer = RunHost::Close::Ok;
    frameDoc.load(cardtest::deck("", "type=\"MDI\""));
    frameDoc.wap.Run();
    auto* frame = qobject_cast<TMDIFrame*>(frameDoc.card("c")->NEO);
    ASSERT_NE(frame, nullptr);

    qktest::SqliteFile file;
    file.exec("CREATE TABLE codes (code VARCHAR(10) PRIMARY KEY, name VARCHAR(20))");
    file.exec("INSERT INTO codes VALUES ('ABC', 'first')");
    file.exec("CREATE TABLE orders (id INTEGER PRIMARY KEY, code VARCHAR(10))");
    file.exec("INSERT INTO orders VALUES (1, 'ABC')");

    // Nothing in the test deletes this object; it has to go away when its window is closed. The
    // QPointer turns null at that moment, which is what the check at the end relies on.
    QPointer<TWap> wap = new TWap();
    // Messages of the second application are collected by the frame's document, so the final check
    // of frameDoc.shown() covers both. Sharing TabSet ties the new window to the open frame.
    wap->Dialogs = &frameDoc.dialogs;
    wap->FFormStyle = QStringLiteral("NDI");
    wap->TabSet = frameDoc.wap.TabSet;
    wap->Connection = file.conn.get();
    wap->LoadFromString(cardtest::deck(
        "<dbtable name=\"orders\" tablename=\"orders\"/><datasource name=\"so\" dataset=\"orders\">"
        "<dbgrid height=\"200\"><column field=\"id\"/><column field=\"code\" lookup=\"codes;code;name\">"
        "<onevent type=\"oncloseup\"/></column></dbgrid></datasource>",
        "title=\"Orders\""));
    wap->Run();
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    auto* form = qobject_cast<TMyForm*>(frame->MdiArea()->subWindowList()[0]->widget());
    ASSERT_NE(form, nullptr);
    auto* grid = form->findChild<TmyDBGrid*>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Columns()->Count(), 2);
    ASSERT_NE(grid->Columns()->Items(1)->lookupDataSet(), nullptr);
    // Paints once so that the grid has really read from its table before that table is freed.
    grid->grab();
    const QPointer<TmyDBGrid> alive(grid);

    form->CloseWindow();
    // Run twice, because objects destroyed in the first pass may themselves schedule further
    // deletions.
    flushDeletes();
    flushDeletes();
    EXPECT_TRUE(wap.isNull());
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(frameDoc.shown().isEmpty()) << str(frameDoc.shown()).toStdString();
    frame->close();
    flushDeletes();
}

} // namespace
