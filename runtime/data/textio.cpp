// Positional text import and export (import, export) and the text-file
// device: a card whose device names a file reads its lines (io "I") or
// writes them (io "O").
#include "calc/mysys.h"
#include "platform/db/sqldataset.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatting.h"
#include "platform/rtl/strutils.h"
#include "runtime/data/positional.h"
#include "runtime/document/mywap.h"
#include "runtime/document/scopeguard.h"
#include "runtime/output/outputfiles.h"

#include <QPointer>

#include <climits>

namespace {

// What a field's type makes of a value.
enum class Kind { Text, Integer, Float, Date, Other };

Kind kindOf(db::FieldType t) {
    using T = db::FieldType;
    switch (t) {
    case T::String: case T::WideString: case T::FixedChar: case T::FixedWideChar: return Kind::Text;
    case T::Smallint: case T::Integer: case T::Largeint: return Kind::Integer;
    case T::Float: case T::Currency: return Kind::Float;
    case T::Date: case T::DateTime: case T::TimeStamp: return Kind::Date;
    default: return Kind::Other;
    }
}

bool isEightBitText(db::FieldType t) { return t == db::FieldType::String || t == db::FieldType::FixedChar; }

// Devices whose cards have no line list: import and export do nothing there.
bool isFramed(const QString& device) { return device == u"PRV" || device == u"PRN" || device == u"XLS"; }

// Trimmed and without ",", as numbers are read from a line.
QString numberText(const QString& value) { return rtl::Trim(value).remove(u','); }

// A key value in the type of its field: texts as they are, numbers cleaned
// and converted (a text that is no number raises the conversion error), Null
// for any other type.
QVariant keyValue(const db::Field& f, const QString& value) {
    switch (kindOf(f.dataType())) {
    case Kind::Text: return value;
    case Kind::Integer:
        if (f.dataType() == db::FieldType::Largeint)
            return qlonglong(rtl::StrToInt64(numberText(value)));
        return rtl::StrToInt(numberText(value));
    case Kind::Float: return rtl::StrToFloat(numberText(value));
    default: return QVariant();
    }
}

// The dataset's key fields by the run's driver: the Devart family's
// IndexFieldNames, the engine family's index fields; queries have none.
QStringList keyFields(const db::DataSet& ds, TCard::TFamily family) {
    const auto* table = qobject_cast<const db::Table*>(&ds);
    if (!table || family == TCard::TFamily::None)
        return {};
    if (family == TCard::TFamily::Devart && table->indexFieldNames.trimmed().isEmpty())
        return {};
    return table->indexFields();
}

// A date of the Republic of China calendar into a date field; a value that
// is no real date leaves the field as it is.
void assignRocDate(db::Field& f, const QString& value) {
    const QString text = positional::RocDateToText(value);
    auto part = [&](qsizetype from, qsizetype n, int& out) {
        const QStringView p = QStringView(text).mid(from, n);
        if (p.isEmpty())
            return false;
        for (const QChar c : p)
            if (c < u'0' || c > u'9')
                return false;
        out = p.toInt();
        return true;
    };
    int year = 0, month = 0, day = 0;
    double date = 0;
    if (part(0, 4, year) && part(5, 2, month) && part(8, 2, day) && rtl::TryEncodeDate(year, month, day, date))
        f.setAsDateTime(date);
}

} // namespace

// One item of an import or export: its attributes by the handler
// convention, logged under the statement's line.
TCard::TItem TCard::ReadItem(xml::Node Node) {
    TItem item;
    ReadAttributes(Node, NoLine, [&](std::string_view a, QString v) {
        if (a == "field")
            item.Field = std::move(v);
        else if (a == "pos")
            item.Pos = rtl::StrToInt(v);
        else if (a == "size")
            item.Size = std::max(rtl::StrToInt(v), 0);
        else if (a == "format")
            item.Format = std::move(v);
    });
    if (item.Pos < 1) {
        FWap->msg(QStringLiteral("item %1: pos must be 1 or more").arg(item.Field));
        item.Pos = 0;
    }
    return item;
}

// What import and export check first, in this order: nothing on the framed
// devices, the guard, then the card's line list in the statement's direction
// (logged when there is none). True when the statement goes on.
bool TCard::TextStatementRuns(xml::Node Node, QStringView Direction) {
    const QString guard = ReadAttributes(Node, 0, [](std::string_view, QString) {});
    if (isFramed(FDevice) || !GuardPasses(guard))
        return false;
    if (FWap->CSV && rtl::AnsiUpperCase(FWap->IO) == Direction)
        return true;
    FWap->msg(Direction == u"I" ? QStringLiteral("import needs a card that reads a text file")
                                : QStringLiteral("export needs a card that writes a text file"));
    return false;
}

