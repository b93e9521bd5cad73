#pragma once
// Tables and queries over a Connection. Open runs the statement and fetches
// every row into the dataset's rows; posts become generated INSERT, UPDATE and
// DELETE statements with bound values, keyed by the primary key (or the first
// unique index, or all original values with exactly one row affected).
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QPointer>
#include <QSqlQuery>
#include <memory>

namespace db {

class SqlDataSet : public DataSet {
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName MEMBER databaseName)
    Q_PROPERTY(QString SessionName MEMBER sessionName)

public:
    explicit SqlDataSet(QObject* parent = nullptr);
    ~SqlDataSet() override;

    QPointer<Connection> connection;
    LockMode lockMode = LockMode::None;
    // The engine family's names; kept for property reads only.
    QString databaseName, sessionName;

    // The table posts are written to; empty when the dataset cannot be updated.
    QString updatingTable() const { return target_.table; }
    QStringList keyColumns() const { return target_.key; }

protected:
    struct Target {
        QString table;
        std::vector<FieldDef> columns;   // the table's catalogue
        std::vector<IndexDef> indexes;
        QStringList key;                 // empty: keyless
        std::vector<int> tableColumn;    // per dataset column: index in columns, or -1
    };
    Connection& conn() const;
    void loadCatalogue(const QString& table, Target& t) const;
    // Fetches the statement's rows (without withRows its columns only);
    // catalogue columns give the types where known.
    void fetch(const Statement& s, const Target* catalogue, std::vector<FieldDef>& defs,
               std::vector<Values>& rows, bool withRows = true);
    void internalInsert(Values& values, const std::vector<bool>& assigned) override;
    void internalUpdate(const Values& original, Values& values, const std::vector<bool>& changed) override;
    void internalDelete(const Values& original) override;
    void internalLock(const Values& original) override;
    void internalUnlock() override;
    void internalClose() override;
    QStringList rowKeyColumns() const override;

    Target target_;

private:
    std::vector<WhereTerm> rowWhere(const Values& original, const std::vector<bool>* changed) const;
    int columnOfTable(const QString& tableColumn) const;
    void writeOneRow(Connection& c, const Statement& s);
    std::unique_ptr<Connection> lock_;
    // The insert and its read-back, prepared on preparedOn_.
    QSqlQuery insertQuery_, readBackQuery_;
    const Connection* preparedOn_ = nullptr;
};

class Table : public SqlDataSet {
    Q_OBJECT
    Q_PROPERTY(QString TableName MEMBER tableName)
    Q_PROPERTY(QString IndexName MEMBER indexName)
    Q_PROPERTY(QString OrderFields MEMBER orderFields)
    Q_PROPERTY(QString IndexFieldNames MEMBER indexFieldNames)

public:
    explicit Table(QObject* parent = nullptr) : SqlDataSet(parent) {}
    // Names as decks write them: bare or in any of the quoted forms, the
    // table "db.table"; field lists separated by ";" or ",", each field
    // optionally followed by ASC or DESC (IndexFieldNames, OrderFields).
    QString tableName, indexName, indexFieldNames, orderFields;
    // The fields the table is ordered by: IndexFieldNames, else
    // OrderFields, else the index named IndexName (or the fields it lists),
    // else the primary key.
    QStringList indexFields() const override;

protected:
    void internalOpen(std::vector<FieldDef>& defs, std::vector<Values>& rows) override;
    void internalFieldDefs(std::vector<FieldDef>& defs) override;

private:
    void ensureCatalogue() const;
    // The table name read from tableName; raises for one that cannot be read.
    QString resolvedName() const;
    std::vector<OrderItem> orderItems(bool raiseOnError) const;
    mutable Target cat_;
    mutable bool catLoaded_ = false;
};

class Query : public SqlDataSet {
    Q_OBJECT
    Q_PROPERTY(QString SQL MEMBER sql)

public:
    explicit Query(QObject* parent = nullptr) : SqlDataSet(parent) {}
    // The statement and its positional values.
    QString sql;
    QVariantList binds;
    // Live queries post to the table of the first field of their select list.
    bool live = false;
    bool paramCheck = true;
    bool updatable() const { return live && !target_.table.isEmpty(); }
    bool canModify() const override { return !readOnly && updatable(); }
    // Runs the statement as a command that returns no rows; answers the rows affected.
    int execSql();

protected:
    void internalOpen(std::vector<FieldDef>& defs, std::vector<Values>& rows) override;
    void internalFieldDefs(std::vector<FieldDef>& defs) override;

private:
    void findTarget(const std::vector<FieldDef>& defs);
    bool defsOnly_ = false;  // internalOpen called for the field definitions
};

} // namespace db
