// The input and selection tags: controls by type, bound and unbound, their
// sizes by the character rules, their events and what they hand their
// variables; HTML output. Controls are bound by property name.
#include "calc/mysys.h"
#include "common/qtprint.h"
#include "common/sqlite_file.h"
#include "common/tabledataset.h"
#include "controls/DBEditDateTimePicker.h"
#include "controls/HyperLabel.h"
#include "controls/MyImage.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "controls/stdctrls.h"
#include "platform/component/component.h"
#include "platform/db/datasource.h"
#include "platform/sheet/workbook.h"
#include "runtime/cardfixture.h"
#include "runtime/windows/myfrm.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QMdiArea>
#include <QRadioButton>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

using cardtest::Doc;
using cardtest::flushDeletes;

// Binds each data control through the name-based helpers SetDataSource and SetDataField, then
// reads the bound field back through the control's own typed accessor. One table of cases serves
// eight classes, so a new data control needs just a factory and an accessor here.
TEST(ControlBindingGui, DataSourceAndDataFieldByNameOnEveryDataControl) {
    auto table = qktest::MemTable::make("name:s20,code:s10");
    table->add({"Smith", "B"});
    qktest::TableDataSet ds(table);
    ds.open();
    db::DataSource src;
    src.setDataSet(&ds);
    // The lookup controls need a second table: the codes they offer come from codeSet, while the
    // code they edit lives in ds. The sources are declared after their data sets, so they are
    // destroyed first.
    auto codes = qktest::MemTable::make("code:s10");
    codes->add({"B"});
    qktest::TableDataSet codeSet(codes);
    codeSet.open();
    db::DataSource codeSrc;
    codeSrc.setDataSet(&codeSet);

    // QWidget has no field(), so each case carries a cast to its own class. The cast is static and
    // unchecked: make and field of one case must name the same class.
    struct Case {
        const char* cls;
        std::function<QWidget*()> make;
        std::function<db::Field*(QWidget*)> field;
    } cases[] = {
        {"TDBEdit", [] { return new controls::TDBEdit; },
         [](QWidget* w) { return static_cast<controls::TDBEdit*>(w)->field(); }},
        {"TDBText", [] { return new controls::TDBText; },
         [](QWidget* w) { return static_cast<controls::TDBText*>(w)->field(); }},
        {"TDBCheckBox", [] { return new controls::TDBCheckBox; },
         [](QWidget* w) { return static_cast<controls::TDBCheckBox*>(w)->field(); }},
        {"TDBRadioGroup", [] { return new controls::TDBRadioGroup; },
         [](QWidget* w) { return static_cast<controls::TDBRadioGroup*>(w)->field(); }},
        {"TDBMemo", [] { return new controls::TDBMemo; },
         [](QWidget* w) { return static_cast<controls::TDBMemo*>(w)->field(); }},
        {"TDateTimePickerDBEdit", [] { return new controls::TDateTimePickerDBEdit; },
         [](QWidget* w) { return static_cast<controls::TDateTimePickerDBEdit*>(w)->field(); }},
        {"TDBLookupCombo",
         [&] {
             // The lookup side is set before the data side is bound in the loop below. The lambda
             // captures by reference, as it needs the local codeSrc.
             auto* c = new controls::TDBLookupCombo;
             c->setLookupSource(&codeSrc);
             c->setLookupField("code");
             return c;
         },
         [](QWidget* w) { return static_cast<controls::TDBLookupCombo*>(w)->field(); }},
        {"TDBLookupList",
         [&] {
             auto* l = new controls::TDBLookupList;
             l->setLookupSource(&codeSrc);
             l->setLookupField("code");
             return l;
         },
         [](QWidget* w) { return static_cast<controls::TDBLookupList*>(w)->field(); }},
    };
    for (const Case& c : cases) {
        // The control belongs to this pointer, having no parent, and dies at the end of each pass,
        // before the sources and tables it is bound to.
        std::unique_ptr<QWidget> w(c.make());
        EXPECT_TRUE(SetDataSource(w.get(), &src)) << c.cls;
        // Nine is the length of the prefix "TDBLookup", so the combo and the list both match and
        // get the field "code"; the six other classes bind to "name".
        const bool lookup = qstrncmp(c.cls, "TDBLookup", 9) == 0;   // keyed on the code
        EXPECT_TRUE(SetDataField(w.get(), lookup ? QStringLiteral("code") : QStringLiteral("name")))
            << c.cls;
        // A fatal check, because the next line dereferences the field. It ends the whole test, so
        // the cases after a failing one are not tried.
        ASSERT_NE(c.field(w.get()), nullptr) << c.cls;
        EXPECT_EQ(c.field(w.get())->dataSet(), &ds) << c.cls;
        // A source of the wrong kind is refused, nothing changes.
        QObject notASource;
        EXPECT_FALSE(SetDataSource(w.get(), &notASource)) << c.cls;
        // Read back through the property system as a plain QObject pointer, which shows that the
        // refused call neither cleared nor replaced the earlier source.
        EXPECT_EQ(w->property("DataSource").value<QObject*>(), &src) << c.cls;
    }
    // The hyperlink label has no data source to bind.
    controls::THyperLabel link;
    EXPECT_FALSE(SetDataSource(&link, &src));
}

// Closing an NDI window frees the card's tables and its lookup's data source
// before the window and its controls go: the combo must let go of both.
TEST(ControlBindingGui, AnNdiWindowWithALookupComboClosesCleanly) {
    // A first application supplies the MDI frame. The second one, built below, opens its window as
    // a child of that frame, so both must be alive at once.
    cardtest::Doc frameDoc;
    frameDoc.windows.answer = RunHost::Close::Ok;
    frameDoc.load(cardtest::deck("", "type=\"MDI\""));
    frameDoc.wap.Run();
    auto* frame = qobject_cast<TMDIFrame*>(frameDoc.card("c")->NEO);
    ASSERT_NE(frame, nullptr);

    // Declared before the second application, which borrows the connection as a raw pointer; the
    // file has to stay open until that application's window is closed.
    qktest::SqliteFile file;
    file.exec("CREATE TABLE codes (code VARCHAR(10) PRIMARY KEY)");
    file.exec("INSERT INTO codes VALUES ('ABC')");
    file.exec("INSERT INTO codes VALUES ('B')");
    file.exec("CREATE TABLE orders (id INTEGER PRIMARY KEY, code VARCHAR(10))");
    file.exec("INSERT INTO orders VALUES (1, 'B')");

    // Held by a guarded pointer and not deleted by the test: closing the window has to destroy the
    // application as well, and the pointer turning null is what proves it.
    QPointer<TWap> wap = new TWap();
    // Messages of the second application go to the frame document's dialog recorder, so the check
    // on frameDoc.shown() at the end covers both applications.
    wap->Dialogs = &frameDoc.dialogs;
    wap->FFormStyle = QStringLiteral("NDI");
    wap->TabSet = frameDoc.wap.TabSet;
    wap->Connection = file.conn.get();
    wap->LoadFromString(cardtest::deck(
        "<dbtable name=\"orders\" tablename=\"orders\"/><datasource name=\"so\" dataset=\"orders\"/>x<br/>",
        "title=\"Orders\""));
    wap->Run();
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    auto* form = qobject_cast<TMyForm*>(frame->MdiArea()->subWindowList()[0]->widget());
    ASSERT_NE(form, nullptr);
    TCard* card = form->Card;
    // The specification reads table, then key column. The card hands out the data source and stays
    // its owner, so the combo only borrows it.
    db::DataSource* lookup = card->MyLookup("codes;code");
    ASSERT_NE(lookup, nullptr);
    // Sources are found by the name the deck gives them. The index is checked before use, since a
    // negative one means there is no such source.
    const int so = wap->DataSources.indexOf(u"so");
    ASSERT_GE(so, 0);
    auto* orders = qobject_cast<db::DataSource*>(wap->DataSources.object(so));
    ASSERT_NE(orders, nullptr);

    // The combo is added by hand to the finished form instead of by an input tag: the panel
    // becomes its parent, and insertComponent then makes it known to the form.
    auto* combo = new controls::TDBLookupCombo(form->RecordPanel());
    combo->setObjectName("code");
    component::insertComponent(form, combo);
    combo->setServices(wap->ControlServices());
    ASSERT_TRUE(SetDataSource(combo, orders));
    ASSERT_TRUE(SetDataField(combo, "code"));
    combo->setLookupSource(lookup);
    combo->setLookupField("code");
    int closeUps = 0;
    combo->OnCloseUp = [&](QObject*) { ++closeUps; };
    combo->show();
    // The one order has code 'B', so this text shows that the data side is bound before the list
    // is opened.
    EXPECT_EQ(combo->text(), "B");
    // The window is closed further down with the list still open, the harder case: the popup, the
    // combo and the lookup source behind them all go away together.
    combo->DropDown();
    EXPECT_TRUE(combo->listVisible());
    // Watches the combo after its window is gone; the raw pointer must not be touched after the
    // close.
    const QPointer<controls::TDBLookupCombo> alive(combo);

    form->CloseWindow();
    // Deletions are deferred to the event loop. An object destroyed in the first pass may post the
    // deletion of another, which takes a second pass to carry out.
    flushDeletes();
    flushDeletes();
    EXPECT_TRUE(wap.isNull());
    EXPECT_TRUE(alive.isNull());
    // The failure message lists the dialogs that came up, since an error during the close would
    // otherwise show only as a count.
    EXPECT_TRUE(frameDoc.shown().isEmpty()) << frameDoc.shown().join('\n').toStdString();
    frame->close();
    flushDeletes();
}