void TCard::_import(xml::Node Node) {
    if (!TextStatementRuns(Node, u"I"))
        return;
    TWap& wap = *FWap;
    if (wap.UnreadLines() == 0)
        return;
    FList.clear();
    const positional::Line line = wap.CSV->line(wap.CSVNO);
    ++wap.CSVNO;
    wap.Total += int(line.width());
    // Event blocks run by the locate and the append may free the dataset.
    const QPointer<db::DataSet> target = DataSet;
    db::DataSet* ds = target;
    if (!ds || !ds->active()) {
        wap.msg(QStringLiteral("import: no open dataset"));
        return;
    }
    // A line without a character (the blank line at the end of a file) is
    // no record.
    if (line.isEmpty())
        return;

    for (xml::Node child : Node.children()) {
        if (!child.isElement() || !child.nameIs("item"))
            continue;
        const TItem item = ReadItem(child);
        db::Field* f = item.Pos > 0 ? ds->findField(item.Field) : nullptr;
        if (!f)
            continue;
        QString value = line.cut(item.Pos, item.Size);
        const Kind kind = kindOf(f->dataType());
        if (kind == Kind::Integer && (value.isEmpty() || value.contains(u'*')))
            value = QStringLiteral("0");
        else if (kind == Kind::Float && (value.isEmpty() || value.contains(u'*')))
            value = QStringLiteral("0.0");
        if (!item.Format.isEmpty()) {
            QString mask, text;
            PictureToMask(item.Format, isEightBitText(f->dataType()) ? 1 : 3, mask);
            FormatByMask(value, mask, text);
            value = std::move(text);
        }
        FList.setValue(item.Field, value);
    }

    // A line whose key is in the dataset already is skipped.
    const QStringList keys = keyFields(*ds, Family());
    if (!keys.isEmpty()) {
        QVariantList values;
        for (const QString& name : keys) {
            const db::Field* f = ds->fieldByName(name);
            const int at = FList.indexOfName(name);
            values << keyValue(*f, at >= 0 ? FList.valueFromIndex(at) : QStringLiteral("7romelka"));
        }
        if (ds->locate(keys.join(u';'), values.size() == 1 ? values.front() : QVariant(values)) || !target)
            return;
    }

    // The record is posted by the next line's locate or append, or by the
    // card's CloseTables. One that failed half-way, or that received
    // nothing, is cancelled instead.
    ds->append();
    bool assigned = false;
    Finally settle([&] {
        if (target && target->state() == db::DataSetState::Insert && (!assigned || !target->modified()))
            target->cancel();
    });
    for (int i = 0; i < FList.count(); ++i) {
        if (!target)
            return;
        db::Field* f = target->findField(FList.name(i));
        if (!f)
            continue;
        const QString value = FList.valueFromIndex(i);
        switch (kindOf(f->dataType())) {
        case Kind::Text:
            if (f->size > 0)
                f->setAsString(value);
            break;
        case Kind::Integer: {
            const QString number = numberText(value);
            if (positional::IsNumberText(number))
                f->setAsInteger(f->dataType() == db::FieldType::Largeint ? rtl::StrToInt64(number)
                                                                          : rtl::StrToInt(number));
            break;
        }
        case Kind::Float: {
            const QString number = numberText(value);
            if (positional::IsNumberText(number))
                f->setAsFloat(rtl::StrToFloat(number));
            break;
        }
        case Kind::Date: assignRocDate(*f, value); break;
        case Kind::Other: break;
        }
    }
    assigned = true;
}

void TCard::_export(xml::Node Node) {
    if (!TextStatementRuns(Node, u"O"))
        return;
    TWap& wap = *FWap;
    db::DataSet* ds = DataSet;
    if (!ds || !ds->active()) {
        wap.msg(QStringLiteral("export: no open dataset"));
        return;
    }
    positional::Record line(*wap.CSV);
    for (xml::Node child : Node.children()) {
        if (!child.isElement())
            continue;
        const TItem item = ReadItem(child);
        const db::Field* f = item.Pos > 0 ? ds->findField(item.Field) : nullptr;
        if (!f)
            continue;
        const Kind kind = kindOf(f->dataType());
        const bool number = kind == Kind::Integer || kind == Kind::Float;
        QString value = number && !item.Format.isEmpty()
                            ? rtl::FormatFloat(item.Format, kind == Kind::Integer ? double(f->asLargeInt()) : f->asFloat())
                            : f->asString();
        // A line break would split the record in two lines of the file.
        if (value.contains(u'\r') || value.contains(u'\n')) {
            value.replace(u'\r', u' ').replace(u'\n', u' ');
            wap.msg(QStringLiteral("line breaks in %1 written as blanks").arg(item.Field));
        }
        bool replaced;
        if (number) {
            const qsizetype width = line.widthOf(value);
            // (a position past the end appends there, however far it is)
            const int at = int(std::min<qint64>(qint64(item.Pos) + item.Size - width, INT_MAX));
            replaced = width > item.Size ? positional::OverwriteText(line, QString(item.Size, u'*'), item.Pos)
                                         : positional::OverwriteText(line, value, at);
        } else {
            replaced = positional::OverwriteText(line, value, item.Pos);
        }
        if (replaced)
            wap.msg(QStringLiteral("characters of %1 that the code page cannot hold written as ?").arg(item.Field));
    }
    wap.CSV->add(line);
}

void TCard::RunTextFile(const QString& OuterIO) {
    TWap& wap = *FWap;
    const QString io = rtl::AnsiUpperCase(wap.IO);
    if (io != u"I" && io != u"O")
        return;
    // Taken now: a card run by a statement of this one resets the encoding.
    const bool utf8 = wap.myEncoding == u"UTF8";
    // A text-file card run from inside another keeps the other's lines,
    // which come back when this one ends.
    std::unique_ptr<positional::Lines> outer = std::move(wap.CSV);
    const int outerNo = wap.CSVNO;
    Finally done([&] {
        wap.IO = outer ? OuterIO : QString();
        wap.CSV = std::move(outer);
        wap.CSVNO = outerNo;
    });
    wap.CSV = std::make_unique<positional::Lines>(utf8, codepage::systemCodePage());
    if (io == u"I") {
        wap.CSV->load(FindInputFile(wap.FFileName, FDeviceText), utf8);
        wap.CSVNO = 0;
        ParseBlock(MyTag);
        return;
    }
    ParseBlock(MyTag);
    QString note;
    const QString path = OutputFilePath(wap.FFileName, FDeviceText, &note);
    if (!note.isEmpty())
        wap.msg(note);
    wap.CSV->save(path, utf8);
}
