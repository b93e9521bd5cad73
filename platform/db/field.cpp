#include "platform/db/field.h"

#include "platform/codepage/codepage.h"
#include "platform/db/dataset.h"
#include "platform/db/fieldtext.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/formatting.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/sysutils.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <limits>

namespace db {

namespace storage {

bool isTextType(FieldType t) {
    switch (t) {
    case FieldType::String: case FieldType::WideString: case FieldType::FixedChar:
    case FieldType::FixedWideChar: case FieldType::Memo: case FieldType::WideMemo:
    case FieldType::FmtMemo: case FieldType::Guid: case FieldType::OraClob:
        return true;
    default: return false;
    }
}

bool isIntegerType(FieldType t) {
    return t == FieldType::Smallint || t == FieldType::Integer || t == FieldType::Word ||
           t == FieldType::AutoInc;
}

bool isFloatType(FieldType t) { return t == FieldType::Float; }

bool isDateTimeType(FieldType t) {
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime ||
           t == FieldType::TimeStamp;
}

bool isBlobType(FieldType t) {
    switch (t) {
    case FieldType::Blob: case FieldType::Memo: case FieldType::Graphic: case FieldType::FmtMemo:
    case FieldType::ParadoxOle: case FieldType::DBaseOle: case FieldType::TypedBinary:
    case FieldType::OraBlob: case FieldType::OraClob: case FieldType::WideMemo:
        return true;
    default: return false;
    }
}

namespace {
constexpr qint64 kBaseJulian = 2415019;   // QDate(1899, 12, 30).toJulianDay()
constexpr double kMsPerDay = 86400000.0;
} // namespace

double toDateTime(const QDate& d) { return double(d.toJulianDay() - kBaseJulian); }
double toDateTime(const QTime& t) { return t.msecsSinceStartOfDay() / kMsPerDay; }
double toDateTime(const QDateTime& dt) { return rtl::DateTimeFromQDateTime(dt); }

var::Variant toVariant(FieldType t, const QVariant& v) {
    if (!v.isValid()) return var::Variant::null();
    switch (t) {
    case FieldType::WideString: case FieldType::FixedWideChar: case FieldType::WideMemo:
        return var::Variant::fromString(v.toString(), var::varOleStr);
    case FieldType::String: case FieldType::FixedChar: case FieldType::Memo:
    case FieldType::FmtMemo: case FieldType::Guid: case FieldType::OraClob:
        return var::Variant::fromString(v.toString(), var::varString);
    case FieldType::Smallint: case FieldType::Integer: case FieldType::Word:
    case FieldType::AutoInc: case FieldType::Shortint: case FieldType::Byte:
        return var::Variant(v.toInt());
    case FieldType::Largeint: case FieldType::LongWord: return var::Variant(qint64(v.toLongLong()));
    case FieldType::Boolean: return var::Variant(v.toBool());
    case FieldType::Float: case FieldType::Extended: case FieldType::Single:
        return var::Variant(v.toDouble());
    case FieldType::Currency: return var::Variant(v.toLongLong() / 10000.0);
    case FieldType::BCD: {
        qint64 ticks = 0;
        if (rtl::TryStrToCurr(v.toString(), ticks, rtl::FormatSettings{})) return var::Variant::fromCurrencyTicks(ticks);
        return var::Variant(v.toString().toDouble());
    }
    case FieldType::FMTBcd: return var::Variant::fromFMTBcd(v.toString());
    case FieldType::Date: case FieldType::Time: case FieldType::DateTime:
        return var::Variant::fromDate(v.toDouble());
    case FieldType::TimeStamp: return var::Variant::fromSQLTimeStamp(v.toDouble());
    case FieldType::Blob: case FieldType::Graphic: case FieldType::Bytes: case FieldType::VarBytes:
    case FieldType::ParadoxOle: case FieldType::DBaseOle: case FieldType::TypedBinary:
    case FieldType::OraBlob:
        return var::Variant::fromString(QString::fromLatin1(v.toByteArray()), var::varString);
    default:
        if (v.typeId() == QMetaType::QString) return var::Variant(v.toString());
        if (v.typeId() == QMetaType::Double) return var::Variant(v.toDouble());
        if (v.typeId() == QMetaType::Bool) return var::Variant(v.toBool());
        return var::Variant(qint64(v.toLongLong()));
    }
}

QVariant fromVariant(const var::Variant& v) {
    switch (v.type()) {
    case var::varEmpty: case var::varNull: return {};
    case var::varBoolean: return v.rawInt() != 0;
    case var::varSingle: case var::varDouble: return v.rawDouble();
    case var::varCurrency: return v.rawInt() / 10000.0;
    case var::varDate: return QVariant::fromValue(DateTimeValue{v.rawDouble()});
    case var::varSQLTimeStamp: case var::varSQLTimeStampOffset:
        return QVariant::fromValue(DateTimeValue{v.rawDouble()});
    case var::varOleStr: case var::varString: case var::varUString: return v.rawString();
    case var::varFMTBcd: return v.rawString();
    default:
        if (v.isInteger()) return qlonglong(v.rawInt());
        return v.toString();
    }
}

QDateTime fromDateTime(double dt) {
    double days = std::trunc(dt);
    qint64 ms = qint64(std::llround(std::abs(dt - days) * kMsPerDay));
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        days += dt < 0 ? -1 : 1;
    }
    const QDate d = QDate::fromJulianDay(kBaseJulian + qint64(days));
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace storage

Field::Field(FieldType type, QObject* owner) : QObject(owner), type_(type) {
    if (type == FieldType::AutoInc) autoInc = true;
    if (isNumeric()) alignment_ = taRightJustify;
}

Field::~Field() {
    if (dataSet_) dataSet_->removeField(this);
}

DataSet* Field::dataSet() const { return dataSet_; }

void Field::setDataSet(DataSet* ds) {
    if (ds == dataSet_) return;
    if (ds && ds->active()) raise(msg::DataSetOpen);
    if (dataSet_) dataSet_->removeField(this);
    dataSet_ = ds;
    if (ds) ds->addField(this);
}

int Field::index() const { return dataSet_ ? int(dataSet_->fields().indexOf(const_cast<Field*>(this))) : -1; }

bool Field::canModify() const {
    return !readOnly && kind == FieldKind::Data && dataSet_ && dataSet_->canModify();
}

int Field::displayWidth() const {
    if (displayWidth_ > 0) return displayWidth_;
    switch (type_) {
    case FieldType::String: case FieldType::WideString: case FieldType::FixedChar:
    case FieldType::FixedWideChar:
        return size > 0 ? size : 20;
    case FieldType::Smallint: return 6;
    case FieldType::Word: return 5;
    case FieldType::Integer: case FieldType::AutoInc: return 11;
    case FieldType::Largeint: return 15;
    case FieldType::Boolean: return 5;
    case FieldType::DateTime: case FieldType::TimeStamp: return 18;
    default: return 10;
    }
}

void Field::setEditMask(const QString& mask) {
    editMask_ = mask;
    if (dataSet_ && dataSet_->active()) dataSet_->dataEvent(DataEvent::DataSetChange);
}

void Field::setAlignment(Alignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    if (dataSet_ && dataSet_->active()) dataSet_->dataEvent(DataEvent::DataSetChange);
}

bool Field::isBlob() const { return storage::isBlobType(type_); }

bool Field::isNumeric() const {
    switch (type_) {
    case FieldType::Smallint: case FieldType::Integer: case FieldType::Word:
    case FieldType::AutoInc: case FieldType::Largeint: case FieldType::Float:
    case FieldType::Currency: case FieldType::BCD: case FieldType::FMTBcd:
        return true;
    default: return false;
    }
}

bool Field::isStringField() const {
    return type_ == FieldType::String || type_ == FieldType::WideString ||
           type_ == FieldType::FixedChar || type_ == FieldType::FixedWideChar ||
           type_ == FieldType::Guid;
}

bool Field::isDateTimeField() const {
    return type_ == FieldType::Date || type_ == FieldType::Time || type_ == FieldType::DateTime;
}

QString Field::className() const {
    switch (type_) {
    case FieldType::String: case FieldType::FixedChar: return "TStringField";
    case FieldType::WideString: case FieldType::FixedWideChar: return "TWideStringField";
    case FieldType::Smallint: return "TSmallintField";
    case FieldType::Integer: return "TIntegerField";
    case FieldType::Word: return "TWordField";
    case FieldType::AutoInc: return "TAutoIncField";
    case FieldType::Largeint: return "TLargeintField";
    case FieldType::Boolean: return "TBooleanField";
    case FieldType::Float: return "TFloatField";
    case FieldType::Currency: return "TCurrencyField";
    case FieldType::BCD: return "TBCDField";
    case FieldType::FMTBcd: return "TFMTBCDField";
    case FieldType::Date: return "TDateField";
    case FieldType::Time: return "TTimeField";
    case FieldType::DateTime: return "TDateTimeField";
    case FieldType::TimeStamp: return "TSQLTimeStampField";
    case FieldType::Memo: return "TMemoField";
    case FieldType::WideMemo: return "TWideMemoField";
    case FieldType::Graphic: return "TGraphicField";
    case FieldType::Blob: return "TBlobField";
    case FieldType::Bytes: return "TBytesField";
    case FieldType::VarBytes: return "TVarBytesField";
    case FieldType::Guid: return "TGuidField";
    default: return "TField";
    }
}

QVariant Field::data() const {
    if (!dataSet_) return {};
    return dataSet_->readValue(this);
}

void Field::setData(const QVariant& v) {
    if (!dataSet_) raise(msg::DataSetClosed);
    dataSet_->writeValue(this, convert(v));
}

// The value read where it lies in the row, without a copy: expressions read
// fields for every value a report prints.
var::Variant Field::value() const {
    const QVariant* v = dataSet_ ? dataSet_->valueSlot(this) : nullptr;
    return storage::toVariant(type_, v ? *v : QVariant());
}

bool Field::isNull() const {
    const QVariant* v = dataSet_ ? dataSet_->valueSlot(this) : nullptr;
    return !v || !v->isValid();
}

void Field::setValue(const var::Variant& v) { setData(storage::fromVariant(v)); }

namespace {

qint64 roundHalfEven(double d) { return qint64(std::nearbyint(d)); }

bool isNumberVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default: return false;
    }
}

bool isIntegralVariant(const QVariant& v) {
    return isNumberVariant(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

} // namespace

QVariant Field::convert(const QVariant& in) const {
    if (!in.isValid() || in.isNull()) {
        // An empty QString is a value for text fields, null for the others.
        if (in.isValid() && in.typeId() == QMetaType::QString && storage::isTextType(type_))
            return QString();
        return {};
    }
    if (in.typeId() == qMetaTypeId<storage::DateTimeValue>()) {
        const double dt = in.value<storage::DateTimeValue>().value;
        if (storage::isDateTimeType(type_) || type_ == FieldType::Float) return dt;
        if (storage::isTextType(type_)) return text::dateTimeToStr(dt);
        return convert(QVariant(dt));
    }
    const QVariant& v = in;
    const bool isText = v.typeId() == QMetaType::QString;
    const QString txt = isText ? v.toString() : QString();
    // The platform clears a number, date or Boolean field given an empty text.
    if (isText && !storage::isTextType(type_) && !storage::isBlobType(type_) && txt.trimmed().isEmpty())
        return {};
    auto intRange = [&](qint64 x, qint64 lo, qint64 hi) -> QVariant {
        if (x < lo || x > hi)
            raise(QString(msg::FieldRangeError).arg(x).arg(displayName()).arg(lo).arg(hi));
        return QVariant(int(x));
    };
    auto toInt64 = [&]() -> qint64 {
        if (isText) {
            const auto r = text::strToInt(txt);
            if (!r) raise(QString(msg::InvalidIntegerValue).arg(txt, displayName()));
            return *r;
        }
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
        if (isIntegralVariant(v)) return v.toLongLong();
        if (isNumberVariant(v)) return roundHalfEven(v.toDouble());
        raise(QString(msg::InvalidIntegerValue).arg(v.toString(), displayName()));
    };
    auto toDouble = [&]() -> double {
        if (isText) {
            const auto r = text::strToFloat(txt);
            if (!r) raise(QString(msg::InvalidFloatValue).arg(txt, displayName()));
            return *r;
        }
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
        if (isNumberVariant(v)) return v.toDouble();
        if (v.typeId() == QMetaType::QDateTime) return storage::toDateTime(v.toDateTime());
        if (v.typeId() == QMetaType::QDate) return storage::toDateTime(v.toDate());
        raise(QString(msg::InvalidFloatValue).arg(v.toString(), displayName()));
    };

    switch (type_) {
    case FieldType::String: case FieldType::WideString: case FieldType::FixedChar:
    case FieldType::FixedWideChar: case FieldType::Memo: case FieldType::WideMemo:
    case FieldType::FmtMemo: case FieldType::Guid: case FieldType::OraClob:
        if (isText) return txt;
        if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return text::floatToStr(v.toDouble());
        if (v.typeId() == QMetaType::QDateTime) return text::dateTimeToStr(storage::toDateTime(v.toDateTime()));
        if (v.typeId() == QMetaType::QDate) return text::dateToStr(storage::toDateTime(v.toDate()));
        return v.toString();
    case FieldType::Smallint: return intRange(toInt64(), -32768, 32767);
    case FieldType::Word: return intRange(toInt64(), 0, 65535);
    case FieldType::Integer: case FieldType::AutoInc:
        return intRange(toInt64(), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case FieldType::Largeint: return QVariant(qlonglong(toInt64()));
    case FieldType::Boolean: {
        if (v.typeId() == QMetaType::Bool) return v.toBool();
        if (isNumberVariant(v)) return v.toDouble() != 0;
        const QString t = txt.trimmed();
        if (t.isEmpty()) return {};
        if (QStringLiteral("False").startsWith(t, Qt::CaseInsensitive)) return false;
        if (QStringLiteral("True").startsWith(t, Qt::CaseInsensitive)) return true;
        raise(QString(msg::InvalidBoolValue).arg(txt, displayName()));
    }
    case FieldType::Float: {
        if (isText && txt.trimmed().isEmpty()) return {};
        return toDouble();
    }
    case FieldType::Currency: {
        if (isText && txt.trimmed().isEmpty()) return {};
        return QVariant(qlonglong(roundHalfEven(toDouble() * 10000.0)));
    }
    case FieldType::BCD: case FieldType::FMTBcd: {
        if (isText) {
            if (txt.trimmed().isEmpty()) return {};
            QString t = txt.trimmed();
            const QChar sep = rtl::FormatSettings::global().decimalSeparator;
            if (sep != u'.') t.replace(sep, u'.');
            bool ok = false;
            t.toDouble(&ok);
            if (!ok) raise(QString(msg::InvalidFloatValue).arg(txt, displayName()));
            return t;
        }
        if (isIntegralVariant(v)) return QString::number(v.toLongLong());
        return QString::number(toDouble(), 'g', 17);
    }
    case FieldType::Date: case FieldType::Time: case FieldType::DateTime: case FieldType::TimeStamp: {
        if (v.typeId() == QMetaType::QDateTime) return storage::toDateTime(v.toDateTime());
        if (v.typeId() == QMetaType::QDate) return storage::toDateTime(v.toDate());
        if (v.typeId() == QMetaType::QTime) return storage::toDateTime(v.toTime());
        if (isNumberVariant(v)) return v.toDouble();
        if (!isText) raise(QString(msg::InvalidDateTime).arg(v.toString()));
        if (txt.trimmed().isEmpty()) return {};
        return dateTimeFromText(txt);
    }
    case FieldType::Blob: case FieldType::Graphic: case FieldType::Bytes: case FieldType::VarBytes:
    case FieldType::ParadoxOle: case FieldType::DBaseOle: case FieldType::TypedBinary:
    case FieldType::OraBlob:
        if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
        return v.toString().toUtf8();
    default:
        return v;
    }
}

double Field::dateTimeFromText(const QString& txt) const {
    // Any of the three fields reads a date, a date and time or a time alone
    // (the short date and long time formats); a date field keeps the day, a
    // time field the time of day.
    const std::optional<double> r = text::strToDateTime(txt);
    if (!r) {
        const char* err = type_ == FieldType::Date ? msg::InvalidDate
                          : type_ == FieldType::Time ? msg::InvalidTime : msg::InvalidDateTime;
        raise(QString(err).arg(txt));
    }
    const double day = std::trunc(*r);
    if (type_ == FieldType::Date) return day;
    if (type_ == FieldType::Time) return std::fabs(*r - day);
    return *r;
}

QString Field::asString() const {
    const QVariant v = data();
    if (!v.isValid()) return {};
    switch (type_) {
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float: return text::floatToStr(v.toDouble());
    case FieldType::Currency: return text::floatToStr(v.toLongLong() / 10000.0);
    case FieldType::BCD: case FieldType::FMTBcd: {
        QString s = v.toString();
        const QChar sep = rtl::FormatSettings::global().decimalSeparator;
        if (sep != u'.') s.replace(u'.', sep);
        return s;
    }
    case FieldType::Date: return text::dateToStr(v.toDouble());
    case FieldType::Time: return text::timeToStr(v.toDouble());
    case FieldType::DateTime: case FieldType::TimeStamp: return text::dateTimeToStr(v.toDouble());
    case FieldType::Blob: case FieldType::Graphic: case FieldType::Bytes: case FieldType::VarBytes:
        return QString::fromLatin1(v.toByteArray());
    default: return v.toString();
    }
}

void Field::setAsString(const QString& t) { setData(QVariant(t)); }

int Field::asInteger() const {
    const QVariant v = data();
    if (!v.isValid()) return 0;
    if (type_ == FieldType::Currency) return int(roundHalfEven(v.toLongLong() / 10000.0));
    if (v.typeId() == QMetaType::Double) return int(roundHalfEven(v.toDouble()));
    if (v.typeId() == QMetaType::QString) {
        const auto r = text::strToInt(v.toString());
        if (!r) raise(QString(msg::InvalidIntegerValue).arg(v.toString(), displayName()));
        return int(*r);
    }
    return v.toInt();
}

qint64 Field::asLargeInt() const {
    const QVariant v = data();
    if (!v.isValid()) return 0;
    if (type_ == FieldType::Currency) return roundHalfEven(v.toLongLong() / 10000.0);
    if (v.typeId() == QMetaType::Double) return roundHalfEven(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        const auto r = text::strToInt(v.toString());
        if (!r) raise(QString(msg::InvalidIntegerValue).arg(v.toString(), displayName()));
        return *r;
    }
    return v.toLongLong();
}

double Field::asFloat() const {
    const QVariant v = data();
    if (!v.isValid()) return 0;
    if (type_ == FieldType::Currency) return v.toLongLong() / 10000.0;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString();
        if (type_ == FieldType::BCD || type_ == FieldType::FMTBcd) return s.toDouble();
        const auto r = text::strToFloat(s);
        if (!r) raise(QString(msg::InvalidFloatValue).arg(s, displayName()));
        return *r;
    }
    return v.toDouble();
}

bool Field::asBoolean() const {
    const QVariant v = data();
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
        if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0 || t.isEmpty()) return false;
        raise(QString(msg::InvalidBoolValue).arg(t, displayName()));
    }
    return v.toBool();
}