// ---- the native tags, measured by a fake -------------------------------------------------

// "0" is 8 by 16; every text is 8 per character and 16 high.
struct FakeMeasurer : layout::TextMeasurer {
    // Width depends on the character count alone, so expected sizes can be worked out by hand:
    // "Paid" is 4 * 8 = 32. The font is ignored, so a bold label font changes no width in these
    // tests.
    int textWidth(const QFont&, const QString& text) const override { return 8 * int(text.size()); }
    int textHeight(const QFont&, const QString&) const override { return 16; }
};

// The session's date mask, as the Run command sets it.
struct DateMask {
    // The session list is shared by the whole process. The mask has to be in it before a date
    // input is built, and the destructor empties the entire list, not just this entry, so that the
    // next test starts without it.
    DateMask() { SessionList().setValue("EditMask", "!9999/99/99;1;"); }
    ~DateMask() { SessionList().clear(); }
};

// Card "c" of a deck, built on a window that stays up after the run (no
// modal loop), measured by the fake, with a bold 17-point label font that
// tells bound controls (label font) from unbound ones (the window's). Table
// T (id, nm, born, notes, ok, qty, pic) is open on one row.
struct InputDoc : cardtest::Doc {
    // Members are built in this order and destroyed in reverse: the mask is set before anything
    // else, and rows must precede ds, which is initialised from it.
    DateMask mask;
    FakeMeasurer measurer;
    // Kept as a member so that a test can add rows later; the data set must then be closed and
    // opened again to show them.
    std::shared_ptr<qktest::MemTable> rows = [] {
        auto t = qktest::MemTable::make("id:i,nm:s20,born:d,notes:m,ok:s1,qty:i,pic:o");
        // Column 6 is pic, counting from id as 0. Its declared kind is replaced by Graphic, the
        // type that makes an input a picture. Putting a column in front of it means changing this
        // index.
        t->defs[6].type = db::FieldType::Graphic;
        t->add({1, "Ann", QVariant(), "first", "T", 5, QVariant()});
        return t;
    }();
    qktest::TableDataSet ds{rows};
    TCard* card = nullptr;

    InputDoc() {
        // The fake window host answers Ok at once, so running a card returns to the test instead
        // of waiting for a user.
        windows.answer = RunHost::Close::Ok;
        wap.FontName = QStringLiteral("DejaVu Sans");
        wap.FontSize = 10;
        ds.open();
        // The document's list takes the address of a member, so a deck can name "T" without a
        // dbtable tag. The destructor has to take the entry out again.
        wap.DataSets.addObject(QStringLiteral("T"), &ds);
    }
    ~InputDoc() {
        // The window goes first, while the data set its controls are bound to still exists. A test
        // that never made a card has nothing to free.
        if (card)
            card->FreeWindow();
        // The application belongs to the base class and outlives ds, so an entry left in the list
        // would point at a destroyed object. The search allows for an entry that is already gone.
        if (const int i = wap.DataSets.indexOfObject(&ds); i >= 0)
            wap.DataSets.remove(i);
    }
    // Loads a deck of card "c" with BODY and makes the card, not run.
    TCard* make(const QString& body, const QString& attrs = QStringLiteral("title=\"W\"")) {
        // Loading and running are kept apart: what must be settled before the layout, such as
        // Writable, a driver or variables, can be changed between make and Run.
        load(cardtest::deck(body, attrs));
        card = wap.FDeck->Add(QStringLiteral("c"));
        // The root's child elements are loaded into the card one by one; text nodes between them,
        // such as line breaks, are skipped.
        for (xml::Node n : wap.XML.documentElement().children())
            if (n.isElement())
                card->LoadTag(n);
        // The measurer, the style and the label font all have to be in place before Run, which
        // lays the card out with them.
        card->Measurer = &measurer;
        card->SetMyStyle(QStringLiteral("XDI"));
        TFont label = card->Font();
        // The window font is 10 points and not bold, so a control with the wrong font differs in
        // both weight and size.
        label.setBold(true);
        label.setPointSize(17);
        card->SetLabelFont(label);
        return card;
    }
    // The result of Run is dropped here. Tests that expect a failing build call make and then Run
    // themselves.
    TCard* run(const QString& body) {
        make(body);
        card->Run(nullptr);
        return card;
    }
    template <class C = QWidget>
    C* control(const QString& name) const {
        // Null when the card has no window and also when no child has this name or this class, so
        // a null alone does not tell which of them is missing.
        return card->NEO ? card->NEO->findChild<C*>(name) : nullptr;
    }
    QStringList markers() const { return card->Pen.markers.lines(); }
    // The markers of one line holding only the controls, each of its width.
    static QStringList line(std::initializer_list<std::pair<QWidget*, int>> controls) {
        // Height is taken from the real controls, width from the numbers the test passes in. A
        // wrong width therefore fails here, while a wrong height has to be caught by a size check.
        int height = 0, width = 0;
        for (const auto& [w, cw] : controls) {
            height = std::max(height, w->height());
            width += cw;
        }
        // Height and width share one number: a memo 48 high and 166 wide gives 48 * 10000 + 166 =
        // 480166. The 64-bit product keeps a tall line from overflowing. One empty INPUT marker
        // per control follows.
        QStringList out{QStringLiteral("SP=%1").arg(qint64(height) * 10000 + width)};
        for (size_t i = 0; i < controls.size(); ++i)
            out << QStringLiteral("INPUT=");
        return out;
    }
    // Tests ask in capitals for variables that the deck names in small letters: an input called
    // "qty" is read back as "QTY".
    var::Variant var(const char* name) { return ev().GetVar(QString::fromUtf8(name)); }
    bool hasVar(const QString& name) { return ev().FindIdent(name) >= 0; }
};

// Inputs inside a datasource element are the bound ones. Tests over a real table replace the
// quoted "T" in the result by "p"; a value such as "T;F" is untouched, since the quotes are part
// of the match.
QString bound(const QString& inputs) {
    return "<datasource name=\"s\" dataset=\"T\">" + inputs + "</datasource>";
}

bool labelFont(const QWidget* w) { return w->font().bold() && w->font().pointSize() == 17; }
// Compared with the size of the window the control stands in, not with a fixed number, so it holds
// for whatever font the window took.
bool windowFont(const QWidget* w) {
    return !w->font().bold() && w->font().pointSize() == w->window()->font().pointSize();
}
// The colour number has red in its low byte, the reverse of the notation in a deck: #FF8000 is
// expected back as 0x0080FF.
TColor colorOf(QWidget* w) { return controls::ControlBase::of(w)->color(); }
QString hintOf(QWidget* w) { return controls::ControlBase::of(w)->hint(); }

// The body is the card's content, already wrapped by bound() where needed, and check runs once the
// window has been built.
struct TagCase {
    const char* what;
    QString body;
    std::function<void(InputDoc&)> check;
};

