#include "platform/db/sqldialect.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QTime>
#include <cmath>
#include <utility>

namespace db {

namespace {

QVariant typedNull(FieldType t) {
    if (storage::isBlobType(t) && !storage::isTextType(t)) return QVariant(QMetaType::fromType<QByteArray>());
    if (t == FieldType::Blob || t == FieldType::Graphic || t == FieldType::Bytes || t == FieldType::VarBytes)
        return QVariant(QMetaType::fromType<QByteArray>());
    if (storage::isTextType(t) || t == FieldType::BCD || t == FieldType::FMTBcd)
        return QVariant(QMetaType::fromType<QString>());
    if (storage::isIntegerType(t)) return QVariant(QMetaType::fromType<int>());
    if (t == FieldType::Largeint) return QVariant(QMetaType::fromType<qlonglong>());
    if (t == FieldType::Boolean) return QVariant(QMetaType::fromType<bool>());
    if (t == FieldType::Float || t == FieldType::Currency) return QVariant(QMetaType::fromType<double>());
    if (t == FieldType::Date) return QVariant(QMetaType::fromType<QDate>());
    if (t == FieldType::Time) return QVariant(QMetaType::fromType<QTime>());
    if (storage::isDateTimeType(t)) return QVariant(QMetaType::fromType<QDateTime>());
    return QVariant(QMetaType::fromType<QString>());
}

// ISO text, as SQLite keeps dates: "yyyy-mm-dd", an optional " " or "T" and
// "hh:mm[:ss[.fff]]", or the time alone. Read by hand: opening large tables
// reads one per row.
bool digits(QStringView s, int from, int n, int& out) {
    if (from + n > s.size()) return false;
    int v = 0;
    for (int i = from; i < from + n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    out = v;
    return true;
}

bool scanTime(QStringView s, int at, QTime& t) {
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!digits(s, at, 2, h) || at + 2 >= s.size() || s[at + 2] != u':' || !digits(s, at + 3, 2, m)) return false;
    int pos = at + 5;
    if (pos < s.size() && s[pos] == u':') {
        if (!digits(s, pos + 1, 2, sec)) return false;
        pos += 3;
        if (pos < s.size() && s[pos] == u'.') {
            int n = 0, frac = 0;
            for (++pos; pos < s.size() && s[pos].isDigit(); ++pos, ++n)
                if (n < 3) frac = frac * 10 + (s[pos].unicode() - u'0');
            for (int k = n; k < 3; ++k) frac *= 10;
            ms = frac;
        }
    }
    if (pos != s.size()) return false;
    t = QTime(h, m, sec, ms);
    return t.isValid();
}

// The date and time as written, in UTC: only the two parts are read back,
// and a local time asks the time-zone database (a file check) on every value.
std::optional<QDateTime> parseIso(const QString& text) {
    const QStringView s = QStringView(text).trimmed();
    int y = 0, mo = 0, d = 0;
    if (s.size() >= 10 && s[4] == u'-' && s[7] == u'-' && digits(s, 0, 4, y) && digits(s, 5, 2, mo) &&
        digits(s, 8, 2, d)) {
        const QDate date(y, mo, d);
        if (!date.isValid()) return std::nullopt;
        if (s.size() == 10) return QDateTime(date, QTime(0, 0), Qt::UTC);
        if (s[10] != u' ' && s[10] != u'T') return std::nullopt;
        QTime t;
        if (!scanTime(s, 11, t)) return std::nullopt;
        return QDateTime(date, t, Qt::UTC);
    }
    QTime t;
    if (scanTime(s, 0, t)) return QDateTime(QDate(1899, 12, 30), t, Qt::UTC);
    return std::nullopt;
}

int lengthIn(const QString& declared, int fallback) {
    static const QRegularExpression rx(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = rx.match(declared);
    return m.hasMatch() ? m.captured(1).toInt() : fallback;
}

bool plainPart(QStringView s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (!(c.isLetterOrNumber() || c == u'_' || c.isMark())) return false;
    return true;
}

QChar closingQuote(QChar open) { return open == u'[' ? QChar(u']') : open; }

} // namespace

std::optional<std::vector<NameItem>> parseNames(QStringView text, const NameRules& rules) {
    for (const QChar c : text)
        if (c == QChar(0) || c == u'\n' || c == u'\r') return std::nullopt;
    std::vector<NameItem> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i].isSpace()) ++i;
    };
    while (true) {
        NameItem item;
        skipBlanks();
        // dotted parts
        while (true) {
            if (i < n && rules.quotes.contains(text[i])) {
                const QChar close = closingQuote(text[i]);
                QString part;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (text[i] == close) {
                        if (i + 1 < n && text[i + 1] == close) {
                            part += close;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    part += text[i++];
                }
                if (!closed || part.isEmpty()) return std::nullopt;
                item.parts << part;
                item.quoted.push_back(true);
            } else {
                const qsizetype from = i;
                while (i < n && text[i] != u'.' && !rules.separators.contains(text[i])) ++i;
                QStringView bare = text.sliced(from, i - from);
                // a direction word ends the last part
                if (rules.directions && (i >= n || text[i] != u'.')) {
                    const QStringView t = bare.trimmed();
                    const qsizetype sp = t.lastIndexOf(u' ');
                    if (sp > 0) {
                        const QStringView word = t.sliced(sp + 1);
                        if (word.compare(u"ASC", Qt::CaseInsensitive) == 0 ||
                            word.compare(u"DESC", Qt::CaseInsensitive) == 0) {
                            item.hasDirection = true;
                            item.descending = word.size() == 4;
                            bare = t.first(sp);
                        }
                    }
                }
                bare = bare.trimmed();
                if (bare.isEmpty() || (rules.plainOnly && !plainPart(bare))) return std::nullopt;
                item.parts << bare.toString();
                item.quoted.push_back(false);
                if (i < n && text[i] == u'.') {
                    ++i;
                    continue;
                }
                break;
            }
            // after a quoted part: a dot, a direction, a separator or the end
            if (i < n && text[i] == u'.') {
                ++i;
                continue;
            }
            skipBlanks();
            if (rules.directions && i < n && !rules.separators.contains(text[i])) {
                qsizetype j = i;
                while (j < n && text[j].isLetter()) ++j;
                const QStringView word = text.sliced(i, j - i);
                if (word.compare(u"ASC", Qt::CaseInsensitive) == 0 || word.compare(u"DESC", Qt::CaseInsensitive) == 0) {
                    item.hasDirection = true;
                    item.descending = word.size() == 4;
                    i = j;
                }
            }
            break;
        }
        skipBlanks();
        out.push_back(std::move(item));
        if (i >= n) break;
        if (!rules.separators.contains(text[i])) return std::nullopt;
        ++i;
        skipBlanks();
        // "a;b;": field lists may end in a separator
        if (i >= n && !rules.plainOnly) break;
    }
    return out;
}

