#include "platform/component/component.h"

#include "platform/rtl/strutils.h"

#include <QHash>
#include <memory>
#include <unordered_map>

namespace component {

ComponentError::ComponentError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

// Names are compared by their per-character upper case.
QString nameKey(QStringView name) { return rtl::AnsiUpperCase(name); }

struct OwnedList {
    QList<QObject*> list;
    QHash<QString, QObject*> byName;
    // Set when an owned component was renamed around setName (plain
    // setObjectName) onto a name already filed: lookups then scan the list
    // so that the first in order still wins.
    bool hasDuplicates = false;
};

// One entry per object that takes part in the model, in any role.
struct Entry {
    QObject* owner = nullptr; // who owns this object
    QString key;              // under which key it is filed in owner's index
    std::unique_ptr<OwnedList> owned;
    bool global = false;
    bool destroying = false;
    QMetaObject::Connection destroyedConn;
    QMetaObject::Connection nameConn;
};

struct Model {
    std::unordered_map<const QObject*, std::unique_ptr<Entry>> entries;
    QList<QObject*> globals;
};

// Never freed: objects may still be destroyed while static objects go away
// at exit, and their handlers must find the model alive.
Model& model() {
    static Model* m = new Model;
    return *m;
}

Entry* findEntry(const QObject* obj) {
    auto& entries = model().entries;
    auto it = entries.find(obj);
    return it == entries.end() ? nullptr : it->second.get();
}

void onDestroyed(QObject* obj);
void onNameChanged(QObject* obj, const QString& name);

Entry& entryFor(QObject* obj) {
    if (Entry* e = findEntry(obj))
        return *e;
    auto e = std::make_unique<Entry>();
    // One handler per object for all its roles, so that leaving its owner
    // always happens before its own components go, whatever the roles.
    e->destroyedConn = QObject::connect(obj, &QObject::destroyed, [obj] { onDestroyed(obj); });
    e->nameConn = QObject::connect(obj, &QObject::objectNameChanged,
                                   [obj](const QString& name) { onNameChanged(obj, name); });
    Entry& ref = *e;
    model().entries.emplace(obj, std::move(e));
    return ref;
}

void eraseEntry(const QObject* obj) {
    auto& entries = model().entries;
    auto it = entries.find(obj);
    if (it == entries.end())
        return;
    QObject::disconnect(it->second->destroyedConn);
    QObject::disconnect(it->second->nameConn);
    entries.erase(it);
}

// An object that no longer plays any role is forgotten.
void eraseIfIdle(QObject* obj) {
    Entry* e = findEntry(obj);
    if (e && !e->destroying && !e->owner && !e->global && (!e->owned || e->owned->list.isEmpty()))
        eraseEntry(obj);
}

void fileName(OwnedList& owned, QObject* c, const QString& key) {
    if (key.isEmpty())
        return;
    auto it = owned.byName.find(key);
    if (it == owned.byName.end())
        owned.byName.insert(key, c);
    else if (it.value() != c)
        owned.hasDuplicates = true;
}

void unfileName(OwnedList& owned, QObject* c, const QString& key) {
    if (key.isEmpty())
        return;
    auto it = owned.byName.find(key);
    if (it == owned.byName.end() || it.value() != c)
        return;
    owned.byName.erase(it);
    if (!owned.hasDuplicates)
        return;
    for (QObject* other : std::as_const(owned.list)) {
        if (other != c && nameKey(other->objectName()) == key) {
            owned.byName.insert(key, other);
            break;
        }
    }
}

// Takes c out of its owner's list and index; c itself lives on.
void detach(QObject* c) {
    Entry* e = findEntry(c);
    if (!e || !e->owner)
        return;
    Entry* oe = findEntry(e->owner);
    if (oe && oe->owned) {
        OwnedList& owned = *oe->owned;
        qsizetype i = owned.list.lastIndexOf(c);
        if (i >= 0)
            owned.list.removeAt(i);
        unfileName(owned, c, e->key);
        if (owned.list.isEmpty())
            owned.hasDuplicates = false;
    }
    e->owner = nullptr;
    e->key.clear();
}

void destroyOwned(QObject* owner) {
    Entry* e = findEntry(owner);
    // Each deletion can take other owned components along (Qt children);
    // they leave the list through their own handlers, so reread it each time.
    while (e && e->owned && !e->owned->list.isEmpty()) {
        QObject* c = e->owned->list.last();
        detach(c);
        eraseIfIdle(c);
        delete c;
        e = findEntry(owner);
    }
}

void onDestroyed(QObject* obj) {
    Entry* e = findEntry(obj);
    if (!e || e->destroying)
        return;
    e->destroying = true;
    detach(obj);
    if (e->global) {
        model().globals.removeAll(obj);
        e->global = false;
    }
    destroyOwned(obj);
    eraseEntry(obj);
}

void onNameChanged(QObject* obj, const QString& name) {
    Entry* e = findEntry(obj);
    if (!e || !e->owner)
        return;
    Entry* oe = findEntry(e->owner);
    if (!oe || !oe->owned)
        return;
    unfileName(*oe->owned, obj, e->key);
    e->key = nameKey(name);
    fileName(*oe->owned, obj, e->key);
}

QString invalidNameMessage(const QString& name) {
    return QStringLiteral("'%1' is not a valid component name").arg(name);
}

QString duplicateNameMessage(const QString& name) {
    return QStringLiteral("A component named %1 already exists").arg(name);
}

} // namespace

