#include "runtime/statements/properties.h"

#include "controls/fontobject.h"
#include "platform/component/component.h"
#include "runtime/statements/handles.h"

#include <QLabel>
#include <QMetaProperty>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include <array>

namespace properties {

namespace {

// ---- the adapter ------------------------------------------------------------

enum Adapter { aName, aLeft, aTop, aWidth, aHeight, aVisible, aEnabled, aHint, aFont, aCaption, aCount };

struct AdapterName {
    const char16_t* name;
    Kind kind;
};
constexpr std::array<AdapterName, aCount> kAdapterNames{{
    {u"Name", Kind::Text},
    {u"Left", Kind::Integer},
    {u"Top", Kind::Integer},
    {u"Width", Kind::Integer},
    {u"Height", Kind::Integer},
    {u"Visible", Kind::Boolean},
    {u"Enabled", Kind::Boolean},
    {u"Hint", Kind::Text},
    {u"Font", Kind::Object},
    {u"Caption", Kind::Text},
}};

// What the adapter keeps for a widget: its Hint and its Font object, made on
// first use. A child of the widget, so it goes with it.
class AdapterState : public QObject {
public:
    explicit AdapterState(QWidget* widget) : QObject(widget) {}
    QString hint;
    QPointer<controls::FontObject> font;
};

AdapterState* stateOf(QWidget* w, bool make) {
    for (QObject* child : w->children())
        if (auto* s = dynamic_cast<AdapterState*>(child))
            return s;
    return make ? new AdapterState(w) : nullptr;
}

// The page control whose sheet w is.
QTabWidget* sheetOwner(const QWidget* w) {
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(const_cast<QWidget*>(w)) >= 0 ? tabs : nullptr;
}

bool hasCaption(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || w->inherits("TMyForm") || w->inherits("TMDIFrame") || sheetOwner(w);
}

QVariant adapterRead(QWidget* w, int name) {
    switch (name) {
    case aName: return w->objectName();
    case aLeft: return w->x();
    case aTop: return w->y();
    case aWidth: return w->width();
    case aHeight: return w->height();
    case aVisible: return w->isVisibleTo(w->window());
    case aEnabled: return !w->testAttribute(Qt::WA_ForceDisabled);
    case aHint: {
        const AdapterState* s = stateOf(w, false);
        return s ? s->hint : QString();
    }
    case aFont: {
        AdapterState* s = stateOf(w, true);
        if (!s->font)
            s->font = new controls::FontObject(w);
        return QVariant::fromValue<QObject*>(s->font.data());
    }
    case aCaption:
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        if (QTabWidget* tabs = sheetOwner(w))
            return tabs->tabText(tabs->indexOf(w));
        return w->windowTitle();
    }
    return {};
}

void adapterWrite(QWidget* w, int name, const QVariant& v) {
    switch (name) {
    case aName: component::setName(w, v.toString()); break;
    case aLeft: w->move(v.toInt(), w->y()); break;
    case aTop: w->move(w->x(), v.toInt()); break;
    case aWidth: w->resize(v.toInt(), w->height()); break;
    case aHeight: w->resize(w->width(), v.toInt()); break;
    case aVisible: w->setVisible(v.toBool()); break;
    case aEnabled: w->setEnabled(v.toBool()); break;
    case aHint: stateOf(w, true)->hint = v.toString(); break;
    case aCaption:
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(v.toString());
        else if (QTabWidget* tabs = sheetOwner(w))
            tabs->setTabText(tabs->indexOf(w), v.toString());
        else
            w->setWindowTitle(v.toString());
        break;
    default: break;  // Font is read-only
    }
}

// ---- declared properties ------------------------------------------------------

// Qt's own classes; ours never begin with "Q".
bool isQtClass(const QMetaObject* mo) { return mo->className()[0] == 'Q'; }

// The first property index our own classes declare: the properties below it
// are Qt's.
int firstOwnProperty(const QMetaObject* mo) {
    const QMetaObject* qt = mo;
    while (qt && !isQtClass(qt))
        qt = qt->superClass();
    return qt ? qt->propertyCount() : 0;
}

Kind kindOf(const QMetaProperty& p) {
    if (p.isFlagType())
        return Kind::Skipped;  // a set
    if (p.isEnumType())
        return Kind::Integer;
    const QMetaType t = p.metaType();
    if (t.flags() & QMetaType::PointerToQObject)
        return Kind::Object;
    switch (t.id()) {
    case QMetaType::Bool: return Kind::Boolean;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Char:
        return Kind::Integer;
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong:
        return Kind::Int64;
    case QMetaType::Double: case QMetaType::Float: return Kind::Float;
    case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QChar: return Kind::Text;
    case QMetaType::QVariant: return Kind::Variant;
    default: return Kind::Skipped;
    }
}

template <class Match>
std::optional<Published> findBy(QObject* object, Match&& match) {
    const QMetaObject* mo = object->metaObject();
    const int first = firstOwnProperty(mo);
    for (int i = first; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isScriptable() || !match(QString::fromLatin1(p.name())))
            continue;
        Published out;
        out.object = object;
        out.index = i;
        out.kind = kindOf(p);
        out.writable = p.isWritable();
        if (out.kind == Kind::Object)
            out.objectClass = p.metaType().metaObject();
        return out;
    }
    // Only widgets that declare nothing of their own take the adapter.
    auto* w = qobject_cast<QWidget*>(object);
    if (!w || first < mo->propertyCount())
        return std::nullopt;
    for (int a = 0; a < aCount; ++a) {
        if ((a == aCaption && !hasCaption(w)) || !match(QString::fromUtf16(kAdapterNames[size_t(a)].name)))
            continue;
        Published out;
        out.object = object;
        out.adapter = a;
        out.kind = kAdapterNames[size_t(a)].kind;
        out.writable = a != aFont;
        if (out.kind == Kind::Object)
            out.objectClass = &controls::FontObject::staticMetaObject;
        return out;
    }
    return std::nullopt;
}

QVariant readRaw(const Published& p) {
    if (p.index >= 0)
        return p.object->metaObject()->property(p.index).read(p.object);
    return adapterRead(static_cast<QWidget*>(p.object), p.adapter);
}

void writeRaw(const Published& p, const QVariant& v) {
    if (p.index >= 0)
        p.object->metaObject()->property(p.index).write(p.object, v);
    else
        adapterWrite(static_cast<QWidget*>(p.object), p.adapter, v);
}

var::Variant fromQVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::Nullptr: return var::Variant::null();
    case QMetaType::Bool: return var::Variant(v.toBool());
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Char:
        return var::Variant(v.toInt());
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long:
    case QMetaType::ULong:
        return var::Variant(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return var::Variant(v.toDouble());
    default: return var::Variant(v.toString());
    }
}

