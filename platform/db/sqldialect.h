#pragma once
// What differs between SQLite, MySQL/MariaDB and SQL Server: quoting of
// names, the catalogue queries for columns and indexes, the text of the
// generated statements, and the conversion of values to and from the driver.
// Statements carry their values apart from the text: every value is bound.
#include "platform/db/dataset.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QSqlQuery;
class QSqlField;

namespace db {

struct Statement {
    QString sql;
    QVariantList binds;
};

// One condition of a WHERE: column = value, or column IS NULL for a null value.
struct WhereTerm {
    QString column;
    FieldType type = FieldType::Unknown;
    QVariant value;   // storage form
};

// One name of a list as decks write them (table names, index and order
// fields): its dotted parts with their quotes removed.
struct NameItem {
    QStringList parts;
    bool descending = false;     // DESC followed it
    bool hasDirection = false;   // ASC or DESC followed it
    std::vector<bool> quoted;    // per part: written in quotes
};

struct NameRules {
    QString separators = QStringLiteral(";,");   // between names; empty: one name
    bool directions = false;   // ASC or DESC may follow a name
    bool plainOnly = false;    // unquoted parts: letters, digits and "_" only
    QString quotes = QStringLiteral("`[\"");   // opening quotes accepted
};

// Reads a list of names. Refused (nullopt): an empty name or part, an
// unclosed quote, a NUL or line break anywhere (no quoting keeps those
// safe), or with plainOnly an unquoted part of other characters.
std::optional<std::vector<NameItem>> parseNames(QStringView text, const NameRules& rules);

struct OrderItem {
    QString column;
    bool descending = false;
};

struct IndexDef {
    QString name;
    bool primary = false, unique = false;
    QStringList columns;
};

class SqlDialect {
public:
    enum class Kind { Sqlite, MySql, MsSql };
    explicit SqlDialect(Kind k, bool unicode = true) : kind_(k), unicode_(unicode) {}
    Kind kind() const { return kind_; }

    // One identifier, with its own quote character doubled inside.
    QString quoteName(const QString& name) const;
    // A table name; "db.table" quotes each part.
    QString quoteTable(const QString& table) const;
    // The opening quote characters of the dialect's quoted names.
    QString nameQuotes() const;
    // A text as the dialect writes a string literal, for the places where
    // no parameter can stand.
    QString quoteText(const QString& text) const;

    // Catalogue queries; the table name is a bound value.
    Statement columnsQuery(const QString& table) const;
    Statement indexesQuery(const QString& table) const;
    // Reads the rows of those queries.
    std::vector<FieldDef> readColumns(QSqlQuery& q, const QString& table) const;
    std::vector<IndexDef> readIndexes(QSqlQuery& q, const std::vector<FieldDef>& cols) const;
    // A column of a query result that no catalogue describes.
    FieldDef fromRecordField(const QSqlField& f) const;

    QString select(const QString& table, const QStringList& columns, const QStringList& orderBy) const;
    QString select(const QString& table, const QStringList& columns, const std::vector<OrderItem>& orderBy) const;
    Statement selectWhere(const QString& table, const QStringList& columns,
                          const std::vector<WhereTerm>& where) const;
    // identity: the auto-increment column to read back in the same statement
    // (SQL Server), empty for none.
    Statement insert(const QString& table, const QStringList& columns, const QVariantList& values,
                     const QString& identity) const;
    Statement update(const QString& table, const QStringList& columns, const QVariantList& values,
                     const std::vector<WhereTerm>& where) const;
    Statement remove(const QString& table, const std::vector<WhereTerm>& where) const;
    // Locks the row for the lock's transaction (SQLite locks the database at BEGIN).
    Statement lockRow(const QString& table, const QStringList& columns,
                      const std::vector<WhereTerm>& where) const;
    QString beginLockTransaction() const;
    QString savepoint(const QString& name) const;
    QString rollbackToSavepoint(const QString& name) const;
    QString releaseSavepoint(const QString& name) const;   // empty when there is no such statement

    // Storage form <-> driver values.
    QVariant toDriver(FieldType t, const QVariant& storage) const;
    QVariant fromDriver(FieldType t, const QVariant& raw) const;

private:
    QString whereClause(const std::vector<WhereTerm>& where, QVariantList& binds) const;
    FieldDef sqliteColumn(const QString& name, const QString& declared) const;
    Kind kind_;
    bool unicode_;
};

} // namespace db