QString SqlDialect::quoteName(const QString& name) const {
    switch (kind_) {
    case Kind::MySql: return u'`' + QString(name).replace(u'`', QStringLiteral("``")) + u'`';
    case Kind::MsSql: return u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']';
    case Kind::Sqlite: break;
    }
    // Backticks, not double quotes: SQLite reads a double-quoted name that
    // names no column as a text literal, so a misspelt column would give
    // constant rows instead of an error.
    return u'`' + QString(name).replace(u'`', QStringLiteral("``")) + u'`';
}

QString SqlDialect::nameQuotes() const {
    switch (kind_) {
    case Kind::MySql: return QStringLiteral("`");
    case Kind::MsSql: return QStringLiteral("[\"");
    case Kind::Sqlite: break;
    }
    return QStringLiteral("\"[`");
}

QString SqlDialect::quoteText(const QString& text) const {
    QString out;
    out.reserve(text.size() + 8);
    bool wide = false;
    for (const QChar c : text) {
        if (c == u'\'') {
            out += QStringLiteral("''");
        } else if (kind_ == Kind::MySql && c == u'\\') {
            // Doubled: read as one backslash by default, and still unable to
            // end the literal where backslashes are plain characters.
            out += QStringLiteral("\\\\");
        } else if (kind_ == Kind::MySql && c == QChar(0)) {
            out += QStringLiteral("\\0");
        } else {
            wide = wide || c.unicode() > 0x7F;
            out += c;
        }
    }
    return (kind_ == Kind::MsSql && wide ? QStringLiteral("N'") : QStringLiteral("'")) + out + u'\'';
}