double Field::asDateTime() const {
    const QVariant v = data();
    if (!v.isValid()) return 0;
    if (v.typeId() == QMetaType::QString) {
        const auto r = text::strToDateTime(v.toString());
        if (!r) raise(QString(msg::InvalidDateTime).arg(v.toString()));
        return *r;
    }
    return v.toDouble();
}

void Field::setAsDateTime(double dt) {
    if (storage::isDateTimeType(type_) || type_ == FieldType::Float) setData(QVariant(dt));
    else setData(QVariant(storage::fromDateTime(dt)));
}
void Field::setAsInteger(qint64 v) { setData(QVariant(qlonglong(v))); }
void Field::setAsFloat(double v) { setData(QVariant(v)); }
void Field::setAsBoolean(bool v) { setData(QVariant(v)); }

QString Field::displayText() const {
    switch (type_) {
    case FieldType::Memo: case FieldType::WideMemo: case FieldType::FmtMemo:
    case FieldType::Blob: case FieldType::Graphic: case FieldType::ParadoxOle:
    case FieldType::DBaseOle: case FieldType::TypedBinary: {
        QString desc = className().mid(1);
        desc.chop(5);   // "Field"
        return u'(' + (isNull() ? desc : desc.toUpper()) + u')';
    }
    default: break;
    }
    const QVariant v = data();
    if (!v.isValid()) return {};
    if (isNumeric()) {
        if (!displayFormat.isEmpty()) return rtl::FormatFloat(displayFormat, asFloat());
        if (type_ == FieldType::Currency)
            return rtl::FloatToStrF(asFloat(), rtl::FloatFormat::Currency, 15,
                                    rtl::FormatSettings::global().currencyDecimals);
    } else if (isDateTimeField() && !displayFormat.isEmpty()) {
        return rtl::FormatDateTime(displayFormat, v.toDouble());
    }
    return asString();
}

