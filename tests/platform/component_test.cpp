#include "platform/component/component.h"

#include <QPointer>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using component::ComponentError;

namespace {

// Raises out of f and answers the message, or "" when nothing was raised.
template <class F>
QString raised(F&& f) {
    try {
        f();
    } catch (const ComponentError& e) {
        return e.message();
    }
    return {};
}

QObject* named(QObject* owner, const char* name, QObject* parent = nullptr) {
    auto* c = new QObject(parent);
    c->setObjectName(QString::fromUtf8(name));
    component::insertComponent(owner, c);
    return c;
}

} // namespace

TEST(Component, ValidNames) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"", true},          {"Edit1", true},       {"_tmp", true},   {"編輯框1", true},
        {"Überschrift", true}, {"\xF0\xA0\x80\x80x", true}, // a letter outside the BMP
        {"1Edit", false},    {"Edit-1", false},     {"Edit 1", false}, {"Form1.Edit1", false},
        {"$x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(component::isValidName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

TEST(Component, NamesAreUniquePerOwnerIgnoringCase) {
    QObject owner, other;
    QObject* edit = named(&owner, "Edit1");
    named(&other, "EDIT1"); // another owner may use the name

    auto* dup = new QObject;
    dup->setObjectName("edit1");
    EXPECT_EQ(raised([&] { component::insertComponent(&owner, dup); }),
              "A component named edit1 already exists");
    EXPECT_EQ(component::ownerOf(dup), nullptr);
    delete dup;

    auto* bad = new QObject;
    bad->setObjectName("9lives");
    EXPECT_EQ(raised([&] { component::insertComponent(&owner, bad); }),
              "'9lives' is not a valid component name");
    delete bad;

    // Unnamed components never clash.
    QObject* a = named(&owner, "");
    QObject* b = named(&owner, "");
    EXPECT_EQ(component::componentCount(&owner), 3);
    EXPECT_EQ(component::components(&owner), (QList<QObject*>{edit, a, b}));

    QObject* label = named(&owner, "Label1");
    EXPECT_EQ(raised([&] { component::setName(label, "EDIT1"); }),
              "A component named EDIT1 already exists");
    EXPECT_EQ(label->objectName(), "Label1");
    EXPECT_EQ(raised([&] { component::setName(label, "Label 1"); }),
              "'Label 1' is not a valid component name");
    EXPECT_EQ(raised([&] { component::setName(edit, "EDIT1"); }), ""); // same name, other case
    EXPECT_EQ(edit->objectName(), "EDIT1");
}

TEST(Component, FindComponentIgnoresCaseAndFollowsRenames) {
    QObject owner;
    QObject* edit = named(&owner, "Edit1");
    QObject* chinese = named(&owner, "客戶名稱");
    EXPECT_EQ(component::findComponent(&owner, u"edit1"), edit);
    EXPECT_EQ(component::findComponent(&owner, u"EDIT1"), edit);
    EXPECT_EQ(component::findComponent(&owner, u"客戶名稱"), chinese);
    EXPECT_EQ(component::findComponent(&owner, u""), nullptr);
    EXPECT_EQ(component::findComponent(&owner, u"Edit2"), nullptr);

    component::setName(edit, "Total");
    EXPECT_EQ(component::findComponent(&owner, u"edit1"), nullptr);
    EXPECT_EQ(component::findComponent(&owner, u"TOTAL"), edit);

    // A rename around setName still keeps the index right, and the first in
    // order wins once two share a name.
    QObject* later = named(&owner, "Later");
    later->setObjectName("total");
    EXPECT_EQ(component::findComponent(&owner, u"Total"), edit);
    delete edit;
    EXPECT_EQ(component::findComponent(&owner, u"Total"), later);

    component::removeComponent(&owner, later);
    EXPECT_EQ(component::findComponent(&owner, u"Total"), nullptr);
    EXPECT_EQ(component::ownerOf(later), nullptr);
    delete later; // removed, so the owner no longer deletes it
}

TEST(Component, MovingToAnotherOwner) {
    QObject first, second;
    QObject* c = named(&first, "Query1");
    component::insertComponent(&second, c);
    EXPECT_EQ(component::ownerOf(c), &second);
    EXPECT_EQ(component::componentCount(&first), 0);
    EXPECT_EQ(component::findComponent(&second, u"query1"), c);

    // A clash in the new owner leaves the component where it was.
    named(&first, "Query1");
    EXPECT_FALSE(raised([&] { component::insertComponent(&first, c); }).isEmpty());
    EXPECT_EQ(component::ownerOf(c), &second);
}

TEST(ComponentGui, OwnershipIsNotParentage) {
    // A card window owns a control whose Qt parent is a tab sheet.
    QWidget window;
    window.setObjectName("Form1");
    auto* sheet = new QWidget(&window);
    auto* edit = new QWidget(sheet);
    edit->setObjectName("Edit1");
    component::insertComponent(&window, sheet);
    component::insertComponent(&window, edit);
    EXPECT_EQ(component::findComponent(&window, u"edit1"), edit);
    EXPECT_EQ(edit->parent(), sheet);
    EXPECT_EQ(component::ownerOf(edit), &window);
}

// Destruction in both orders; this suite also runs under AddressSanitizer.
TEST(ComponentGui, OwnerDeletesWhatItOwnsWhereverItIsParented) {
    auto window = std::make_unique<QWidget>();
    QWidget elsewhere; // Qt parent outside the owner
    auto* sheet = new QWidget(window.get());
    QPointer<QWidget> inSheet = new QWidget(sheet);
    QPointer<QWidget> outside = new QWidget(&elsewhere);
    QPointer<QObject> plain = new QObject;
    component::insertComponent(window.get(), inSheet);
    component::insertComponent(window.get(), outside);
    component::insertComponent(window.get(), plain);
    window.reset();
    EXPECT_TRUE(inSheet.isNull());
    EXPECT_TRUE(outside.isNull());
    EXPECT_TRUE(plain.isNull());
    EXPECT_TRUE(elsewhere.children().isEmpty());
}

TEST(ComponentGui, ComponentDestroyedElsewhereLeavesItsOwner) {
    auto window = std::make_unique<QWidget>();
    auto* sheet = new QWidget(window.get());
    auto* edit = new QWidget(sheet);
    edit->setObjectName("Edit1");
    auto* grid = new QWidget(sheet);
    grid->setObjectName("Grid1");
    QObject* query = named(window.get(), "Query1");
    component::insertComponent(window.get(), edit);
    component::insertComponent(window.get(), grid);

    delete sheet; // the Qt parent takes both controls along
    EXPECT_EQ(component::components(window.get()), QList<QObject*>{query});
    EXPECT_EQ(component::findComponent(window.get(), u"Edit1"), nullptr);
    delete query;
    EXPECT_EQ(component::componentCount(window.get()), 0);
    window.reset(); // nothing left to delete twice
}

TEST(Component, OwnedOwnersAndCyclesDeleteOnce) {
    auto module = std::make_unique<QObject>();
    QPointer<QObject> table = named(module.get(), "Table1");
    QPointer<QObject> field = named(table, "Table1Name");
    module.reset();
    EXPECT_TRUE(table.isNull());
    EXPECT_TRUE(field.isNull());

    // Two objects owning each other end once each, whichever goes first.
    for (int first = 0; first < 2; ++first) {
        QPointer<QObject> a = new QObject;
        QPointer<QObject> b = new QObject;
        component::insertComponent(a, b);
        component::insertComponent(b, a);
        delete (first == 0 ? a.data() : b.data());
        EXPECT_TRUE(a.isNull());
        EXPECT_TRUE(b.isNull());
    }
}

namespace {

// An owner that lets its components go while it is still whole, because
// they talk to it on their way out.
class Module : public QObject {
public:
    ~Module() override { component::destroyComponents(this); }
    int remaining = 0;
};

class Chatty : public QObject {
public:
    explicit Chatty(Module* m) : module(m) { component::insertComponent(m, this); }
    ~Chatty() override { module->remaining = component::componentCount(module); }
    Module* module;
};

} // namespace

TEST(Component, DestroyComponentsRunsLastFirstWhileOwnerIsWhole) {
    auto* m = new Module;
    auto* a = new Chatty(m);
    auto* b = new Chatty(m);
    QList<QObject*> order;
    QObject::connect(a, &QObject::destroyed, [&] { order.append(a); });
    QObject::connect(b, &QObject::destroyed, [&] { order.append(b); });
    delete m;
    EXPECT_EQ(order, (QList<QObject*>{b, a}));
}

TEST(Component, GlobalRegistry) {
    auto form = std::make_unique<QObject>();
    form->setObjectName("Form1");
    QObject module;
    module.setObjectName("DataModule1");
    component::registerGlobal(form.get());
    component::registerGlobal(&module);
    component::registerGlobal(&module); // listed once
    EXPECT_EQ(component::findGlobalComponent(u"form1"), form.get());
    EXPECT_EQ(component::findGlobalComponent(u"DATAMODULE1"), &module);
    EXPECT_EQ(component::findGlobalComponent(u"Form2"), nullptr);
    form.reset();
    EXPECT_EQ(component::findGlobalComponent(u"Form1"), nullptr);
    component::unregisterGlobal(&module);
    EXPECT_EQ(component::findGlobalComponent(u"DataModule1"), nullptr);
}

TEST(Component, LongAndNonAsciiNamesAreFoundIgnoringCase) {
    // Longer than the names usually are, so the lookup's key buffer grows.
    const QString longName = QStringLiteral("Field_") + QString(100, u'x');
    QObject owner;
    owner.setObjectName(QString::fromUtf8("Écran"));
    component::registerGlobal(&owner);
    QObject* edit = named(&owner, "Société");
    QObject* field = named(&owner, longName.toUtf8().constData());
    EXPECT_EQ(component::findGlobalComponent(QString::fromUtf8("éCRAN")), &owner);
    EXPECT_EQ(component::findComponent(&owner, QString::fromUtf8("SOCIÉTÉ")), edit);
    EXPECT_EQ(component::findComponent(&owner, longName.toUpper()), field);
    EXPECT_EQ(component::findComponent(&owner, longName.left(105)), nullptr);
    component::unregisterGlobal(&owner);
}

namespace {

class Target : public QObject {
    Q_OBJECT
};

class Bound : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString DataField MEMBER dataField)
    Q_PROPERTY(QObject* DataSource MEMBER dataSource)
    Q_PROPERTY(Target* Link MEMBER link)
    Q_PROPERTY(int Count MEMBER count)
    Q_PROPERTY(QString Kind READ kind)

public:
    QString kind() const { return QStringLiteral("bound"); }
    QString dataField;
    QObject* dataSource = nullptr;
    Target* link = nullptr;
    int count = 0;
};

