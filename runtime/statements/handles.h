#pragma once
// Object references that method calls hand to decks: numbers a deck keeps in
// a variable and passes back, never addresses. A number from deck text can
// only name an object the run handed out and that is still alive.
//
// Numbers start at 1, are never given to another object, stay below 2^31
// and are stored as 64-bit integers; an object handed out again keeps its
// number. A field definition is held as its dataset and position.
#include "platform/variant/variant.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <vector>

namespace db {
class DataSet;
struct FieldDef;
}

class THandleTable {
public:
    // The handle of an object (a field, a parameter); 0 for none.
    var::Variant add(QObject* object);
    // The handle of the field definition at position in the dataset's
    // definitions.
    var::Variant addFieldDef(db::DataSet* dataSet, int position);

    // The object a value names: an integer equal to the number of a live
    // object's handle. Null for anything else: another kind of value, a
    // forged number, a freed object, a field definition.
    QObject* object(const var::Variant& value) const;
    // The field definition a value names; null as for object() (also once
    // the definition is gone from its dataset).
    db::FieldDef* fieldDef(const var::Variant& value) const;

    int count() const { return int(entries_.size()); }

private:
    struct Entry {
        QPointer<QObject> object;  // the object, or the dataset of a definition
        int position = -1;         // a field definition's position; -1 for an object
    };
    const Entry* entry(const var::Variant& value) const;
    var::Variant make(QObject* object, int position);

    std::vector<Entry> entries_;  // handle n is entries_[n - 1]
    QHash<QPair<const QObject*, int>, qint64> given_;
};