void runCases(const std::vector<TagCase>& cases) {
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a document of its own, so no variable, log line or control is carried
        // into the next.
        InputDoc d;
        d.run(c.body);
        // A card without a window ends the loop, and the remaining cases are not run. A fatal
        // check inside a case's own lambda leaves just that lambda, and the loop goes on.
        ASSERT_NE(d.card->NEO, nullptr);
        c.check(d);
    }
}

TEST(InputTagGui, UnboundInputsByType) {
    runCases({
        {"edit: the variable before the edit shows it", "<input name=\"qty\" value=\"5\"/>",
         [](InputDoc& d) {
             auto* e = d.control<controls::TEdit>("qty");
             ASSERT_NE(e, nullptr);
             // The value is stored as text although it looks like a number; nothing converts "5"
             // on the way in.
             EXPECT_EQ(d.var("QTY").type(), var::varUString);
             EXPECT_EQ(d.var("QTY").toString(), "5");
             EXPECT_EQ(e->text(), "5");
             // With no size given, the edit keeps its own width of 121. With one, the character
             // rule applies: size 10 gives 10 * 8 + 6 = 86, as in the next case.
             EXPECT_EQ(e->width(), 121);
             EXPECT_EQ(e->focusPolicy(), Qt::StrongFocus);
             EXPECT_TRUE(windowFont(e));
             EXPECT_EQ(colorOf(e), clWindow);
             EXPECT_EQ(d.markers(), InputDoc::line({{e, 121}}));
         }},
        {"edit of size 10; readonly and color do nothing unbound",
         "<input name=\"e\" size=\"10\" readonly=\"\" color=\"#FF0000\" type=\"text\"/>",
         [](InputDoc& d) {
             auto* e = d.control<controls::TEdit>("e");
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(e->width(), 86);
             // The readonly attribute is ignored by an unbound edit, whereas the unbound memo
             // further down obeys it.
             EXPECT_FALSE(e->isReadOnly());
             EXPECT_EQ(colorOf(e), clWindow);
             EXPECT_EQ(e->echoMode(), QLineEdit::Normal);
         }},
        {"password: masked", "<input name=\"pw\" type=\"password\" value=\"s3\"/>",
         [](InputDoc& d) {
             auto* e = d.control<controls::TEdit>("pw");
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(e->echoMode(), QLineEdit::Password);
             EXPECT_EQ(e->text(), "s3");
         }},
        {"onenter: the hint and the enter handler", "<input name=\"e\" onenter=\"#next\"/>",
         [](InputDoc& d) {
             auto* e = d.control<controls::TEdit>("e");
             ASSERT_NE(e, nullptr);
             // The hint serves as storage for the target of onenter, and the tool tip stays empty
             // so that the user never sees it. The exit handler is there as well, without being
             // asked for.
             EXPECT_EQ(hintOf(e), "#next");
             EXPECT_TRUE(bool(e->OnEnter));
             EXPECT_TRUE(bool(e->OnExit));
             EXPECT_TRUE(e->toolTip().isEmpty());
         }},
        {"memo of 3 rows and 20 columns; its text the element's", "<textarea name=\"m\" rows=\"3\" cols=\"20\" "
                                                                  "readonly=\"\" value=\"v\">Some $text</textarea>",
         [](InputDoc& d) {
             auto* m = d.control<controls::TMemo>("m");
             ASSERT_NE(m, nullptr);
             // Width is 20 * 8 + 6 = 166 and height 3 * 16 = 48: the six extra pixels are added
             // across, not down.
             EXPECT_EQ(m->size(), QSize(166, 48));
             // The element's text reaches the memo as written, with "$text" not replaced, while
             // the variable takes the value attribute. The two can differ from the start.
             EXPECT_EQ(m->Text(), "Some $text");
             EXPECT_TRUE(m->isReadOnly());
             EXPECT_EQ(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
             EXPECT_EQ(d.var("M").toString(), "v");
             EXPECT_EQ(d.markers(), InputDoc::line({{m, 166}}));
         }},
        {"memo: size comes before rows unbound; no text child", "<input name=\"m\" type=\"memo\" size=\"10\" "
                                                                "rows=\"2\"><onevent type=\"x\"/></input>",
         [](InputDoc& d) {
             auto* m = d.control<controls::TMemo>("m");
             ASSERT_NE(m, nullptr);
             // Size 10 gives 86. The rows attribute is then passed over: two rows would be 32
             // high, but the memo keeps its own 89.
             EXPECT_EQ(m->width(), 86);
             EXPECT_EQ(m->height(), 89);
             EXPECT_EQ(m->Text(), "");
             // An event's key is the input's name followed by the event's type, here "m" and "x".
             // An empty node is the answer for a key that was not registered.
             EXPECT_EQ(d.card->FindEvent("mx"), xml::Node());   // a memo's children are not walked
         }},
        {"check box with a title, checked", "<input name=\"ok\" type=\"checkbox\" value=\"Y\" title=\"Yes\" checked=\"\"/>",
         [](InputDoc& d) {
             auto* b = d.control<controls::TCheckBox>("ok");
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->caption(), "Yes");
             EXPECT_TRUE(b->Checked());
             EXPECT_FALSE(b->allowGrayed());
             // The value meant for the checked state is kept in the hint. The variable already
             // holds it too, because this box starts out checked.
             EXPECT_EQ(hintOf(b), "Y");
             EXPECT_EQ(d.var("OK").toString(), "Y");
             // "Yes" measures 24, which is 3 characters; with 2 added for the box that makes 5 * 8
             // + 6 = 46.
             EXPECT_EQ(b->width(), (24 / 8 + 2) * 8 + 6);
             EXPECT_EQ(colorOf(b), clBtnFace);
             EXPECT_TRUE(bool(b->OnKeyDown) && bool(b->OnKeyPress) && bool(b->OnExit));
             // Without an onevent child of type onclick, no click handler is attached; the key and
             // exit handlers are.
             EXPECT_FALSE(bool(b->OnClick));
         }},
        {"check box without a title, not checked: 14 wide, an empty variable",
         "<input name=\"ok\" type=\"checkbox\" value=\"Y\" size=\"30\"/>",
         [](InputDoc& d) {
             auto* b = d.control<controls::TCheckBox>("ok");
             ASSERT_NE(b, nullptr);
             // Without a title the width is fixed at 14, and the size attribute has no say.
             EXPECT_EQ(b->width(), 14);
             EXPECT_FALSE(b->Checked());
             // The variable exists from the start, as an empty text, so an expression can use it
             // before the user has touched the box.
             EXPECT_EQ(d.var("OK").type(), var::varUString);
             EXPECT_EQ(d.var("OK").toString(), "");
         }},
        {"button: the caption's width + 20, no tab stop, its target in the hint",
         "<input type=\"button\" value=\"OK\" onclick=\"#next\"/>",
         [](InputDoc& d) {
             // The button has no name in the deck, so it can be found by its class alone.
             auto buttons = d.card->NEO->findChildren<controls::TButton*>();
             ASSERT_EQ(buttons.size(), 1);
             controls::TButton* b = buttons[0];
             EXPECT_EQ(b->caption(), "OK");
             EXPECT_EQ(b->width(), 16 + 20);
             // Focus by click but not by the Tab key is how a missing tab stop shows itself in Qt.
             EXPECT_EQ(b->focusPolicy(), Qt::ClickFocus);
             EXPECT_EQ(hintOf(b), "#next");
             EXPECT_TRUE(bool(b->OnClick));
             // A made-up name is the letter A and a number. The button's variable goes by that
             // name and holds the caption.
             EXPECT_TRUE(b->objectName().startsWith('A'));
             EXPECT_EQ(d.var(b->objectName().toUtf8().constData()).toString(), "OK");
         }},
        {"speed button: no name, no focus, the value's length + 2", "<input type=\"speedbutton\" value=\"S1\" name=\"sb\"/>"
                                                                   "<input type=\"speedbutton\"/>",
         [](InputDoc& d) {
             auto speeds = d.card->NEO->findChildren<controls::TSpeedButton*>();
             ASSERT_EQ(speeds.size(), 2);
             // The name from the deck is not given to the control, yet it still names the variable
             // SB, checked below.
             EXPECT_EQ(speeds[0]->objectName(), "");
             EXPECT_EQ(speeds[0]->caption(), "S1");
             // Two characters of "S1" and 2 more make 4 * 8 + 6 = 38. The second button has no
             // value and keeps its own 23, so the line is 61 wide.
             EXPECT_EQ(speeds[0]->width(), 4 * 8 + 6);
             EXPECT_EQ(speeds[0]->focusPolicy(), Qt::NoFocus);
             EXPECT_EQ(speeds[1]->width(), 23);
             EXPECT_FALSE(bool(speeds[0]->OnClick));
             EXPECT_EQ(d.var("SB").toString(), "S1");
             EXPECT_EQ(d.markers(), InputDoc::line({{speeds[0], 38}, {speeds[1], 23}}));
         }},
        {"date of size 0: 14 characters under the session's mask", "<input name=\"d\" type=\"date\" value=\"2014/08/05\" "
                                                                   "onenter=\"\"/>",
         [](InputDoc& d) {
             auto* e = d.control<controls::TMaskEdit>("d");
             ASSERT_NE(e, nullptr);
             // A date without a size counts as 14 characters: 14 * 8 + 6 = 118.
             EXPECT_EQ(e->width(), 118);
             EXPECT_EQ(e->editMask(), "!9999/99/99;1;");
             EXPECT_EQ(e->Text(), "2014/08/05");
             // The onenter attribute is empty here and still attaches the enter handler.
             EXPECT_TRUE(bool(e->OnEnter) && bool(e->OnExit) && bool(e->OnKeyDown));
         }},
        {"file: no control, no marker, its variable set", "<input type=\"file\" name=\"f\" value=\"x\"/>",
         [](InputDoc& d) {
             // The variable is set although no control is made, so a deck can read F whether or
             // not the input shows anything.
             EXPECT_EQ(d.control("f"), nullptr);
             EXPECT_TRUE(d.markers().isEmpty());
             EXPECT_EQ(d.var("F").toString(), "x");
         }},
        {"color does nothing unbound", "<input name=\"b\" type=\"checkbox\" color=\"#FF0000\"/>",
         [](InputDoc& d) { EXPECT_EQ(colorOf(d.control("b")), clBtnFace); }},
    });
}