// Publishes names that differ only in case from properties of its Qt bases.
class Published : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly MEMBER readOnlyFlag)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(QString Font MEMBER fontName)

public:
    int Width() const { return width(); }
    void setWidth(int w) { resize(w, height()); }
    bool readOnlyFlag = false;
    QString fontName;
};

} // namespace

TEST(ComponentGui, OwnPropertiesWinOverBasePropertiesInAnyCase) {
    Published w;
    for (const char* name : {"ReadOnly", "readonly", "READONLY", "readOnly"}) {
        w.readOnlyFlag = false;
        ASSERT_TRUE(component::writeProperty(&w, QString::fromUtf8(name), true)) << name;
        EXPECT_TRUE(w.readOnlyFlag) << name;
        EXPECT_FALSE(w.isReadOnly()) << name;   // Qt's own stays
    }
    for (const char* name : {"Width", "width", "WIDTH"}) {
        ASSERT_TRUE(component::writeProperty(&w, QString::fromUtf8(name), 150)) << name;
        EXPECT_EQ(w.width(), 150);
        w.resize(10, w.height());
    }
    EXPECT_TRUE(component::writeProperty(&w, u"font", QStringLiteral("Arial")));
    EXPECT_EQ(w.fontName, "Arial");
    EXPECT_STREQ(component::findProperty(&w, u"font").enclosingMetaObject()->className(),
                 "Published");
    // Names only Qt publishes are still found, in any case.
    EXPECT_TRUE(component::writeProperty(&w, u"PLACEHOLDERTEXT", QStringLiteral("type here")));
    EXPECT_EQ(w.placeholderText(), "type here");
    EXPECT_TRUE(component::findProperty(&w, u"stylesheet").isValid());
}

