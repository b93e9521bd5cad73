#include "runtime/statements/handles.h"

#include "platform/db/dataset.h"
#include "runtime/document/errors.h"

#include <climits>

var::Variant THandleTable::add(QObject* object) {
    if (!object)
        return var::Variant(qint64(0));
    return make(object, -1);
}

var::Variant THandleTable::addFieldDef(db::DataSet* dataSet, int position) {
    if (!dataSet || position < 0)
        return var::Variant(qint64(0));
    return make(dataSet, position);
}

var::Variant THandleTable::make(QObject* object, int position) {
    // The same object keeps its number while it lives; an address that a
    // freed object leaves behind gets a new number.
    const QPair<const QObject*, int> key(object, position);
    if (const auto it = given_.constFind(key); it != given_.cend()) {
        const Entry& e = entries_[size_t(*it - 1)];
        if (e.object == object)
            return var::Variant(*it);
    }
    if (entries_.size() >= size_t(INT_MAX - 1))
        throw ERuntimeError(QStringLiteral("Too many object references"));
    entries_.push_back({object, position});
    const qint64 handle = qint64(entries_.size());
    given_.insert(key, handle);
    return var::Variant(handle);
}

const THandleTable::Entry* THandleTable::entry(const var::Variant& value) const {
    if (!value.isInteger())
        return nullptr;
    const qint64 n = value.rawInt();
    if (n < 1 || n > qint64(entries_.size()))
        return nullptr;
    const Entry& e = entries_[size_t(n - 1)];
    return e.object ? &e : nullptr;
}

QObject* THandleTable::object(const var::Variant& value) const {
    const Entry* e = entry(value);
    return e && e->position < 0 ? e->object.data() : nullptr;
}

db::FieldDef* THandleTable::fieldDef(const var::Variant& value) const {
    const Entry* e = entry(value);
    if (!e || e->position < 0)
        return nullptr;
    auto* ds = qobject_cast<db::DataSet*>(e->object.data());
    if (!ds || e->position >= ds->fieldDefs().count())
        return nullptr;
    return &ds->fieldDefs().at(e->position);
}
