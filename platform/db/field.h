#pragma once
// A field of a dataset: one column of its rows (data), or a value worked out
// per row (calculated, lookup). Values are read from the dataset's active
// buffer: the row being calculated or painted when a row context is set, the
// edit buffer while editing, else the cursor row.
#include "platform/db/dbtypes.h"
#include "platform/variant/variant.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace db {

class DataSet;

class Field : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ fieldName WRITE setFieldName)
    Q_PROPERTY(QString DisplayLabel READ displayLabel WRITE setDisplayLabel)
    Q_PROPERTY(QString DisplayFormat MEMBER displayFormat)
    Q_PROPERTY(QString EditMask READ editMask WRITE setEditMask)
    Q_PROPERTY(int DisplayWidth READ displayWidth WRITE setDisplayWidth)
    Q_PROPERTY(int Size MEMBER size)
    Q_PROPERTY(bool ReadOnly MEMBER readOnly)
    Q_PROPERTY(bool Required MEMBER required)
    Q_PROPERTY(bool Visible MEMBER visible)
    Q_PROPERTY(QString KeyFields MEMBER keyFields)
    Q_PROPERTY(QString LookupKeyFields MEMBER lookupKeyFields)
    Q_PROPERTY(QString LookupResultField MEMBER lookupResultField)
    Q_PROPERTY(int Index READ index)
    Q_PROPERTY(bool Calculated READ calculated SCRIPTABLE false)
    Q_PROPERTY(bool Lookup READ lookup SCRIPTABLE false)
    Q_PROPERTY(bool IsNull READ isNull SCRIPTABLE false)
    Q_PROPERTY(QString AsString READ asString WRITE setAsString SCRIPTABLE false)
    Q_PROPERTY(QString DisplayText READ displayText SCRIPTABLE false)
    Q_PROPERTY(QString DisplayName READ displayName SCRIPTABLE false)
    Q_PROPERTY(db::Alignment Alignment READ alignment WRITE setAlignment)

public:
    explicit Field(FieldType type = FieldType::String, QObject* owner = nullptr);
    explicit Field(QObject* owner) : Field(FieldType::Unknown, owner) {}
    ~Field() override;

    // By reference: datasets look their fields up by name on every read of a value.
    virtual const QString& fieldName() const { return fieldName_; }
    void setFieldName(const QString& name) { fieldName_ = name; }
    virtual QString displayLabel() const { return displayLabel_; }
    void setDisplayLabel(const QString& label) { displayLabel_ = label; }

    // Published settings.
    QString displayFormat;
    FieldKind kind = FieldKind::Data;
    int size = 0;
    bool readOnly = false, required = false, visible = true;
    bool autoInc = false;   // an auto-increment integer column
    QPointer<DataSet> lookupDataSet;
    QString lookupKeyFields, lookupResultField, keyFields;
    std::function<void(Field&)> onValidate, onChange;

    virtual FieldType dataType() const { return type_; }
    DataSet* dataSet() const;
    // Adds the field to the dataset's field list (removing it from the old one).
    void setDataSet(DataSet* ds);
    int index() const;
    QString displayName() const {
        const QString l = displayLabel();
        return l.isEmpty() ? fieldName() : l;
    }
    bool calculated() const { return kind == FieldKind::Calculated; }
    bool lookup() const { return kind == FieldKind::Lookup; }
    bool canModify() const;
    int displayWidth() const;
    void setDisplayWidth(int w) { displayWidth_ = w; }
    QString editMask() const { return editMask_; }
    void setEditMask(const QString& mask);
    // Right for numeric fields, left for the others, until set.
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a);

    // The platform's field classes, by type.
    bool isBlob() const;        // TBlobField and its descendants (memo, graphic)
    bool isNumeric() const;     // TNumericField
    bool isStringField() const; // TStringField (wide strings descend from it)
    bool isDateTimeField() const; // TDateTimeField (date, time, date-time)
    QString className() const;  // "TIntegerField", ...

    // The value in the kind the field's type gives (the platform's AsVariant):
    // strings as 8-bit or wide strings, 16/32-bit integers as Integer, large
    // integers as Int64, floats and currency fields as Double, BCD as
    // Currency, FMTBcd as its decimal kind, dates and times as Date, time
    // stamps as the timestamp kind, blobs as 8-bit strings; Null when null.
    virtual var::Variant value() const;
    void setValue(const var::Variant& v);
    virtual bool isNull() const;
    void clear() { setData(QVariant()); }

    // The value in the layer's storage form for the type: QString for texts,
    // int for 16/32-bit integers, qlonglong for large integers, double for
    // floats and for dates and times (days since 1899-12-30), qlonglong
    // ten-thousandths for currency, QString decimal text for BCD, bool,
    // QByteArray for blobs; an invalid QVariant is Null.
    QVariant data() const;
    void setData(const QVariant& v);

    QString asString() const;
    void setAsString(const QString& text);
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    double asDateTime() const;   // TDateTime
    void setAsDateTime(double dt);
    void setAsInteger(qint64 v);
    void setAsFloat(double v);
    void setAsBoolean(bool v);
    QString displayText() const;
    QString editText() const;
    QByteArray blob() const;
    void setBlob(const QByteArray& bytes);
    // The whole file as the field's value, and back; a memo's file is text
    // in the system code page, other blobs' bytes are taken as they are.
    // Raises "Cannot open file "PATH". REASON" or "Cannot create file
    // "PATH". REASON"; a failed save leaves the old file as it was.
    bool loadFromFile(const QString& path);
    bool saveToFile(const QString& path) const;
    bool isValidChar(QChar c) const;

    // Converts a value in any QVariant form to this field's storage form;
    // raises the platform's conversion texts.
    QVariant convert(const QVariant& v) const;
    // A date, time or date-time field's reading of a text (days since
    // 1899-12-30); raises the field kind's "is not a valid" text.
    double dateTimeFromText(const QString& text) const;

private:
    friend class DataSet;
    FieldType type_;
    QString fieldName_, displayLabel_;
    QPointer<DataSet> dataSet_;
    int col_ = -1;     // data column in the row, or calculated slot
    int displayWidth_ = 0;
    QString editMask_;
    Alignment alignment_ = taLeftJustify;
};

// Storage helpers shared with the backends.
namespace storage {
// Kind of value a field type keeps.
bool isTextType(FieldType t);
bool isIntegerType(FieldType t);   // 8..32-bit integers
bool isFloatType(FieldType t);
bool isDateTimeType(FieldType t);
bool isBlobType(FieldType t);
// TDateTime <-> Qt.
double toDateTime(const QDateTime& dt);
double toDateTime(const QDate& d);
double toDateTime(const QTime& t);
QDateTime fromDateTime(double dt);
// A date-time in a QVariant, kept apart from a plain number.
struct DateTimeValue {
    double value = 0;
};
// Storage form <-> the tagged value.
var::Variant toVariant(FieldType t, const QVariant& v);
QVariant fromVariant(const var::Variant& v);
} // namespace storage

} // namespace db

Q_DECLARE_METATYPE(db::storage::DateTimeValue)