TEST(ComponentGui, PropertiesByNameIgnoringCase) {
    Bound w;
    Target t;
    QObject notTarget;

    EXPECT_TRUE(component::writeProperty(&w, u"datafield", QStringLiteral("NAME")));
    EXPECT_EQ(w.dataField, "NAME");
    EXPECT_TRUE(component::writeProperty(&w, u"DATASOURCE", QVariant::fromValue(&t)));
    EXPECT_EQ(w.dataSource, &t);
    EXPECT_TRUE(component::writeProperty(&w, u"count", 7));
    EXPECT_EQ(w.count, 7);

    // A typed object property takes only objects of its class; null clears.
    EXPECT_TRUE(component::writeProperty(&w, u"Link", QVariant::fromValue(&t)));
    EXPECT_EQ(w.link, &t);
    EXPECT_FALSE(component::writeProperty(&w, u"Link", QVariant::fromValue(&notTarget)));
    EXPECT_EQ(w.link, &t);
    EXPECT_FALSE(component::writeProperty(&w, u"Link", 5));
    EXPECT_TRUE(component::writeProperty(&w, u"Link", QVariant::fromValue<QObject*>(nullptr)));
    EXPECT_EQ(w.link, nullptr);

    // Unknown and read-only names change nothing and leave no dynamic property.
    EXPECT_FALSE(component::writeProperty(&w, u"Nope", QStringLiteral("x")));
    EXPECT_FALSE(component::writeProperty(&w, u"kind", QStringLiteral("x")));
    EXPECT_TRUE(w.dynamicPropertyNames().isEmpty());

    QVariant v;
    EXPECT_TRUE(component::readProperty(&w, u"KIND", &v));
    EXPECT_EQ(v.toString(), "bound");
    v = 42;
    EXPECT_FALSE(component::readProperty(&w, u"Nope", &v));
    EXPECT_EQ(v.toInt(), 42);
    EXPECT_TRUE(w.dynamicPropertyNames().isEmpty());
}

TEST(ComponentGui, WritingTheNamePropertyKeepsNamesUnique) {
    QWidget owner;
    auto* a = new Bound;
    a->setObjectName("Edit1");
    component::insertComponent(&owner, a);
    auto* b = new Bound;
    component::insertComponent(&owner, b);
    EXPECT_EQ(raised([&] { component::writeProperty(b, u"objectname", QStringLiteral("EDIT1")); }),
              "A component named EDIT1 already exists");
    EXPECT_TRUE(component::writeProperty(b, u"objectName", QStringLiteral("Edit2")));
    EXPECT_EQ(component::findComponent(&owner, u"edit2"), b);
}

#include "component_test.moc"
