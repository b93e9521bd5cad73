#pragma once
// Shared vocabulary of the dataset layer: field types with the platform's
// ordinals (decks pass them as numbers), states, options and the two
// exceptions every caller of the layer handles.
#include <QObject>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace db {
Q_NAMESPACE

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

enum class FieldKind { Data, Calculated, Lookup };

// The platform's TAlignment, as fields publish it (the edits and grid columns read it).
enum Alignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(Alignment)
enum LocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
enum class DataAction { Fail, Abort, Retry };
enum class LockMode { None, Optimistic, Pessimistic };

// EDatabaseError: the message is the platform's text.
struct DatabaseError : std::runtime_error {
    explicit DatabaseError(const QString& text) : std::runtime_error(text.toStdString()), message(text) {}
    QString message;
};

// EAbort: stops an operation without any message.
struct AbortSignal {};

// A position in one dataset: the dataset's run-unique id and a stable row id.
// Row ids grow with insertion, so they order rows of one dataset by creation,
// not by position; compareBookmarks orders by position.
struct Bookmark {
    quint64 dataSet = 0;
    quint64 row = 0;
    bool isNull() const { return dataSet == 0; }
    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// The layer's own texts, as the platform writes them.
namespace msg {
inline const char* const FieldNotFound = "Field '%1' not found";
inline const char* const NotEditing = "Dataset not in edit or insert mode";
inline const char* const DataSetReadOnly = "Cannot modify a read-only dataset";
inline const char* const DataSetEmpty = "Cannot perform this operation on an empty dataset";
inline const char* const DataSetClosed = "Cannot perform this operation on a closed dataset";
inline const char* const DataSetOpen = "Cannot perform this operation on an open dataset";
inline const char* const FieldReadOnly = "Field '%1' cannot be modified";
inline const char* const FieldRequired = "Field '%1' must have a value";
inline const char* const RecordChanged = "Record not found or changed by another user";
inline const char* const RecordNotFound = "Record not found";
inline const char* const InvalidIntegerValue = "'%1' is not a valid integer value for field '%2'";
inline const char* const InvalidFloatValue = "'%1' is not a valid floating point value for field '%2'";
inline const char* const InvalidBoolValue = "'%1' is not a valid boolean value for field '%2'";
inline const char* const InvalidDate = "'%1' is not a valid date";
inline const char* const InvalidTime = "'%1' is not a valid time";
inline const char* const InvalidDateTime = "'%1' is not a valid date and time";
inline const char* const FieldRangeError = "%1 is not a valid value for field '%2'. The allowed range is %3 to %4";
inline const char* const DuplicateFieldName = "Duplicate field name '%1'";
inline const char* const CircularDataLink = "Circular datalinks are not allowed";
inline const char* const FieldIndexError = "Field index out of range";
inline const char* const ListIndexError = "List index out of bounds (%1)";
inline const char* const NoTableName = "Missing TableName property";
inline const char* const NoSql = "No SQL statement available";
inline const char* const FilterSyntax = "Filter expression incorrectly terminated";
inline const char* const DatabaseFileMissing = "Database file not found: %1";
inline const char* const InvalidTableName = "'%1' is not a valid table name";
inline const char* const InvalidFieldList = "'%1' is not a valid list of field names";
inline const char* const NoDatabaseFile = "No database file given: DATABASE is empty";
inline const char* const QueryReadOnly = "Cannot modify a read-only dataset";
} // namespace msg

[[noreturn]] inline void raise(const QString& text) { throw DatabaseError(text); }

} // namespace db