QString Field::editText() const {
    if (isBlob() && type_ != FieldType::Memo && type_ != FieldType::WideMemo) return displayText();
    if (type_ == FieldType::Currency && !isNull())
        return rtl::FloatToStrF(asFloat(), rtl::FloatFormat::Fixed, 15,
                                rtl::FormatSettings::global().currencyDecimals);
    return asString();
}

QByteArray Field::blob() const {
    const QVariant v = data();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

void Field::setBlob(const QByteArray& bytes) {
    if (storage::isTextType(type_)) setData(QString::fromUtf8(bytes));
    else setData(bytes);
}

bool Field::loadFromFile(const QString& path) {
    QByteArray bytes;
    QString error;
    if (!rtl::ReadWholeFile(path, bytes, &error)) raise(error);
    // A memo's file is text in the system code page, as text files are.
    if (storage::isTextType(type_)) setData(codepage::toUnicode(bytes, codepage::systemCodePage()));
    else setBlob(bytes);
    return true;
}

bool Field::saveToFile(const QString& path) const {
    QString error;
    const QByteArray bytes = storage::isTextType(type_)
                                 ? codepage::fromUnicode(data().toString(), codepage::systemCodePage())
                                 : blob();
    if (!rtl::WriteWholeFile(path, bytes, &error)) raise(error);
    return true;
}

bool Field::isValidChar(QChar c) const {
    const QChar dec = rtl::FormatSettings::global().decimalSeparator;
    switch (type_) {
    case FieldType::Smallint: case FieldType::Integer: case FieldType::Word:
    case FieldType::AutoInc: case FieldType::Largeint:
        return c.isDigit() || c == u'+' || c == u'-';
    case FieldType::Float: case FieldType::Currency:
        return c.isDigit() || c == u'+' || c == u'-' || c == u'E' || c == u'e' || c == dec;
    case FieldType::BCD: case FieldType::FMTBcd:
        return c.isDigit() || c == u'+' || c == u'-' || c == dec;
    default: return true;
    }
}

} // namespace db
