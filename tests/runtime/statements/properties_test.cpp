// getprop and setprop on offscreen widgets, menu items, datasets and fields:
// the names the platform published and only those, their kinds, the
// special cases and the component lookup.
#include "common/tabledataset.h"
#include "common/variant_print.h"
#include "controls/mydbctrls.h"
#include "platform/component/component.h"
#include "runtime/cardfixture.h"
#include "runtime/statements/handles.h"
#include "runtime/statements/properties.h"
#include "runtime/windows/menus.h"
#include "runtime/windows/myfrm.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

// A component of our own with the kinds the platform's classes have.
class TProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 Big MEMBER big)
    Q_PROPERTY(double Ratio MEMBER ratio)
    Q_PROPERTY(bool Flag MEMBER flag)
    Q_PROPERTY(QVariant Any MEMBER any)
    Q_PROPERTY(QByteArray Bytes MEMBER bytes)
    Q_PROPERTY(db::Field* Target MEMBER target)
    Q_PROPERTY(QString Secret MEMBER secret SCRIPTABLE false)
public:
    qint64 big = 0;
    double ratio = 0;
    bool flag = false;
    QVariant any;
    QByteArray bytes;
    db::Field* target = nullptr;
    QString secret = QStringLiteral("hidden");
};

namespace {

using cardtest::deck;
using cardtest::Doc;

// A card window with a label, a check box, an edit, a page control of
// three sheets and a menu item; in the data module a one-row table T1, its
// field T1Name and a probe.
struct PropDoc {
    Doc doc;
    TMyForm* form = new TMyForm;
    QLabel* label = nullptr;
    controls::TDBCheckBox* check = nullptr;
    controls::TDBEdit* edit = nullptr;
    TPageControl* pages = nullptr;
    QWidget* sheet = nullptr;
    TMenuItem* item = nullptr;
    qktest::TableDataSet* table = nullptr;
    db::Field* name = nullptr;
    TProbe* probe = new TProbe;

    template <class W>
    W* own(W* w, const char* componentName) {
        w->setObjectName(QString::fromUtf8(componentName));
        component::insertComponent(form, w);
        return w;
    }

    PropDoc() {
        form->setWindowTitle("Orders");
        label = own(new QLabel("Hello", form), "lb");
        label->setGeometry(10, 20, 80, 17);
        QFont f = label->font();
        f.setPointSize(13);
        label->setFont(f);
        check = own(new controls::TDBCheckBox(form), "cb");
        check->setHint("a;b");
        edit = own(new controls::TDBEdit(form), "ed");
        edit->setGeometry(0, 0, 121, 21);
        pages = own(new TPageControl(form), "pc");
        pages->setGeometry(0, 50, 300, 200);
        for (const char* caption : {"First", "Second", "Third"}) {
            auto* w = new QWidget;
            pages->addTab(w, QString::fromUtf8(caption));
        }
        sheet = own(pages->widget(1), "sheet2");
        pages->setCurrentIndex(1);
        item = own(new TMenuItem(form), "mi");
        item->SetCaption("&File");
        item->SetHint("go");
        item->SetImageIndex(3);

        auto rows = qktest::MemTable::make("id:i,Name:s20");
        rows->add({1, "Ann"});
        table = component::adopt(doc.wap.DM(), new qktest::TableDataSet(rows));
        table->setObjectName("T1");
        table->open();
        name = table->fieldByName("Name");
        name->setObjectName("T1Name");
        component::insertComponent(doc.wap.DM(), name);
        probe->setObjectName("probe");
        component::adopt(doc.wap.DM(), probe);
    }
    ~PropDoc() {
        component::removeComponent(doc.wap.DM(), name);  // its dataset frees it
        delete form;
    }