TEST(InputTagGui, BoundInputsByType) {
    runCases({
        {"edit on a string field: the field's size, MaxLength, the label font", bound("<input name=\"e\" field=\"nm\"/>"),
         [](InputDoc& d) {
             auto* e = d.control<controls::TDBEdit>("e");
             ASSERT_NE(e, nullptr);
             // Width and maximum length both come from the column, declared as s20. The text is
             // limited to what the field can hold.
             EXPECT_EQ(e->width(), 20 * 8 + 6);
             EXPECT_EQ(e->maxLengthSetting(), 20);
             EXPECT_EQ(e->field(), d.ds.fieldByName("nm"));
             EXPECT_EQ(e->text(), "Ann");
             EXPECT_TRUE(labelFont(e));
             EXPECT_EQ(e->focusPolicy(), Qt::StrongFocus);
             // A bound input keeps its value in the field and makes no variable. A plain text edit
             // therefore gets no exit handler either, unlike the date edit below.
             EXPECT_FALSE(d.hasVar("E"));
             EXPECT_FALSE(bool(e->OnExit));
             EXPECT_EQ(d.markers(), InputDoc::line({{e, 166}}));
         }},
        {"edit of size 10; an integer field keeps the control's width",
         bound("<input name=\"a\" field=\"nm\" size=\"10\"/><input name=\"b\" field=\"qty\"/>"),
         [](InputDoc& d) {
             // A size in the deck wins over the field's 20 characters. The integer field gives no
             // character count, so its edit stays at 121.
             EXPECT_EQ(d.control("a")->width(), 86);
             EXPECT_EQ(d.control("b")->width(), 121);
         }},
        {"readonly: the read-only colour, no tab stop", bound("<input name=\"e\" field=\"nm\" readonly=\"no\"/>"),
         [](InputDoc& d) {
             auto* e = d.control<controls::TDBEdit>("e");
             // The attribute's presence decides, not its value: readonly="no" makes the edit
             // read-only just the same.
             EXPECT_TRUE(e->readOnly());
             EXPECT_EQ(colorOf(e), TColor(0xC0C0C0));
             EXPECT_EQ(e->focusPolicy(), Qt::ClickFocus);
         }},
        {"color", bound("<input name=\"e\" field=\"nm\" color=\"#FF8000\"/>"),
         [](InputDoc& d) { EXPECT_EQ(colorOf(d.control("e")), TColor(0x0080FF)); }},
        {"date field: a date edit of 14 characters", bound("<input name=\"b\" field=\"born\"/>"),
         [](InputDoc& d) {
             auto* e = d.control<controls::TDateTimePickerDBEdit>("b");
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(e->width(), 118);
             EXPECT_TRUE(e->AutoApplyEditMask);
             // The mask comes from the session list, which the document fills before the card is
             // built.
             EXPECT_EQ(e->DefaultEditMask, "!9999/99/99;1;");
             EXPECT_TRUE(bool(e->OnExit) && bool(e->OnKeyPress));
         }},
        {"a date field decides over type checkbox", bound("<input name=\"b\" field=\"born\" type=\"checkbox\"/>"),
         [](InputDoc& d) {
             // The field's type is looked at before the tag's type attribute, so asking for a
             // check box on a date column still gives a date edit.
             EXPECT_NE(d.control<controls::TDateTimePickerDBEdit>("b"), nullptr);
             EXPECT_EQ(d.control("b")->width(), 118);
         }},
        {"memo field: rows before size", bound("<input name=\"m\" field=\"notes\" rows=\"3\" cols=\"20\" size=\"5\" "
                                               "readonly=\"\"/>"),
         [](InputDoc& d) {
             auto* m = d.control<controls::TDBMemo>("m");
             ASSERT_NE(m, nullptr);
             // Bound, the order is the reverse of the unbound memo's: rows and cols win, and size
             // 5, which would be 46 wide, is passed over.
             EXPECT_EQ(m->size(), QSize(166, 48));
             EXPECT_EQ(hintOf(m), "m");
             EXPECT_TRUE(m->readOnly());
             EXPECT_EQ(colorOf(m), TColor(0xC0C0C0));
         }},
        {"check box T;F with a title", bound("<input name=\"b\" field=\"ok\" type=\"checkbox\" value=\"T;F\" "
                                             "title=\"Paid\"/>"),
         [](InputDoc& d) {
             auto* b = d.control<controls::TDBCheckBox>("b");
             ASSERT_NE(b, nullptr);
             // The value attribute is split at the semicolon, the checked value first. The row
             // holds "T" in this column, so the box starts checked.
             EXPECT_EQ(b->valueChecked(), "T");
             EXPECT_EQ(b->valueUnchecked(), "F");
             EXPECT_TRUE(b->Checked());
             // "Paid" measures 32, which is 4 characters: (4 + 2) * 8 + 6 = 54.
             EXPECT_EQ(b->width(), (32 / 8 + 2) * 8 + 6);
             EXPECT_TRUE(labelFont(b));
         }},
        {"check box with one value keeps the default unchecked value",
         bound("<input name=\"b\" field=\"ok\" type=\"checkbox\" value=\"T\"/>"),
         [](InputDoc& d) {
             auto* b = d.control<controls::TDBCheckBox>("b");
             EXPECT_EQ(b->valueChecked(), "T");
             // With no second part in the value, the control's own default for the unchecked state
             // stays.
             EXPECT_EQ(b->valueUnchecked(), "False");
             EXPECT_EQ(b->width(), 14);
         }},
        {"a graphic field makes a picture, whatever the type", bound("<input name=\"p\" field=\"pic\" type=\"text\"/>"),
         [](InputDoc& d) {
             auto* p = d.control<controls::TDBMyImage>("p");
             ASSERT_NE(p, nullptr);
             // With no width given, a picture is 105 wide. The type attribute "text" has no effect
             // on a graphic field.
             EXPECT_EQ(d.markers(), InputDoc::line({{p, 105}}));
             EXPECT_TRUE(d.log.lines().isEmpty());
         }},
        {"file: the field is looked up, nothing placed", bound("<input name=\"f\" field=\"nm\" type=\"file\"/>x"),
         [](InputDoc& d) {
             EXPECT_EQ(d.control("f"), nullptr);
             // The plain "x" after the input is laid out as usual, so the test looks for the
             // absence of an INPUT marker and not for an empty list.
             EXPECT_FALSE(d.markers().join(' ').contains("INPUT"));
             EXPECT_FALSE(d.hasVar("F"));
         }},
        {"a button cannot take a field: made, left unplaced", bound("<input name=\"b\" field=\"nm\" type=\"button\" "
                                                                    "value=\"Go\"/>"),
         [](InputDoc& d) {
             // The control exists and can be found by name, but the empty marker list shows that
             // the layout never gave it a place on a line.
             EXPECT_NE(d.control<controls::TButton>("b"), nullptr);
             EXPECT_TRUE(d.markers().isEmpty());
         }},
    });
}