bool isValidName(QStringView name) {
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t ch = name[i].unicode();
        if (name[i].isHighSurrogate() && i + 1 < n && name[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        const bool ok = ch == U'_' || QChar::isLetter(ch) || (i > 0 && QChar::isDigit(ch));
        if (!ok)
            return false;
    }
    return true;
}

void insertComponent(QObject* owner, QObject* c) {
    if (!c)
        return;
    Entry* ce = findEntry(c);
    if (ce && ce->destroying)
        return;
    if (!owner) {
        if (ce && ce->owner)
            removeComponent(ce->owner, c);
        return;
    }
    if (ce && ce->owner == owner)
        return;
    const QString name = c->objectName();
    if (!isValidName(name))
        throw ComponentError(invalidNameMessage(name));
    if (!name.isEmpty() && findComponent(owner, name))
        throw ComponentError(duplicateNameMessage(name));

    detach(c);
    Entry& oe = entryFor(owner);
    if (!oe.owned)
        oe.owned = std::make_unique<OwnedList>();
    Entry& e = entryFor(c);
    e.owner = owner;
    e.key = nameKey(name);
    // entryFor may have added entries since oe was found; the entries
    // themselves live on the heap, so oe stays valid.
    oe.owned->list.append(c);
    fileName(*oe.owned, c, e.key);
}

void removeComponent(QObject* owner, QObject* c) {
    Entry* e = c ? findEntry(c) : nullptr;
    if (!e || !owner || e->owner != owner)
        return;
    detach(c);
    eraseIfIdle(c);
    eraseIfIdle(owner);
}

QObject* ownerOf(const QObject* c) {
    const Entry* e = findEntry(c);
    return e ? e->owner : nullptr;
}

int componentCount(const QObject* owner) {
    const Entry* e = findEntry(owner);
    return e && e->owned ? int(e->owned->list.size()) : 0;
}

QObject* componentAt(const QObject* owner, int index) {
    const Entry* e = findEntry(owner);
    if (!e || !e->owned || index < 0 || index >= e->owned->list.size())
        return nullptr;
    return e->owned->list.at(index);
}

QList<QObject*> components(const QObject* owner) {
    const Entry* e = findEntry(owner);
    return e && e->owned ? e->owned->list : QList<QObject*>();
}

QObject* findComponent(const QObject* owner, QStringView name) {
    if (!owner || name.isEmpty())
        return nullptr;
    const Entry* e = findEntry(owner);
    if (!e || !e->owned)
        return nullptr;
    if (!e->owned->hasDuplicates)
        return e->owned->byName.value(rtl::UpperCased(name).rawString());
    for (QObject* c : std::as_const(e->owned->list)) {
        if (rtl::SameUpper(c->objectName(), name))
            return c;
    }
    return nullptr;
}

void setName(QObject* c, const QString& name) {
    if (!c || c->objectName() == name)
        return;
    if (!isValidName(name))
        throw ComponentError(invalidNameMessage(name));
    if (QObject* owner = ownerOf(c)) {
        QObject* found = findComponent(owner, name);
        if (found && found != c)
            throw ComponentError(duplicateNameMessage(name));
    }
    c->setObjectName(name); // the index follows through objectNameChanged
}

void destroyComponents(QObject* owner) {
    if (owner)
        destroyOwned(owner);
}

void registerGlobal(QObject* topLevel) {
    if (!topLevel)
        return;
    Entry& e = entryFor(topLevel);
    if (e.global || e.destroying)
        return;
    e.global = true;
    model().globals.append(topLevel);
}

void unregisterGlobal(QObject* topLevel) {
    Entry* e = findEntry(topLevel);
    if (!e || !e->global)
        return;
    e->global = false;
    model().globals.removeAll(topLevel);
    eraseIfIdle(topLevel);
}

QObject* findGlobalComponent(QStringView name) {
    if (name.isEmpty())
        return nullptr;
    for (QObject* g : std::as_const(model().globals)) {
        if (rtl::SameUpper(g->objectName(), name))
            return g;
    }
    return nullptr;
}

QMetaProperty findProperty(const QObject* obj, QStringView name) {
    if (!obj || name.isEmpty())
        return {};
    // From the most-derived class down, so that a class's own published
    // property wins over a base's whose name differs only in case ("ReadOnly"
    // over QLineEdit's "readOnly", "Width" over QWidget's read-only "width").
    // Within one class an exact match is preferred.
    for (const QMetaObject* mo = obj->metaObject(); mo; mo = mo->superClass()) {
        int found = -1;
        for (int i = mo->propertyCount() - 1; i >= mo->propertyOffset(); --i) {
            const QString n = QString::fromUtf8(mo->property(i).name());
            if (n == name)
                return mo->property(i);
            if (found < 0 && rtl::SameUpper(n, name))
                found = i;
        }
        if (found >= 0)
            return mo->property(found);
    }
    return {};
}

bool readProperty(const QObject* obj, QStringView name, QVariant* out) {
    const QMetaProperty p = findProperty(obj, name);
    if (!p.isValid() || !p.isReadable())
        return false;
    if (out)
        *out = p.read(obj);
    return true;
}

bool writeProperty(QObject* obj, QStringView name, const QVariant& value) {
    const QMetaProperty p = findProperty(obj, name);
    if (!p.isValid() || !p.isWritable())
        return false;
    if (p.enclosingMetaObject() == &QObject::staticMetaObject &&
        qstrcmp(p.name(), "objectName") == 0) {
        if (!value.canConvert<QString>())
            return false;
        setName(obj, value.toString());
        return true;
    }
    const QMetaType type = p.metaType();
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject* target = nullptr;
        if (value.isValid() && !value.isNull()) {
            if (!(value.metaType().flags() & QMetaType::PointerToQObject))
                return false;
            target = value.value<QObject*>();
        }
        void* ptr = nullptr;
        if (target) {
            const QMetaObject* want = type.metaObject();
            ptr = want ? want->cast(target) : nullptr;
            if (!ptr)
                return false;
        }
        return p.write(obj, QVariant(type, &ptr));
    }
    return p.write(obj, value);
}

} // namespace component