QString SqlDialect::quoteTable(const QString& table) const {
    QStringList parts;
    for (const QString& p : table.split(u'.')) parts << quoteName(p);
    return parts.join(u'.');
}

namespace {
// "schema.table" as its schema (empty when none) and table name.
std::pair<QString, QString> splitSchema(const QString& table) {
    const int dot = table.lastIndexOf(u'.');
    if (dot < 0)
        return {QString(), table};
    return {table.left(dot), table.mid(dot + 1)};
}
} // namespace

Statement SqlDialect::columnsQuery(const QString& table) const {
    const auto [schema, name] = splitSchema(table);
    switch (kind_) {
    case Kind::Sqlite:
        if (!schema.isEmpty())
            return {QStringLiteral(
                        "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?, ?) ORDER BY cid"),
                    {name, schema}};
        return {QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid"),
                {table}};
    case Kind::MySql:
        return {QStringLiteral(
                    "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, CHARACTER_MAXIMUM_LENGTH, IS_NULLABLE, "
                    "COLUMN_DEFAULT, EXTRA, NUMERIC_PRECISION, NUMERIC_SCALE FROM information_schema.COLUMNS "
                    "WHERE TABLE_SCHEMA = COALESCE(?, DATABASE()) AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                {schema.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(schema), name}};
    case Kind::MsSql:
        return {QStringLiteral(
                    "SELECT c.name, t.name, c.max_length, c.precision, c.scale, c.is_nullable, "
                    "c.is_identity, c.is_computed, CASE WHEN c.default_object_id <> 0 THEN 1 ELSE 0 END "
                    "FROM sys.columns c JOIN sys.types t ON t.user_type_id = c.user_type_id "
                    "WHERE c.object_id = OBJECT_ID(?) ORDER BY c.column_id"),
                {table}};
    }
    return {};
}

Statement SqlDialect::indexesQuery(const QString& table) const {
    const auto [schema, name] = splitSchema(table);
    switch (kind_) {
    case Kind::Sqlite:
        if (!schema.isEmpty())
            return {QStringLiteral(
                        "SELECT il.name, il.\"unique\", il.origin, ii.name FROM pragma_index_list(?, ?) il "
                        "JOIN pragma_index_info(il.name, il.schema) ii ORDER BY il.seq DESC, ii.seqno"),
                    {name, schema}};
        return {QStringLiteral(
                    "SELECT il.name, il.\"unique\", il.origin, ii.name FROM pragma_index_list(?) il "
                    "JOIN pragma_index_info(il.name) ii ORDER BY il.seq DESC, ii.seqno"),
                {table}};
    case Kind::MySql:
        return {QStringLiteral(
                    "SELECT INDEX_NAME, NON_UNIQUE, COLUMN_NAME FROM information_schema.STATISTICS "
                    "WHERE TABLE_SCHEMA = COALESCE(?, DATABASE()) AND TABLE_NAME = ? "
                    "ORDER BY INDEX_NAME = 'PRIMARY' DESC, INDEX_NAME, SEQ_IN_INDEX"),
                {schema.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(schema), name}};
    case Kind::MsSql:
        return {QStringLiteral(
                    "SELECT i.name, i.is_primary_key, i.is_unique, col.name FROM sys.indexes i "
                    "JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id "
                    "JOIN sys.columns col ON col.object_id = ic.object_id AND col.column_id = ic.column_id "
                    "WHERE i.object_id = OBJECT_ID(?) AND ic.is_included_column = 0 "
                    "ORDER BY i.is_primary_key DESC, i.index_id, ic.key_ordinal"),
                {table}};
    }
    return {};
}

FieldDef SqlDialect::sqliteColumn(const QString& name, const QString& declared) const {
    FieldDef d;
    d.name = name;
    const QString u = declared.toUpper();
    if (u.contains(u"CLOB") || u.contains(u"MEMO")) d.type = FieldType::Memo;
    else if (u.contains(u"BLOB")) d.type = FieldType::Blob;
    else if (u.contains(u"BOOL")) d.type = FieldType::Boolean;
    else if (u.startsWith(u"DATETIME") || u.startsWith(u"TIMESTAMP")) d.type = FieldType::DateTime;
    else if (u.startsWith(u"DATE")) d.type = FieldType::Date;
    else if (u.startsWith(u"TIME")) d.type = FieldType::Time;
    else if (u.contains(u"MONEY") || u.contains(u"CURRENCY")) d.type = FieldType::Currency;
    else if (u.contains(u"BIGINT")) d.type = FieldType::Largeint;
    else if (u.contains(u"SMALLINT") || u.contains(u"TINYINT")) d.type = FieldType::Smallint;
    else if (u.contains(u"INT")) d.type = FieldType::Integer;
    else if (u.contains(u"REAL") || u.contains(u"FLOA") || u.contains(u"DOUB") || u.contains(u"NUMERIC") ||
             u.contains(u"DECIMAL"))
        d.type = FieldType::Float;
    else {
        d.type = FieldType::WideString;
        d.size = lengthIn(u, 255);
    }
    return d;
}

std::vector<FieldDef> SqlDialect::readColumns(QSqlQuery& q, const QString& table) const {
    std::vector<FieldDef> out;
    int pkCount = 0;
    while (q.next()) {
        FieldDef d;
        switch (kind_) {
        case Kind::Sqlite: {
            d = sqliteColumn(q.value(0).toString(), q.value(1).toString());
            const bool notNull = q.value(2).toInt() != 0;
            const bool hasDefault = !q.value(3).isNull();
            const int pk = q.value(4).toInt();
            if (pk > 0) ++pkCount;
            // INTEGER PRIMARY KEY is the row id: filled in by the database.
            if (pk > 0 && q.value(1).toString().trimmed().compare(u"INTEGER", Qt::CaseInsensitive) == 0)
                d.autoInc = true;
            d.required = notNull && !hasDefault;
            break;
        }
        case Kind::MySql: {
            d.name = q.value(0).toString();
            const QString dt = q.value(1).toString().toLower();
            const QString ct = q.value(2).toString().toLower();
            const int len = q.value(3).toInt();
            if (dt == u"char" || dt == u"varchar" || dt == u"enum" || dt == u"set") {
                d.type = unicode_ ? FieldType::WideString : FieldType::String;
                d.size = len;
            } else if (dt.endsWith(u"text")) {
                d.type = unicode_ ? FieldType::WideMemo : FieldType::Memo;
            } else if (ct.startsWith(u"tinyint(1)") || ct == u"bit(1)") {
                d.type = FieldType::Boolean;
            } else if (dt == u"tinyint" || dt == u"smallint" || dt == u"year") {
                d.type = FieldType::Smallint;
            } else if (dt == u"mediumint" || (dt == u"int" && !ct.contains(u"unsigned"))) {
                d.type = FieldType::Integer;
            } else if (dt == u"int" || dt == u"bigint") {
                d.type = FieldType::Largeint;
            } else if (dt == u"float" || dt == u"double" || dt == u"real" || dt == u"decimal" ||
                       dt == u"numeric") {
                d.type = FieldType::Float;
                d.precision = q.value(7).toInt();
                d.size = q.value(8).toInt();
            } else if (dt == u"date") {
                d.type = FieldType::Date;
            } else if (dt == u"time") {
                d.type = FieldType::Time;
            } else if (dt == u"datetime" || dt == u"timestamp") {
                d.type = FieldType::DateTime;
            } else if (dt.contains(u"blob") || dt.contains(u"binary") || dt == u"bit") {
                d.type = FieldType::Blob;
            } else {
                d.type = unicode_ ? FieldType::WideString : FieldType::String;
                d.size = len > 0 ? len : 255;
            }
            d.autoInc = q.value(6).toString().contains(u"auto_increment", Qt::CaseInsensitive);
            // MariaDB writes a nullable column's missing default as the text NULL.
            const QVariant def = q.value(5);
            const bool hasDefault = !def.isNull() && def.toString() != u"NULL";
            d.required = q.value(4).toString() == u"NO" && !hasDefault && !d.autoInc;
            d.readOnly = q.value(6).toString().contains(u"GENERATED", Qt::CaseInsensitive);
            break;
        }
        case Kind::MsSql: {
            d.name = q.value(0).toString();
            const QString tn = q.value(1).toString().toLower();
            const int maxLen = q.value(2).toInt();
            if (tn == u"char" || tn == u"varchar") {
                d.type = maxLen < 0 ? FieldType::Memo : FieldType::String;
                d.size = maxLen < 0 ? 0 : maxLen;
            } else if (tn == u"nchar" || tn == u"nvarchar" || tn == u"sysname") {
                d.type = maxLen < 0 ? FieldType::WideMemo : FieldType::WideString;
                d.size = maxLen < 0 ? 0 : maxLen / 2;
            } else if (tn == u"text") {
                d.type = FieldType::Memo;
            } else if (tn == u"ntext" || tn == u"xml") {
                d.type = FieldType::WideMemo;
            } else if (tn == u"tinyint" || tn == u"smallint") {
                d.type = FieldType::Smallint;
            } else if (tn == u"int") {
                d.type = FieldType::Integer;
            } else if (tn == u"bigint") {
                d.type = FieldType::Largeint;
            } else if (tn == u"bit") {
                d.type = FieldType::Boolean;
            } else if (tn == u"money" || tn == u"smallmoney") {
                d.type = FieldType::Currency;
            } else if (tn == u"float" || tn == u"real" || tn == u"decimal" || tn == u"numeric") {
                d.type = FieldType::Float;
                d.precision = q.value(3).toInt();
                d.size = q.value(4).toInt();
            } else if (tn == u"date") {
                d.type = FieldType::Date;
            } else if (tn == u"time") {
                d.type = FieldType::Time;
            } else if (tn.contains(u"datetime")) {
                d.type = FieldType::DateTime;
            } else if (tn.contains(u"binary") || tn == u"image" || tn == u"timestamp" || tn == u"rowversion") {
                d.type = FieldType::Blob;
                d.readOnly = tn == u"timestamp" || tn == u"rowversion";
            } else if (tn == u"uniqueidentifier") {
                d.type = FieldType::String;
                d.size = 38;
            } else {
                d.type = FieldType::WideString;
                d.size = maxLen > 0 ? maxLen / 2 : 255;
            }
            d.autoInc = q.value(6).toInt() != 0;
            d.readOnly = d.readOnly || q.value(7).toInt() != 0;
            d.required = q.value(5).toInt() == 0 && q.value(8).toInt() == 0 && !d.autoInc && !d.readOnly;
            break;
        }
        }
        d.baseTable = table;
        d.baseColumn = d.name;
        out.push_back(d);
    }
    // Only a single-column INTEGER PRIMARY KEY is the row id.
    if (kind_ == Kind::Sqlite && pkCount > 1)
        for (FieldDef& d : out) d.autoInc = false;
    if (kind_ == Kind::Sqlite)
        for (FieldDef& d : out)
            if (d.autoInc) d.required = false;
    return out;
}

std::vector<IndexDef> SqlDialect::readIndexes(QSqlQuery& q, const std::vector<FieldDef>& cols) const {
    std::vector<IndexDef> out;
    auto indexNamed = [&](const QString& n) -> IndexDef& {
        for (IndexDef& i : out)
            if (i.name == n) return i;
        out.push_back(IndexDef{n, false, false, {}});
        return out.back();
    };
    while (q.next()) {
        const QString name = q.value(0).toString();
        IndexDef& ix = indexNamed(name);
        switch (kind_) {
        case Kind::Sqlite:
            ix.unique = q.value(1).toInt() != 0;
            ix.primary = q.value(2).toString() == u"pk";
            ix.columns << q.value(3).toString();
            break;
        case Kind::MySql:
            ix.unique = q.value(1).toInt() == 0;
            ix.primary = name == u"PRIMARY";
            ix.columns << q.value(2).toString();
            break;
        case Kind::MsSql:
            ix.primary = q.value(1).toInt() != 0;
            ix.unique = ix.primary || q.value(2).toInt() != 0;
            ix.columns << q.value(3).toString();
            break;
        }
    }
    if (kind_ == Kind::Sqlite) {
        // A rowid primary key has no index entry: it comes from the columns.
        bool hasPk = false;
        for (const IndexDef& i : out) hasPk = hasPk || i.primary;
        if (!hasPk)
            for (const FieldDef& d : cols)
                if (d.autoInc) out.insert(out.begin(), IndexDef{QStringLiteral("PRIMARY"), true, true, {d.name}});
    }
    // The primary key first, then the unique indexes in catalogue order.
    std::stable_sort(out.begin(), out.end(), [](const IndexDef& a, const IndexDef& b) { return a.primary && !b.primary; });
    return out;
}

FieldDef SqlDialect::fromRecordField(const QSqlField& f) const {
    FieldDef d;
    d.name = f.name();
    d.baseTable = f.tableName();
    d.baseColumn = f.name();
    d.autoInc = f.isAutoValue();
    switch (f.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::UChar: case QMetaType::SChar:
        d.type = FieldType::Integer;
        break;
    case QMetaType::LongLong: case QMetaType::ULongLong: d.type = FieldType::Largeint; break;
    case QMetaType::Double: case QMetaType::Float: d.type = FieldType::Float; break;
    case QMetaType::Bool: d.type = FieldType::Boolean; break;
    case QMetaType::QDate: d.type = FieldType::Date; break;
    case QMetaType::QTime: d.type = FieldType::Time; break;
    case QMetaType::QDateTime: d.type = FieldType::DateTime; break;
    case QMetaType::QByteArray: d.type = FieldType::Blob; break;
    default:
        d.type = unicode_ || kind_ != Kind::MySql ? FieldType::WideString : FieldType::String;
        d.size = f.length() > 0 && f.length() < 65536 ? int(f.length()) : 255;
        break;
    }
    return d;
}

QString SqlDialect::select(const QString& table, const QStringList& columns, const QStringList& orderBy) const {
    QStringList cols;
    for (const QString& c : columns) cols << quoteName(c);
    QString sql = QStringLiteral("SELECT ") + (cols.isEmpty() ? QStringLiteral("*") : cols.join(QStringLiteral(", "))) +
                  QStringLiteral(" FROM ") + quoteTable(table);
    if (!orderBy.isEmpty()) {
        QStringList ob;
        for (const QString& c : orderBy) ob << quoteName(c);
        sql += QStringLiteral(" ORDER BY ") + ob.join(QStringLiteral(", "));
    }
    return sql;
}

QString SqlDialect::select(const QString& table, const QStringList& columns,
                          const std::vector<OrderItem>& orderBy) const {
    QString sql = select(table, columns, QStringList());
    if (!orderBy.empty()) {
        QStringList ob;
        for (const OrderItem& o : orderBy) ob << quoteName(o.column) + (o.descending ? QStringLiteral(" DESC") : QString());
        sql += QStringLiteral(" ORDER BY ") + ob.join(QStringLiteral(", "));
    }
    return sql;
}

QString SqlDialect::whereClause(const std::vector<WhereTerm>& where, QVariantList& binds) const {
    QStringList parts;
    for (const WhereTerm& w : where) {
        if (!w.value.isValid()) {
            parts << quoteName(w.column) + QStringLiteral(" IS NULL");
        } else {
            parts << quoteName(w.column) + QStringLiteral(" = ?");
            binds << toDriver(w.type, w.value);
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

Statement SqlDialect::selectWhere(const QString& table, const QStringList& columns,
                                  const std::vector<WhereTerm>& where) const {
    Statement s;
    s.sql = select(table, columns, QStringList());
    if (!where.empty()) s.sql += QStringLiteral(" WHERE ") + whereClause(where, s.binds);
    return s;
}

Statement SqlDialect::insert(const QString& table, const QStringList& columns, const QVariantList& values,
                             const QString& identity) const {
    Statement s;
    QString output;
    if (kind_ == Kind::MsSql && !identity.isEmpty())
        output = QStringLiteral(" OUTPUT INSERTED.") + quoteName(identity);
    if (columns.isEmpty()) {
        if (kind_ == Kind::MySql) s.sql = QStringLiteral("INSERT INTO ") + quoteTable(table) + QStringLiteral(" () VALUES ()");
        else s.sql = QStringLiteral("INSERT INTO ") + quoteTable(table) + output + QStringLiteral(" DEFAULT VALUES");
        return s;
    }
    QStringList cols, marks;
    for (const QString& c : columns) {
        cols << quoteName(c);
        marks << QStringLiteral("?");
    }
    s.sql = QStringLiteral("INSERT INTO ") + quoteTable(table) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
            u')' + output + QStringLiteral(" VALUES (") + marks.join(QStringLiteral(", ")) + u')';
    s.binds = values;
    return s;
}

Statement SqlDialect::update(const QString& table, const QStringList& columns, const QVariantList& values,
                             const std::vector<WhereTerm>& where) const {
    Statement s;
    QStringList sets;
    for (const QString& c : columns) sets << quoteName(c) + QStringLiteral(" = ?");
    s.binds = values;
    s.sql = QStringLiteral("UPDATE ") + quoteTable(table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
            QStringLiteral(" WHERE ") + whereClause(where, s.binds);
    return s;
}

Statement SqlDialect::remove(const QString& table, const std::vector<WhereTerm>& where) const {
    Statement s;
    s.sql = QStringLiteral("DELETE FROM ") + quoteTable(table) + QStringLiteral(" WHERE ") + whereClause(where, s.binds);
    return s;
}

Statement SqlDialect::lockRow(const QString& table, const QStringList& columns,
                              const std::vector<WhereTerm>& where) const {
    Statement s;
    QStringList cols;
    for (const QString& c : columns) cols << quoteName(c);
    const QString list = cols.isEmpty() ? QStringLiteral("*") : cols.join(QStringLiteral(", "));
    if (kind_ == Kind::MsSql)
        s.sql = QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + quoteTable(table) +
                QStringLiteral(" WITH (UPDLOCK, ROWLOCK) WHERE ") + whereClause(where, s.binds);
    else
        s.sql = QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + quoteTable(table) +
                QStringLiteral(" WHERE ") + whereClause(where, s.binds) +
                (kind_ == Kind::MySql ? QStringLiteral(" FOR UPDATE") : QString());
    return s;
}

QString SqlDialect::beginLockTransaction() const {
    switch (kind_) {
    case Kind::Sqlite: return QStringLiteral("BEGIN IMMEDIATE");
    case Kind::MySql: return QStringLiteral("START TRANSACTION");
    case Kind::MsSql: return QStringLiteral("BEGIN TRANSACTION");
    }
    return {};
}

QString SqlDialect::savepoint(const QString& name) const {
    return (kind_ == Kind::MsSql ? QStringLiteral("SAVE TRANSACTION ") : QStringLiteral("SAVEPOINT ")) + quoteName(name);
}

QString SqlDialect::rollbackToSavepoint(const QString& name) const {
    return (kind_ == Kind::MsSql ? QStringLiteral("ROLLBACK TRANSACTION ") : QStringLiteral("ROLLBACK TO SAVEPOINT ")) +
           quoteName(name);
}

QString SqlDialect::releaseSavepoint(const QString& name) const {
    if (kind_ == Kind::MsSql) return {};
    return QStringLiteral("RELEASE SAVEPOINT ") + quoteName(name);
}

QVariant SqlDialect::toDriver(FieldType t, const QVariant& v) const {
    if (!v.isValid()) return typedNull(t);
    switch (t) {
    case FieldType::Date: case FieldType::Time: case FieldType::DateTime: case FieldType::TimeStamp: {
        const QDateTime dt = storage::fromDateTime(v.toDouble());
        if (kind_ == Kind::Sqlite) {
            if (t == FieldType::Date) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
            if (t == FieldType::Time)
                return dt.time().toString(dt.time().msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
            return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        if (t == FieldType::Date) return dt.date();
        if (t == FieldType::Time) return dt.time();
        return dt;
    }
    case FieldType::Currency: return v.toLongLong() / 10000.0;
    case FieldType::Boolean:
        if (kind_ == Kind::MsSql) return v.toBool();
        return v.toBool() ? 1 : 0;
    default: return v;
    }
}

QVariant SqlDialect::fromDriver(FieldType t, const QVariant& raw) const {
    if (!raw.isValid() || raw.isNull()) return {};
    switch (t) {
    case FieldType::String: case FieldType::WideString: case FieldType::FixedChar: case FieldType::FixedWideChar:
    case FieldType::Memo: case FieldType::WideMemo: case FieldType::FmtMemo: case FieldType::Guid:
        if (raw.typeId() == QMetaType::QString) return raw;  // the usual case: as it is, shared
        if (raw.typeId() == QMetaType::QByteArray) return QString::fromUtf8(raw.toByteArray());
        return raw.toString();
    case FieldType::Smallint: case FieldType::Integer: case FieldType::Word: case FieldType::AutoInc:
        return raw.toInt();
    case FieldType::Largeint: return raw.toLongLong();
    case FieldType::Boolean:
        if (raw.typeId() == QMetaType::QByteArray) {
            const QByteArray b = raw.toByteArray();
            return !b.isEmpty() && b.at(b.size() - 1) != 0 && b != "0";
        }
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString();
            return !(s.isEmpty() || s == u"0" || s.compare(u"false", Qt::CaseInsensitive) == 0);
        }
        return raw.toBool();
    case FieldType::Float:
        if (raw.typeId() == QMetaType::Double) return raw;
        return raw.typeId() == QMetaType::QString ? raw.toString().toDouble() : raw.toDouble();
    case FieldType::Currency: {
        const double d = raw.typeId() == QMetaType::QString ? raw.toString().toDouble() : raw.toDouble();
        return qlonglong(std::nearbyint(d * 10000.0));
    }
    case FieldType::BCD: case FieldType::FMTBcd: return raw.toString();
    case FieldType::Date: case FieldType::Time: case FieldType::DateTime: case FieldType::TimeStamp:
        switch (raw.typeId()) {
        case QMetaType::QDate: return storage::toDateTime(raw.toDate());
        case QMetaType::QTime: return storage::toDateTime(raw.toTime());
        case QMetaType::QDateTime: return storage::toDateTime(raw.toDateTime());
        case QMetaType::Double: case QMetaType::Int: case QMetaType::LongLong: return raw.toDouble();
        default: {
            const auto dt = parseIso(raw.toString());
            if (!dt) return {};
            if (t == FieldType::Time) return storage::toDateTime(dt->time());
            return storage::toDateTime(*dt);
        }
        }
    case FieldType::Blob: case FieldType::Graphic: case FieldType::Bytes: case FieldType::VarBytes:
        return raw.typeId() == QMetaType::QString ? raw.toString().toUtf8() : raw.toByteArray();
    default: return raw;
    }
}

} // namespace db