TEST(InputTagGui, ReadOnlyFieldsAndACardThatMayNotWrite) {
    {
        InputDoc d;
        // The flag is set on the field itself, before the card is built, and neither tag carries a
        // readonly attribute. Both the edit and the radio group must take it from the field.
        d.ds.fieldByName("nm")->readOnly = true;
        d.run(bound("<input name=\"e\" field=\"nm\"/><select name=\"g\" field=\"nm\"><o value=\"Ann\">A</o></select>"));
        for (const char* name : {"e", "g"}) {
            EXPECT_EQ(colorOf(d.control(name)), TColor(0xC0C0C0)) << name;
            EXPECT_FALSE(controls::ControlBase::of(d.control(name))->tabStop()) << name;
        }
    }
    InputDoc d;
    // Writable is cleared between make and Run, because it is the build that passes it on to the
    // fields and the controls.
    d.make(bound("<input name=\"e\" field=\"qty\"/>"))->Writable = false;
    d.card->Run(nullptr);
    // The restriction reaches the data set's field, not just the edit showing it, so it also holds
    // for other users of that field.
    EXPECT_TRUE(d.ds.fieldByName("qty")->readOnly);
    EXPECT_EQ(colorOf(d.control("e")), TColor(0xC0C0C0));
    EXPECT_EQ(d.control("e")->focusPolicy(), Qt::ClickFocus);
}

TEST(InputTagGui, ALookupWithoutADatabaseLeavesAnEmptyComboAndTheTagGoesOn) {
    InputDoc d;
    // With this driver the lookup cannot be opened, which brings about the logged message without
    // any real connection failing.
    d.wap.FDriver = QStringLiteral("DBX");
    d.make("\n<input name=\"c\" lookup=\"codes;code\" value=\"B\"/><input name=\"after\"/>");
    d.card->Run(nullptr);
    auto* c = d.control<controls::TDBLookupCombo>("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->lookupSource(), nullptr);
    EXPECT_EQ(hintOf(c), "codes;code");
    // The value is shown although there is no list to find it in. With no lookup fields to
    // measure, the width of the drop-down stays 0.
    EXPECT_EQ(c->text(), "B");
    EXPECT_EQ(c->dropDownCount(), 14);
    EXPECT_EQ(c->dropDownWidth(), 0);
    EXPECT_EQ(c->width(), 121);
    EXPECT_TRUE(bool(c->OnExit) && bool(c->OnKeyDown) && bool(c->OnKeyPress));
    EXPECT_NE(d.control("after"), nullptr);
    EXPECT_EQ(d.log.lines(), QStringList({"000003=lookup unavailable without a database"}));
}

TEST(InputTagGui, AMissingFieldStopsTheBuildUnderTheElementsLine) {
    InputDoc d;
    d.make("\n" + bound("<input name=\"e\" field=\"nosuch\"/>") + "<input name=\"after\"/>");
    EXPECT_FALSE(d.card->Run(nullptr));
    EXPECT_TRUE(d.card->IsExit);
    EXPECT_EQ(d.log.lines(), QStringList({"000003=Field not find: nosuch"}));
    // Nothing half-built is left behind: no window object, and none shown by the host.
    EXPECT_EQ(d.card->NEO, nullptr);
    EXPECT_TRUE(d.windows.shown.isEmpty());
    // An unbound input sets its variable before its control is made, so the missing variable shows
    // that the second tag was never reached.
    EXPECT_FALSE(d.hasVar("AFTER"));
}

TEST(InputTagGui, DefaultNamesAreTheElementsNumberOnEveryRun) {
    InputDoc d;
    // The deck itself uses the name "A1". Made-up names count on from 2 to the power of 32, so a
    // short name of this kind cannot meet one of them.
    d.make("<input name=\"A1\"/><input value=\"x\"/><input type=\"checkbox\"/>");
    d.card->Run(nullptr);
    auto edits = d.card->NEO->findChildren<controls::TEdit*>();
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[0]->objectName(), "A1");
    // 4294967296 + 1. The check box, the next element without a name, gets the number after it.
    EXPECT_EQ(edits[1]->objectName(), "A4294967297");
    EXPECT_EQ(d.var("A4294967297").toString(), "x");
    EXPECT_NE(d.control<controls::TCheckBox>("A4294967298"), nullptr);
    // The window is freed and the card run again. The names must come out the same, or code that
    // refers to a control by its name would work on the first run only.
    d.card->FreeWindow();
    d.card->Run(nullptr);
    ASSERT_NE(d.card->NEO, nullptr);
    EXPECT_NE(d.control<controls::TEdit>("A4294967297"), nullptr);
    EXPECT_NE(d.control<controls::TCheckBox>("A4294967298"), nullptr);
    // Two runs have used up no more than the two numbers of the first, so the next one is
    // 4294967296 + 3.
    EXPECT_EQ(d.wap.NextId(), (quint64(1) << 32) + 3);
}