QVariant toQVariant(const var::Variant& v) {
    if (v.isEmpty())
        return {};
    if (v.isNull())
        return QVariant::fromValue(nullptr);
    switch (v.type()) {
    case var::varBoolean: return v.rawInt() != 0;
    case var::varInt64: case var::varUInt64: case var::varLongWord: return QVariant(qlonglong(v.rawInt()));
    case var::varDouble: case var::varSingle: case var::varCurrency: case var::varDate:
        return v.toDouble();
    default:
        if (v.isInteger())
            return v.toInt();
        return v.toString();
    }
}

// The value by the property's kind; nullopt when it assigns nothing
// (skipped kinds, objects no handle names).
std::optional<QVariant> converted(const Published& p, const var::Variant& value, const THandleTable& handles) {
    switch (p.kind) {
    case Kind::Integer: {
        const int i = value.toInt();
        if (p.index >= 0 && p.object->metaObject()->property(p.index).metaType().id() == QMetaType::UInt)
            return QVariant(uint(i));
        return i;
    }
    case Kind::Boolean: return value.toInt() != 0;
    case Kind::Int64: return QVariant(qlonglong(value.toInt64()));
    case Kind::Float: return value.toDouble();
    case Kind::Text: {
        const QString text = value.toString();
        if (p.index >= 0) {
            const int id = p.object->metaObject()->property(p.index).metaType().id();
            if (id == QMetaType::QByteArray)
                return text.toUtf8();
            if (id == QMetaType::QChar)
                return text.isEmpty() ? QChar() : text[0];
        }
        return text;
    }
    case Kind::Variant: return toQVariant(value);
    case Kind::Object: {
        QObject* target = handles.object(value);
        if (!target || !p.objectClass || !target->metaObject()->inherits(p.objectClass) || p.index < 0)
            return std::nullopt;
        // A pointer of the property's own type: QObject is the first base of
        // every class that can be held.
        return QVariant(p.object->metaObject()->property(p.index).metaType(), &target);
    }
    case Kind::Skipped: break;
    }
    return std::nullopt;
}