    // Runs the statements in the card's window: a function block run with
    // the window as the card's.
    void run(const QString& statements) {
        doc.load(deck("<setvar name=\"r\" val=\"unset\"/><function id=\"f\">" + statements + "</function>"));
        doc.wap.Run();
        TCard* card = doc.card("c");
        card->NEO = form;
        const struct Reset {
            TCard* card;
            ~Reset() { card->NEO = nullptr; }
        } reset{card};
        card->Go("@f");
    }
    var::Variant var(const char* n) { return doc.ev().GetVar(QString::fromUtf8(n)); }
};

struct GetCase {
    const char* statement;
    var::Variant r;
};

TEST(PropertiesGui, GetpropReadsThePublishedNames) {
    const var::Variant zero = var::Variant::fromByte(0), unset("unset");
    const GetCase cases[] = {
        {R"(<getprop name="cb" prop="VALUE" value="r"/>)", var::Variant("a;b")},
        {R"(<getprop name="cb" prop="value" value="r"/>)", var::Variant("a;b")},
        {R"(<getprop name="cb" prop="Hint" value="r"/>)", var::Variant("a;b")},
        {R"(<getprop name="lb" prop="Font.Size" value="r"/>)", var::Variant(13)},
        {R"(<getprop name="lb" prop="font.size" value="r"/>)", var::Variant(13)},
        {R"(<getprop name="lb" prop="Font.Style" value="r"/>)", zero},  // a set
        {R"(<getprop name="lb" prop="Font" value="r"/>)", zero},        // an object gives no result
        {R"(<getprop name="lb" prop="Visible" value="r"/>)", var::Variant(1)},
        {R"(<getprop name="lb" prop="Enabled" value="r"/>)", var::Variant(1)},
        {R"(<getprop name="lb" prop="Caption" value="r"/>)", var::Variant("Hello")},
        {R"(<getprop name="lb" prop="Left" value="r"/>)", var::Variant(10)},
        {R"(<getprop name="lb" prop="Top" value="r"/>)", var::Variant(20)},
        {R"(<getprop name="lb" prop="Width" value="r"/>)", var::Variant(80)},
        {R"(<getprop name="lb" prop="width" value="r"/>)", var::Variant(80)},
        {R"(<getprop name="lb" prop="Name" value="r"/>)", var::Variant("lb")},
        {R"(<getprop name="lb" prop="Caption.Width" value="r"/>)", var::Variant(80)},  // pieces stay on the label
        // Qt's own names are not the platform's
        {R"(<getprop name="lb" prop="Text" value="r"/>)", zero},
        {R"(<getprop name="lb" prop="objectName" value="r"/>)", zero},
        {R"(<getprop name="lb" prop="toolTip" value="r"/>)", zero},
        {R"(<getprop name="lb" prop="nosuch" value="r"/>)", zero},
        // a data-aware edit keeps its Text public
        {R"(<getprop name="ed" prop="Text" value="r"/>)", zero},
        {R"(<getprop name="ed" prop="Width" value="r"/>)", var::Variant(121)},
        {R"(<getprop name="pc" prop="activepageindex" value="r"/>)", var::Variant(1)},
        {R"(<getprop name="pc" prop="ActivePageIndex" value="r"/>)", var::Variant(1)},
        {R"(<getprop name="pc" prop="Caption" value="r"/>)", zero},
        {R"(<getprop name="pc" prop="Top" value="r"/>)", var::Variant(50)},
        {R"(<getprop name="sheet2" prop="Caption" value="r"/>)", var::Variant("Second")},
        {R"(<getprop name="mi" prop="level" value="r"/>)", var::Variant(3)},
        {R"(<getprop name="mi" prop="LEVEL" value="r"/>)", var::Variant(3)},
        {R"(<getprop name="mi" prop="Caption" value="r"/>)", var::Variant("&File")},
        {R"(<getprop name="mi" prop="VALUE" value="r"/>)", var::Variant("go")},
        {R"(<getprop name="mi" prop="text" value="r"/>)", zero},
        {R"(<getprop name="T1" prop="Active" value="r"/>)", var::Variant(1)},
        {R"(<getprop name="T1" prop="RecordCount" value="r"/>)", zero},
        {R"(<getprop name="T1" prop="Eof" value="r"/>)", zero},
        {R"(<getprop name="T1" prop="Tag" value="r"/>)", var::Variant()},
        {R"(<getprop name="T1Name" prop="AsString" value="r"/>)", zero},
        {R"(<getprop name="T1Name" prop="IsNull" value="r"/>)", zero},
        {R"(<getprop name="T1Name" prop="FieldName" value="r"/>)", var::Variant("Name")},
        {R"(<getprop name="T1Name" prop="Size" value="r"/>)", var::Variant(20)},
        {R"(<getprop name="T1Name" prop="Alignment" value="r"/>)", var::Variant(0)},
        {R"(<getprop name="probe" prop="Big" value="r"/>)", var::Variant(qint64(0))},
        {R"(<getprop name="probe" prop="Flag" value="r"/>)", var::Variant(0)},
        {R"(<getprop name="probe" prop="Secret" value="r"/>)", zero},
        // the component: "A.B" is B of the data module; A is not used
        {R"(<getprop name="nosuch" prop="Left" value="r"/>)", unset},
        {R"(<getprop name="Window.ed" prop="Width" value="r"/>)", unset},
        {R"(<getprop name="Window.T1Name" prop="FieldName" value="r"/>)", var::Variant("Name")},
        {R"(<getprop name="lb" prop="Left" value="r" cnd="0"/>)", unset},
        // the last of the names of one meaning wins
        {R"(<getprop name="ed" instance="lb" prop="Left" value="r"/>)", var::Variant(10)},
        {R"(<getprop obj="lb" name="ed" prop="Left" value="r"/>)", var::Variant(0)},
        {R"(<getprop name="lb" prop="Left" propname="Top" value="r"/>)", var::Variant(20)},
        {R"(<getprop name="lb" prop="Left" result="x" value="r"/>)", var::Variant(10)},
        {R"(<getprop name="lb" prop="Left" value="x" result="r"/>)", var::Variant(10)},
    };
    for (const auto& c : cases) {
        PropDoc d;
        d.run(QString::fromUtf8(c.statement));
        const var::Variant r = d.var("r");
        EXPECT_TRUE(r.identical(c.r)) << c.statement << "\n  got " << testsupport::describe(r) << "\n  not "
                                      << testsupport::describe(c.r);
        EXPECT_TRUE(d.doc.log.lines().isEmpty()) << c.statement;
        EXPECT_TRUE(d.doc.shown().isEmpty()) << c.statement;
    }
}

struct SetCase {
    const char* statement;
    std::function<bool(PropDoc&)> holds;
};

TEST(PropertiesGui, SetpropAssignsThePublishedNames) {
    const SetCase cases[] = {
        {R"(<setprop name="cb" prop="VALUE" value="'x;y'"/>)", [](PropDoc& d) { return d.check->hint() == "x;y"; }},
        {R"(<setprop name="lb" prop="Font.Size" value="20"/>)",
         [](PropDoc& d) { return d.label->font().pointSize() == 13; }},
        {R"(<setprop name="lb" prop="Visible" value="0"/>)", [](PropDoc& d) { return !d.label->isVisibleTo(d.form); }},
        {R"(<setprop name="lb" prop="Visible" value="0"/><setprop name="lb" prop="Visible" value="True"/>)",
         [](PropDoc& d) { return d.label->isVisibleTo(d.form); }},
        {R"(<setprop name="lb" prop="Enabled" value="0"/>)", [](PropDoc& d) { return !d.label->isEnabled(); }},
        {R"(<setprop name="ed" prop="width" value="200"/>)", [](PropDoc& d) { return d.edit->width() == 200; }},
        {R"(<setprop name="lb" prop="Left" value="33"/>)",
         [](PropDoc& d) { return d.label->pos() == QPoint(33, 20) && d.label->width() == 80; }},
        {R"(<setprop name="lb" prop="Height" value="40"/>)", [](PropDoc& d) { return d.label->height() == 40; }},
        {R"(<setprop name="lb" prop="Caption" value="'New'"/>)", [](PropDoc& d) { return d.label->text() == "New"; }},
        {R"(<setprop name="lb" prop="VALUE" value="'kept'"/><getprop name="lb" prop="Hint" value="r"/>)",
         [](PropDoc& d) { return d.var("r").identical(var::Variant("kept")) && d.label->toolTip().isEmpty(); }},
        {"<setprop name=\"lb\" prop=\"Caption\">  Total  </setprop>", [](PropDoc& d) { return d.label->text() == "Total"; }},
        {"<setprop name=\"lb\" prop=\"Caption\" value=\"\">  Total  </setprop>",
         [](PropDoc& d) { return d.label->text() == "Total"; }},
        {R"(<setprop name="lb" prop="Caption"/>)", [](PropDoc& d) { return d.label->text().isEmpty(); }},
        {R"(<setprop name="lb" prop="Left"/>)", [](PropDoc& d) { return d.label->x() == 0; }},
        {R"(<setprop name="lb" prop="Name" value="'renamed'"/>)",
         [](PropDoc& d) { return d.label->objectName() == "renamed"; }},
        {R"(<setprop name="lb" prop="Text" value="'no'"/><setprop name="lb" prop="objectName" value="'no'"/>)",
         [](PropDoc& d) { return d.label->text() == "Hello" && d.label->objectName() == "lb"; }},
        {R"(<setprop name="sheet2" prop="Caption" value="'Two'"/>)", [](PropDoc& d) { return d.pages->tabText(1) == "Two"; }},
        {R"(<setprop name="pc" prop="activepageindex" value="2"/>)",
         [](PropDoc& d) { return d.pages->currentIndex() == 2 && d.pages->currentWidget() == d.pages->widget(2); }},
        {R"(<setprop name="mi" prop="level" value="5"/>)", [](PropDoc& d) { return d.item->ImageIndex() == 5; }},
        {R"(<setprop name="probe" prop="Big" value="2.5"/>)", [](PropDoc& d) { return d.probe->big == 2; }},
        {R"(<setprop name="probe" prop="Big" value="3.5"/>)", [](PropDoc& d) { return d.probe->big == 4; }},
        {R"(<setprop name="probe" prop="Ratio" value="1.25"/>)", [](PropDoc& d) { return d.probe->ratio == 1.25; }},
        {R"(<setprop name="probe" prop="Flag" value="2"/>)", [](PropDoc& d) { return d.probe->flag; }},
        {R"(<setprop name="probe" prop="Any" value="'text'"/>)", [](PropDoc& d) { return d.probe->any == QVariant("text"); }},
        {R"(<setprop name="probe" prop="Bytes" value="'ab'"/>)", [](PropDoc& d) { return d.probe->bytes == "ab"; }},
        {R"(<setprop name="probe" prop="Secret" value="'seen'"/>)", [](PropDoc& d) { return d.probe->secret == "hidden"; }},
        {R"(<setprop name="T1Name" prop="Required" value="1"/>)", [](PropDoc& d) { return d.name->required; }},
        {R"(<setprop name="T1Name" prop="Alignment" value="1"/>)",
         [](PropDoc& d) { return d.name->alignment() == db::taRightJustify; }},
        {R"(<setprop name="T1Name" prop="AsString" value="'Bea'"/>)", [](PropDoc& d) { return d.name->asString() == "Ann"; }},
        // a handle names the field; other numbers leave the property
        {R"(<call name="T1" method="fieldbyname" params="'Name'" result="h"/><setprop name="probe" prop="Target" value="h"/>)",
         [](PropDoc& d) { return d.probe->target == d.name; }},
        {R"(<call name="T1" method="fieldbyname" params="'Name'" result="h"/><setprop name="probe" prop="Target" value="h"/><setprop name="probe" prop="Target" value="999999"/><setprop name="probe" prop="Target" value="0"/>)",
         [](PropDoc& d) { return d.probe->target == d.name; }},
        // every piece on the component itself
        {R"(<setprop name="lb" prop="Left.Top" value="9"/>)", [](PropDoc& d) { return d.label->pos() == QPoint(9, 9); }},
        {R"(<setprop name="lb" prop="Left" value="9" cnd="0"/>)", [](PropDoc& d) { return d.label->x() == 10; }},
        {R"(<setprop name="Window.lb" prop="Left" value="9"/>)", [](PropDoc& d) { return d.label->x() == 10; }},
        {R"(<setprop name="ed" obj="lb" prop="Left" value="9"/>)",
         [](PropDoc& d) { return d.label->x() == 9 && d.edit->x() == 0; }},
        {R"(<setprop name="lb" propname="Top" prop="Left" value="9"/>)",
         [](PropDoc& d) { return d.label->pos() == QPoint(9, 20); }},
    };
    for (const auto& c : cases) {
        PropDoc d;
        d.run(QString::fromUtf8(c.statement));
        EXPECT_TRUE(c.holds(d)) << c.statement;
        EXPECT_TRUE(d.doc.log.lines().isEmpty()) << c.statement << d.doc.log.lines().join('\n').toStdString();
        EXPECT_TRUE(d.doc.shown().isEmpty()) << c.statement;
    }
}

TEST(PropertiesGui, BadValuesAssignNothing) {
    {
        PropDoc d;
        EXPECT_EQ(testsupport::errorOf([&] { d.run(R"(<setprop name="lb" prop="Left" value="'abc'"/>)"); }),
                  "Could not convert variant of type (UnicodeString) into type (Integer)");
        EXPECT_EQ(d.label->x(), 10);
    }
    {
        PropDoc d;
        d.run(R"(<setprop name="lb" prop="Left" value="nosuch("/>)");
        EXPECT_EQ(d.label->x(), 10);
        EXPECT_EQ(d.doc.log.lines().size(), 1);
    }
    {
        // A name the owner holds already is refused, as renaming refuses it.
        PropDoc d;
        EXPECT_NE(testsupport::errorOf([&] { d.run(R"(<setprop name="lb" prop="Name" value="'ed'"/>)"); }),
                  "(no exception)");
        EXPECT_EQ(d.label->objectName(), "lb");
    }
}

TEST(PropertiesGui, TheWindowsCaptionIsItsTitle) {
    PropDoc d;
    THandleTable handles;
    EXPECT_TRUE(properties::read(d.form, "Caption").identical(var::Variant("Orders")));
    properties::write(d.form, "caption", var::Variant("Invoices"), handles);
    EXPECT_EQ(d.form->windowTitle(), "Invoices");
    // A record panel, a plain frame, has no caption.
    QFrame panel;
    EXPECT_TRUE(properties::read(&panel, "Caption").identical(var::Variant::fromByte(0)));
    EXPECT_FALSE(properties::find(&panel, u"Caption"));
    EXPECT_TRUE(properties::find(&panel, u"Hint"));
}

} // namespace

#include "properties_test.moc"