TEST(InputTagGui, SelectGroups) {
    runCases({
        {"unbound: the first value in the variable, the values in the hint",
         "<select name=\"yn\" title=\"Q\" width=\"160\" height=\"60\" value=\"z\"><option value=\"1\">Yes</option>"
         "<option value=\"$(1-1)\">No</option></select>",
         [](InputDoc& d) {
             auto* g = d.control<controls::TRadioGroup>("yn");
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(g->items(), QStringList({"Yes", "No"}));
             EXPECT_EQ(g->caption(), "Q");
             // The option values are worked out before they are joined: "$(1-1)" has become 0.
             // Their order is that of the buttons.
             EXPECT_EQ(hintOf(g), "1;0");
             // The variable takes the first option's value, not the "z" on the select itself, and
             // no button is picked yet: the variable and the visible state differ until the user
             // chooses.
             EXPECT_EQ(d.var("YN").toString(), "1");
             EXPECT_EQ(g->itemIndex(), -1);
             EXPECT_EQ(g->size(), QSize(160, 60));
             // One column, however many options; a bound group instead gets a column per option.
             EXPECT_EQ(g->columns(), 1);
             EXPECT_TRUE(bool(g->OnExit));
             EXPECT_EQ(d.markers(), InputDoc::line({{g, 160}}));
         }},
        {"without width and height: 0 by 0, nothing added to the line",
         "<input name=\"a\"/><select name=\"s\"><option value=\"v\">A</option></select>",
         [](InputDoc& d) {
             QWidget* a = d.control("a");
             auto* g = d.control<controls::TRadioGroup>("s");
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(g->size(), QSize(0, 0));
             EXPECT_EQ(d.var("S").toString(), "v");
             // A group of no size still takes its marker. The line stays 121 wide, and the number
             // of markers matches the number of controls.
             EXPECT_EQ(d.markers(), InputDoc::line({{a, 121}, {g, 0}}));
         }},
        {"no option: no variable, an empty hint", "<select name=\"s\" width=\"50\" height=\"40\"/>",
         [](InputDoc& d) {
             auto* g = d.control<controls::TRadioGroup>("s");
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(g->buttonCount(), 0);
             EXPECT_EQ(hintOf(g), "");
             // The variable is made from the first option, so without options there is nothing to
             // make it from.
             EXPECT_FALSE(d.hasVar("S"));
         }},
        {"no name: no variable of an empty name", "<select><option value=\"1\">A</option></select>",
         [](InputDoc& d) {
             // The group is still built; just the variable is left out, because it would have no
             // name to be found under.
             EXPECT_FALSE(d.hasVar(""));
             EXPECT_EQ(d.card->NEO->findChildren<controls::TRadioGroup*>().size(), 1);
         }},
        {"bound: a missing value repeats the one before; columns per option",
         bound("<select name=\"g\" field=\"ok\" width=\"100\" height=\"50\"><option value=\"T\">Yes</option>"
               "<option>Also</option><option value=\"F\">No</option></select>"),
         [](InputDoc& d) {
             auto* g = d.control<controls::TDBRadioGroup>("g");
             ASSERT_NE(g, nullptr);
             // The option without a value takes over the "T" before it. Two buttons then stand for
             // the same stored value, and the field's "T" picks the first of them.
             EXPECT_EQ(g->values(), QStringList({"T", "T", "F"}));
             EXPECT_EQ(g->columns(), 3);
             EXPECT_EQ(g->itemIndex(), 0);   // the field's T
             EXPECT_TRUE(labelFont(g));
             EXPECT_FALSE(d.hasVar("G"));
             EXPECT_EQ(d.markers(), InputDoc::line({{g, 100}}));
         }},
        {"bound on a missing field: nothing, no log, the card goes on",
         bound("<select name=\"g\" field=\"nosuch\"><option value=\"1\">A</option></select><input name=\"after\"/>"),
         [](InputDoc& d) {
             // The select is passed over and the input after it is built, where an input on the
             // same missing field would have stopped the card.
             EXPECT_EQ(d.control("g"), nullptr);
             EXPECT_NE(d.control("after"), nullptr);
             EXPECT_TRUE(d.log.lines().isEmpty());
         }},
    });
    // Twenty options: sixteen columns at most.
    QString options;
    // Each option's value equals its position, so the field's content can be checked as an index:
    // qty is 5, which picks button 5.
    for (int i = 0; i < 20; ++i)
        options += QStringLiteral("<option value=\"%1\">%1</option>").arg(i);
    InputDoc d;
    d.run(bound("<select name=\"g\" field=\"qty\" width=\"400\" height=\"80\">" + options + "</select>"));
    auto* g = d.control<controls::TDBRadioGroup>("g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->columns(), 16);
    EXPECT_EQ(g->buttonCount(), 20);
    EXPECT_EQ(g->itemIndex(), 5);
}

TEST(InputTagGui, OnAnMdiFrameTheTagsAreLoggedAndNothingIsBuilt) {
    InputDoc d;
    // Each tag stands on a line of its own, so the three log entries must carry the numbers 3, 4
    // and 5.
    d.make("\n<input name=\"e\" value=\"v\"/>\n<select name=\"s\"><option value=\"1\">A</option></select>\n"
           "<textarea name=\"m\"/>",
           "type=\"MDI\" title=\"F\"");
    d.card->Run(nullptr);
    // The card's window here is the frame itself, which has no panel to put controls on.
    auto* frame = qobject_cast<TMDIFrame*>(d.card->NEO);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->findChildren<controls::TEdit*>().isEmpty());
    EXPECT_TRUE(frame->findChildren<controls::TRadioGroup*>().isEmpty());
    EXPECT_EQ(d.log.lines(), QStringList({"000003=input ignored: the card has no window for controls",
                                          "000004=select ignored: the card has no window for controls",
                                          "000005=textarea ignored: the card has no window for controls"}));
    EXPECT_EQ(d.var("E").toString(), "v");   // the unbound variable comes first
    // The document's destructor frees the window again, so FreeWindow has to stand being called
    // twice.
    d.card->FreeWindow();
}

// ---- HTML and spreadsheet mode ------------------------------------------------------------

TEST(InputTagHtml, InputAndTextareaAreEchoedOnceSelectGivesNothing) {
    // One expected HTML text serves both devices, and the cell counts for the spreadsheet alone.
    struct Case {
        const char* what;
        QString body;
        QString html;
        QString cell;  // A1 of a spreadsheet card
    };
    // With n set to 3, "q$n" becomes q3 and "$(n*2)" becomes 6. The division by zero in the
    // select's option must never be worked out, which the empty log confirms.
    const Case cases[] = {
        {"input: the attributes interpolated, in document order",
         "<input name=\"q$n\" value=\"$(n*2)\" type=\"text\" field=\"x\"/>",
         "<input name=\"q3\" value=\"6\" type=\"text\" field=\"x\"/>", ""},
        // The text inside runs as any text of the card does, into a cell too.
        {"textarea: its text between the tags", "<textarea name=\"m\" rows=\"2\">Hi $n</textarea>",
         "<textarea name=\"m\" rows=\"2\">Hi 3</textarea>", "Hi 3"},
        {"select and its options: nothing", "<select name=\"s$n\"><option value=\"$(1/0)\">A</option></select>", "",
         ""},
    };
    for (const char* device : {"SUB", "XLS"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << device << ": " << c.what);
            Doc doc;
            // The first card is the one the run starts with; the card under test is the second,
            // and its block is parsed by hand afterwards.
            doc.load("<wml>\n<card id=\"c\" type=\"SUB\"/>\n<card id=\"t\">" + c.body + "</card>\n</wml>");
            doc.wap.Run();
            doc.ev().SetVar("n", var::Variant(3));
            TCard* t = doc.card("t");
            sheet::Workbook book;
            t->FDevice = QString::fromLatin1(device);
            // The application borrows the address of a local workbook, so the pointer is taken
            // back right after the parse, before the workbook goes out of scope.
            if (t->IsSheet())
                doc.wap.Excelid = &book;
            // Drops whatever the run of the first card wrote, leaving just the tested card's
            // output to compare.
            doc.wap.HTML.clear();
            t->ParseBlock(t->MyTag);
            doc.wap.Excelid = nullptr;
            EXPECT_EQ(doc.wap.HTML, c.html);
            // The element into the HTML only, never into cells; no variable, no log.
            EXPECT_EQ(book.activeSheet().value(1, 1).text, t->IsSheet() ? c.cell : QString());
            // In a window these inputs would have set variables; as output they must not. Q3 is
            // the name after interpolation.
            EXPECT_LT(doc.ev().FindIdent(u"Q3"), 0);
            EXPECT_LT(doc.ev().FindIdent(u"M"), 0);
            EXPECT_TRUE(doc.log.lines().isEmpty()) << doc.log.lines().join('\n').toStdString();
        }
    }
}

// ---- events the tags wire ------------------------------------------------------------------