// The special cases of both statements: true when prop named one.
bool isPageIndex(QObject* c, const QString& prop) {
    return c->inherits("TPageControl") && qobject_cast<QTabWidget*>(c) && prop.compare(u"activepageindex", Qt::CaseInsensitive) == 0;
}
bool isMenuLevel(QObject* c, const QString& prop) {
    return c->inherits("TMenuItem") && prop.compare(u"level", Qt::CaseInsensitive) == 0;
}

QString published(const QString& prop) {
    return prop.compare(u"VALUE", Qt::CaseInsensitive) == 0 ? QStringLiteral("Hint") : prop;
}

} // namespace

QObject* findComponent(const QString& name, QObject* window, QObject* dataModule) {
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        return dataModule ? component::findComponent(dataModule, QStringView(name).sliced(dot + 1)) : nullptr;
    if (window)
        if (QObject* c = component::findComponent(window, name))
            return c;
    return dataModule ? component::findComponent(dataModule, name) : nullptr;
}

std::optional<Published> find(QObject* object, QStringView name) {
    if (!object)
        return std::nullopt;
    if (auto exact = findBy(object, [&](const QString& n) { return n == name; }))
        return exact;
    return findBy(object, [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

var::Variant read(QObject* component, const QString& text) {
    const QString prop = published(text);
    if (isPageIndex(component, prop))
        return var::Variant(qobject_cast<QTabWidget*>(component)->currentIndex());
    if (isMenuLevel(component, prop))
        return var::Variant(component->property("ImageIndex").toInt());
    var::Variant result = var::Variant::fromByte(0);
    QObject* current = component;
    for (QStringView piece : QStringView(prop).split(u'.')) {
        if (!current)
            break;
        const std::optional<Published> p = find(current, piece);
        if (!p)
            continue;
        const QVariant v = readRaw(*p);
        switch (p->kind) {
        case Kind::Integer: result = var::Variant(v.toInt()); break;
        case Kind::Boolean: result = var::Variant(v.toBool() ? 1 : 0); break;
        case Kind::Int64: result = var::Variant(qint64(v.toLongLong())); break;
        case Kind::Float: result = var::Variant(v.toDouble()); break;
        case Kind::Text: result = var::Variant(v.toString()); break;
        case Kind::Variant: result = fromQVariant(v); break;
        case Kind::Object: current = v.value<QObject*>(); break;
        case Kind::Skipped: break;
        }
    }
    return result;
}

void write(QObject* component, const QString& text, const var::Variant& value, const THandleTable& handles) {
    const QString prop = published(text);
    if (isPageIndex(component, prop)) {
        qobject_cast<QTabWidget*>(component)->setCurrentIndex(value.toInt());
        return;
    }
    if (isMenuLevel(component, prop)) {
        component->setProperty("ImageIndex", value.toInt());
        return;
    }
    for (QStringView piece : QStringView(prop).split(u'.')) {
        const std::optional<Published> p = find(component, piece);
        if (!p || !p->writable)
            continue;
        if (const std::optional<QVariant> v = converted(*p, value, handles))
            writeRaw(*p, *v);
    }
}

} // namespace properties
