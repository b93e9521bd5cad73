#pragma once
// The dataset and field abstractions that the calculation engine reads. They
// are components (QObject; objectName is the component Name), so component
// paths can find them. The dataset layer implements them over real databases.
#include "platform/variant/variant.h"

#include <QObject>
#include <QString>
#include <QStringView>

namespace db {

// The platform's TFieldType, with its ordinals: method calls pass them as numbers.
enum class FieldType : int {
    Unknown = 0, String, Smallint, Integer, Word,                       // 0..4
    Boolean, Float, Currency, BCD, Date, Time, DateTime,                 // 5..11
    Bytes, VarBytes, AutoInc, Blob, Memo, Graphic, FmtMemo,              // 12..18
    ParadoxOle, DBaseOle, TypedBinary, Cursor, FixedChar, WideString,    // 19..24
    Largeint, ADT, Array, Reference, DataSet, OraBlob, OraClob,          // 25..31
    Variant, Interface, IDispatch, Guid, TimeStamp, FMTBcd,              // 32..37
    FixedWideChar, WideMemo, OraTimeStamp, OraInterval,                  // 38..41
    LongWord, Shortint, Byte, Extended, Connection, Params, Stream,      // 42..48
    TimeStampOffset, Object, Single,                                     // 49..51
};

// The platform's TDataSetState, with its ordinals.
enum class DataSetState : int {
    Inactive = 0, Browse, Edit, Insert, SetKey, CalcFields, Filter,
    NewValue, OldValue, CurValue, BlockRead, InternalCalc, Opening,
};

class DataSet;

class Field : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString fieldName() const = 0;
    virtual QString displayLabel() const = 0;
    virtual FieldType dataType() const = 0;
    virtual bool isNull() const = 0;
    // The value of the current record in the kind its type gives (AsVariant);
    // Null for a null field.
    virtual var::Variant value() const = 0;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The component name.
    QString name() const { return objectName(); }

    virtual DataSetState state() const = 0;
    virtual int recordCount() const = 0;
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    virtual int fieldCount() const = 0;
    // The field at position index (0-based), nullptr outside 0..fieldCount()-1.
    virtual Field* field(int index) const = 0;
    // The field named name, ignoring case; nullptr when there is none.
    virtual Field* findField(QStringView name) const = 0;
};

} // namespace db