TEST(InputTagGui, OneventChildrenRegisterTheirKeyAndWireTheirEvent) {
    InputDoc d;
    d.wap.FDriver = QStringLiteral("DBX");  // the lookup opens nothing
    // The type of the second event is an expression that comes out as "onenter". Children with
    // another tag name, like "other", register nothing even with a valid type.
    d.run(bound("<input name=\"e\" field=\"nm\"><onevent type=\"onexit\"/><onevent type=\"on$('enter')\"/>"
                "<other type=\"onexit\"/></input>") +
          "<input name=\"c\" lookup=\"x;y\"><onevent type=\"oncloseup\"/></input>"
          "<input name=\"b\" type=\"checkbox\"><onevent type=\"onclick\"/><onevent type=\"onexit\"/></input>"
          "<input name=\"u\" type=\"date\"><onevent type=\"onexit\"/></input>");
    // The keys stand in the order of the deck, each the input's name followed by the event: "e"
    // and "onexit" give "eonexit".
    EXPECT_EQ(d.card->EventNames().toStringList(),
              QStringList({"eonexit", "eonenter", "concloseup", "bonclick", "bonexit"}));
    auto* e = d.control<controls::TDBEdit>("e");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(bool(e->OnExit) && bool(e->OnEnter));
    auto* c = d.control<controls::TDBLookupCombo>("c");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(bool(c->OnCloseUp));
    // A handler is attached for an event named in the deck; the combo asks for oncloseup and so
    // gets no enter handler.
    EXPECT_FALSE(bool(c->OnEnter));
    auto* b = d.control<controls::TCheckBox>("b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(bool(b->OnClick));
    EXPECT_FALSE(d.card->is_click);   // the flag is only up while the tag binds
    // A date input's children are not walked.
    EXPECT_LT(d.card->EventNames().indexOf(u"uonexit"), 0);
}

// A check box's clicks: binding runs no block; a later change of record
// that flips it does; an unbound one runs its block when the user clicks,
// with no bound control after it.
TEST(InputTagGui, CheckBoxClickBlocksRunForUsersAndRecordsNotForTheBinding) {
    InputDoc d;
    // The second row has "F" in the ok column, so moving to it must flip the box. The data set was
    // opened by the constructor and has to be reopened to see the row.
    d.rows->add({2, "Bob", QVariant(), "", "F", 1, QVariant()});
    d.ds.close();
    d.ds.open();
    d.make(bound("<input name=\"b\" field=\"ok\" type=\"checkbox\" value=\"T;F\"><onevent type=\"onclick\">"
                 "<setvar name=\"clicks\" value=\"clicks + 1\"/></onevent></input>") +
           "<input name=\"u\" type=\"checkbox\" value=\"Y\"><onevent type=\"onclick\">"
           "<setvar name=\"uclicks\" value=\"uclicks + 1\"/></onevent></input>");
    // Both counters must exist before the card runs, as each block computes its counter plus one.
    d.ev().SetVar("clicks", var::Variant(0));
    d.ev().SetVar("uclicks", var::Variant(0));
    d.card->Run(nullptr);
    auto* b = d.control<controls::TDBCheckBox>("b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->Checked());
    // The box has just gone from empty to checked because of the binding, and the count must still
    // be 0.
    EXPECT_EQ(d.var("CLICKS").toInt(), 0);
    // Going from "T" to "F" counts as a click although nobody touched the box, so the block runs
    // once.
    d.ds.next();
    EXPECT_FALSE(b->Checked());
    EXPECT_EQ(d.var("CLICKS").toInt(), 1);
    EXPECT_EQ(d.var("B").toString(), "F");   // a data check box's click sets its variable
    auto* u = d.control<controls::TCheckBox>("u");
    ASSERT_NE(u, nullptr);
    // The point lies near the left edge, on the box itself; this one has no title and is just 14
    // wide.
    QTest::mouseClick(u, Qt::LeftButton, {}, QPoint(6, u->height() / 2));
    EXPECT_TRUE(u->Checked());
    EXPECT_EQ(d.var("UCLICKS").toInt(), 1);
    EXPECT_EQ(d.var("U").toString(), "");   // a plain one's variable waits for its exit
}

// ---- bound inputs over a real table --------------------------------------------------------

// InputDoc over an SQLite file with table people, one row.
struct SqlInputDoc : InputDoc {
    qktest::SqliteFile file;
    SqlInputDoc() {
        file.exec("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20), nick VARCHAR(10), born DATETIME, "
                  "paid VARCHAR(1), kind VARCHAR(2))");
        file.exec("INSERT INTO people VALUES (1, 'Ann', 'an', '2014-08-05 10:30:00', 'T', 'B')");
        // A dbtable tag opens its table through this connection, which the application borrows as
        // a raw pointer.
        wap.Connection = file.conn.get();
    }
    // Found by the name the deck gives the table, "p", not by the table's name in the database.
    // The card must have been run with such a dbtable tag.
    db::DataSet* people() { return card->GetTable("p"); }
    // Focus and key events reach a widget only while its window is active, so tests that type or
    // click wait for that. The result is false if the window does not become active in time.
    bool show() {
        auto* w = card->NEO;
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    }
};

TEST(InputTagGui, OverSqliteTheDisplayLabelIsLookedUpFirst) {
    SqlInputDoc d;
    // The labels are crossed on purpose of the check: the nick column is labelled "name", the name
    // column "Full". A lookup by field name first would bind the first input to the wrong column.
    d.run("<dbtable name=\"p\" tablename=\"people\"><field fieldname=\"name\" displaylabel=\"Full\"/>"
          "<field fieldname=\"nick\" displaylabel=\"name\"/><field fieldname=\"born\"/></dbtable>" +
          bound("<input name=\"a\" field=\"Name\"/><input name=\"b\" field=\"Full\"/>"
                "<input name=\"c\" field=\"born\" type=\"checkbox\"/>").replace("\"T\"", "\"p\""));
    ASSERT_NE(d.card->NEO, nullptr) << d.log.lines().join('\n').toStdString();
    auto* a = d.control<controls::TDBEdit>("a");
    auto* b = d.control<controls::TDBEdit>("b");
    ASSERT_TRUE(a && b);
    // "Name" matches the label "name" whatever the case, so the edit holds nick: 10 characters
    // wide, 86, and showing "an" instead of "Ann".
    EXPECT_EQ(a->field()->fieldName(), "nick");
    EXPECT_EQ(a->width(), 10 * 8 + 6);
    EXPECT_EQ(a->text(), "an");
    EXPECT_EQ(b->field()->fieldName(), "name");
    // A DATETIME column counts as a date field too, and again wins over type="checkbox".
    auto* c = d.control<controls::TDateTimePickerDBEdit>("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width(), 118);
    EXPECT_TRUE(d.log.lines().isEmpty()) << d.log.lines().join('\n').toStdString();
}

TEST(InputTagGui, OverSqliteALookupComboACalculatedFieldAndACardThatMayNotWrite) {
    SqlInputDoc d;
    d.file.exec("CREATE TABLE kinds (code VARCHAR(2) PRIMARY KEY, name VARCHAR(20))");
    d.file.exec("INSERT INTO kinds VALUES ('A', 'Alpha')");
    d.file.exec("INSERT INTO kinds VALUES ('B', 'Beta')");
    // Of the three inputs on the table, the lookup is read-only by its tag, the calculated field
    // by its nature, and the plain one just because the card may not write.
    d.make("<dbtable name=\"p\" tablename=\"people\"><field fieldname=\"id\"/><field fieldname=\"name\"/>"
           "<field fieldname=\"kind\"/><field name=\"pcalc\" fieldname=\"calc\" type=\"string\" size=\"8\" "
           "value=\"'x'\"/></dbtable>" +
           bound("<input name=\"k\" field=\"kind\" lookup=\"kinds;code;name\" readonly=\"\"/>"
                 "<input name=\"c\" field=\"calc\"/><input name=\"n\" field=\"name\"/>"
                 "<select name=\"g\" field=\"nosuch\"><option value=\"1\">A</option></select>")
               .replace("\"T\"", "\"p\""));
    d.card->Writable = false;
    d.card->Run(nullptr);
    ASSERT_NE(d.card->NEO, nullptr) << d.log.lines().join('\n').toStdString();
    auto* k = d.control<controls::TDBLookupCombo>("k");
    ASSERT_NE(k, nullptr);
    ASSERT_NE(k->lookupSource(), nullptr);
    EXPECT_EQ(k->lookupField(), "code");
    // The key column is put in front of the display column, so the list shows both.
    EXPECT_EQ(k->lookupDisplay(), "code;name");
    EXPECT_EQ(k->dropDownCount(), 14);
    // The lookup is a query, and SQLite gives the text columns of a query no
    // length: each counts 255 characters.
    EXPECT_EQ(k->dropDownWidth(), 8 * (255 + 255) + 30);
    EXPECT_EQ(hintOf(k), "kinds;code;name");
    EXPECT_TRUE(k->readOnly());
    // The combo shows the stored key, not the name "Beta" that belongs to it, and its width
    // follows the kind column: 2 characters, 22 wide.
    EXPECT_EQ(k->text(), "B");
    EXPECT_EQ(k->width(), 2 * 8 + 6);
    auto* c = d.control<controls::TDBEdit>("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text(), "x");
    // Calculated, and every field of a card that may not write: read-only.
    for (QWidget* w : {static_cast<QWidget*>(k), static_cast<QWidget*>(c), d.control("n")}) {
        EXPECT_EQ(colorOf(w), TColor(0xC0C0C0)) << w->objectName().toStdString();
        EXPECT_EQ(w->focusPolicy(), Qt::ClickFocus) << w->objectName().toStdString();
    }
    EXPECT_TRUE(d.people()->fieldByName("name")->readOnly);
    // The group on a missing field is left out without a word.
    EXPECT_EQ(d.control("g"), nullptr);
    EXPECT_TRUE(d.log.lines().isEmpty()) << d.log.lines().join('\n').toStdString();
}

TEST(InputTagGui, OverSqliteACheckBoxAndASelectWriteTheirValues) {
    SqlInputDoc d;
    d.run("<dbtable name=\"p\" tablename=\"people\"/>" +
          bound("<input name=\"c\" field=\"paid\" type=\"checkbox\" value=\"T;F\"/>"
                "<select name=\"g\" field=\"kind\" width=\"240\" height=\"60\"><option value=\"A\">a</option>"
                "<option>as a</option><option value=\"B\">b</option></select><input name=\"e\" field=\"name\"/>")
              .replace("\"T\"", "\"p\""));
    ASSERT_NE(d.card->NEO, nullptr) << d.log.lines().join('\n').toStdString();
    ASSERT_TRUE(d.show());
    auto* c = d.control<controls::TDBCheckBox>("c");
    auto* g = d.control<controls::TDBRadioGroup>("g");
    auto* e = d.control<controls::TDBEdit>("e");
    ASSERT_TRUE(c && g && e);
    EXPECT_TRUE(c->Checked());
    // The option values come out as A, A, B, so the stored "B" picks the third button.
    EXPECT_EQ(g->itemIndex(), 2);
    // Reads the file with a query of its own, past the data set, so a value that was set but not
    // posted does not count.
    const auto stored = [&](const char* column) {
        return d.file.scalar(QStringLiteral("SELECT %1 FROM people WHERE id = 1").arg(QLatin1String(column))).toString();
    };
    // The row starts at "T", so the first press of the space bar must store "F" and the second "T"
    // again.
    for (const char* want : {"F", "T"}) {
        c->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(c, Qt::Key_Space);
        // The focus leaves the box before the post, so that a value handed over on exit is already
        // in the record when it is written.
        e->setFocus(Qt::TabFocusReason);
        d.people()->post();
        EXPECT_EQ(stored("paid"), want);
    }
    // The second option has no value of its own: it stores the first's.
    for (const auto& [button, want] : {std::pair{1, "A"}, std::pair{2, "B"}, std::pair{0, "A"}}) {
        QTest::mouseClick(g->button(button), Qt::LeftButton, {}, QPoint(4, g->button(button)->height() / 2));
        e->setFocus(Qt::TabFocusReason);
        d.people()->post();
        EXPECT_EQ(stored("kind"), want) << button;
    }
    EXPECT_TRUE(d.log.lines().isEmpty()) << d.log.lines().join('\n').toStdString();
}

// ---- the window's picture --------------------------------------------------------------------

int colourCount(const QImage& img) {
    // Counts the different pixel values of the picture; a window that painted nothing but its
    // background would give very few.
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}

TEST(InputTagGui, AWindowOfEveryInputTypePaintsAtTheSizeOfItsLayout) {
    InputDoc d;
    d.make("<label>Edit</label><input name=\"e\" value=\"text\" size=\"12\"/><label>Password</label>"
           "<input name=\"pw\" type=\"password\" value=\"secret\"/><br/>"
           "<label>Date</label><input name=\"d\" type=\"date\" value=\"2014/08/05\"/>"
           "<input name=\"ok\" type=\"checkbox\" title=\"Paid\" value=\"Y\" checked=\"\"/><br/>"
           "<textarea name=\"m\" rows=\"3\" cols=\"24\">Two\nlines</textarea>"
           "<select name=\"s\" title=\"Kind\" width=\"160\" height=\"70\"><option value=\"1\">One</option>"
           "<option value=\"2\">Two</option></select><br/>"
           "<input type=\"button\" value=\"Next\" onclick=\"#next\"/><input type=\"speedbutton\" value=\"...\"/>"
           "<input type=\"file\" name=\"f\"/><br/>" +
           bound("<label>Name</label><input name=\"bn\" field=\"nm\"/><input name=\"bb\" field=\"born\"/><br/>"
                 "<input name=\"bok\" field=\"ok\" type=\"checkbox\" value=\"T;F\" title=\"Ok\"/>"
                 "<input name=\"bnotes\" field=\"notes\" rows=\"2\" cols=\"16\"/>"
                 "<select name=\"bs\" field=\"ok\" width=\"120\" height=\"50\"><option value=\"T\">T</option>"
                 "<option value=\"F\">F</option></select><br/>"));
    // Real text is to be seen here, so the fake measurer and the large bold label font set by make
    // are replaced. This has to happen after make and before Run.
    d.card->Measurer = &layout::qtTextMeasurer();
    d.card->SetLabelFont(d.card->Font());
    d.card->Run(nullptr);
    auto* form = qobject_cast<TMyForm*>(d.card->NEO);
    ASSERT_NE(form, nullptr) << d.log.lines().join('\n').toStdString();
    // Lets pending layout and paint events run before positions are read and the picture is taken.
    QApplication::processEvents();
    // The window is the size the layout gave: its panel holds every control.
    const QRect panel = form->RecordPanel()->rect();
    // Direct children only: a widget deeper down has coordinates relative to its own parent, which
    // cannot be compared with the panel.
    for (QWidget* w : form->RecordPanel()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden controls and those without width take no place in the layout, so their position
        // says nothing.
        if (w->isVisible() && w->width() > 0)
            EXPECT_TRUE(panel.contains(w->geometry())) << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
    const QImage picture = form->grab().toImage();
    // The grabbed picture is in device pixels: at a ratio of 2, a form 300 wide gives a picture
    // 600 wide.
    EXPECT_EQ(picture.size(), form->size() * picture.devicePixelRatio());
    EXPECT_GT(colourCount(picture), 20);
    // Saving does not create folders, so the target must exist first.
    QDir().mkpath(QStringLiteral(QK_BINARY_DIR "/screenshots"));
    picture.save(QStringLiteral(QK_BINARY_DIR "/screenshots/inputs.png"));
    EXPECT_TRUE(d.log.lines().isEmpty()) << d.log.lines().join('\n').toStdString();
}

// ---- the graphic input ----------------------------------------------------------------------

TEST(InputTagGui, GraphicInputsArePicturesThatSaveJpeg) {
    // Runs once without a driver name and once with one, since the driver decides whether the
    // picture may be written as JPEG.
    for (const char* driver : {"", "MYDAC"}) {
        SCOPED_TRACE(driver);
        InputDoc d;
        d.wap.FDriver = QString::fromLatin1(driver);
        d.run(bound("<input name=\"g\" field=\"pic\"/><input name=\"h\" field=\"pic\" width=\"40\" height=\"30\"/>"
                    "<input name=\"r\" field=\"pic\" readonly=\"\"/>") +
              "<input name=\"u\" type=\"graphic\"/>");
        auto* g = d.control<controls::TDBMyImage>("g");
        auto* h = d.control<controls::TDBMyImage>("h");
        auto* r = d.control<controls::TDBMyImage>("r");
        auto* u = d.control<controls::TDBMyImage>("u");
        ASSERT_TRUE(g && h && r && u);
        EXPECT_EQ(g->size(), QSize(105, 105));
        EXPECT_EQ(h->size(), QSize(40, 30));
        EXPECT_TRUE(g->saveJpeg);
        EXPECT_EQ(g->compressionQuality(), 100);
        // True just for the empty driver name, whose first character is the terminating zero.
        EXPECT_EQ(g->jpegWrite(), *driver == 0);   // the engine's blobs take the JPEG
        EXPECT_EQ(g->Field(), d.ds.fieldByName("pic"));
        EXPECT_EQ(hintOf(g), "g");
        EXPECT_TRUE(labelFont(g));
        EXPECT_EQ(colorOf(r), TColor(0xC0C0C0));
        EXPECT_FALSE(r->tabStop());
        // A read-only picture takes no focus at all, not even by a click, where a read-only edit
        // still accepts one.
        EXPECT_EQ(r->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(g->tabStop());
        // The graphic type makes a picture without a field too. It has no source and no image and
        // shows its own name in brackets.
        EXPECT_EQ(u->dataSource(), nullptr);
        EXPECT_FALSE(u->pictureLoaded());
        EXPECT_EQ(u->emptyText(), "(u)");
    }
}

TEST(InputTagGui, AClickOnAReadOnlyPictureLeavesTheFocusWhereItWas) {
    // The file is not needed for the deck, which uses table T; this class is taken for its show(),
    // which waits for the window to become active.
    SqlInputDoc d;
    d.run(bound("<input name=\"e\" field=\"nm\"/><input name=\"r\" field=\"pic\" readonly=\"\"/>"));
    auto* e = d.control<controls::TDBEdit>("e");
    auto* r = d.control<controls::TDBMyImage>("r");
    ASSERT_TRUE(e && r);
    d.card->NEO->show();
    ASSERT_TRUE(d.show());
    e->setFocus();
    // With no position given, the click lands in the middle of the picture.
    QTest::mouseClick(r, Qt::LeftButton);
    EXPECT_TRUE(e->hasFocus());
}

} // namespace
