#include "platform/db/sqldataset.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

namespace {

int indexOfName(const std::vector<FieldDef>& cols, const QString& name) {
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QStringList keyOf(const std::vector<IndexDef>& indexes) {
    for (const IndexDef& i : indexes)
        if (i.primary) return i.columns;
    for (const IndexDef& i : indexes)
        if (i.unique) return i.columns;
    return {};
}

// The first table named after FROM, for drivers that do not say where a column comes from.
QString firstFromTable(const QString& sql) {
    static const QRegularExpression rx(
        QStringLiteral("\\bfrom\\s+([`\\[\"]?[\\w.]+[`\\]\"]?)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = rx.match(sql);
    if (!m.hasMatch()) return {};
    QString t = m.captured(1);
    t.remove(u'`').remove(u'[').remove(u']').remove(u'"');
    return t;
}

// Result columns of the same name (ignoring case) each stay a field of their
// own: the first keeps the name, a later one becomes NAME_1, NAME_2, ... with
// its own spelling, skipping the names given so far.
void nameColumnsApart(std::vector<FieldDef>& defs) {
    QSet<QString> taken;
    taken.reserve(qsizetype(defs.size()));
    for (FieldDef& d : defs) {
        QString name = d.name;
        for (int n = 1; taken.contains(name.toCaseFolded()); ++n)
            name = d.name + u'_' + QString::number(n);
        d.name = name;
        taken.insert(name.toCaseFolded());
    }
}

} // namespace

SqlDataSet::SqlDataSet(QObject* parent) : DataSet(parent) {}

SqlDataSet::~SqlDataSet() {
    // No deck code runs while the dataset goes away.
    beforeClose = nullptr;
    afterClose = nullptr;
    close();
}

Connection& SqlDataSet::conn() const {
    if (!connection) raise(QStringLiteral("Missing Connection property"));
    if (!connection->connected()) connection->open();
    return *connection;
}

void SqlDataSet::loadCatalogue(const QString& table, Target& t) const {
    Connection& c = conn();
    t = Target{};
    t.table = table;
    {
        QSqlQuery q = c.query(c.dialect().columnsQuery(table));
        t.columns = c.dialect().readColumns(q, table);
    }
    if (t.columns.empty()) return;
    {
        QSqlQuery q = c.query(c.dialect().indexesQuery(table));
        t.indexes = c.dialect().readIndexes(q, t.columns);
    }
    t.key = keyOf(t.indexes);
}

void SqlDataSet::fetch(const Statement& s, const Target* catalogue, std::vector<FieldDef>& defs,
                       std::vector<Values>& rows, bool withRows) {
    Connection& c = conn();
    QSqlQuery q = c.query(s);
    const QSqlRecord rec = q.record();
    defs.clear();
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        const int ci = catalogue ? indexOfName(catalogue->columns, f.name()) : -1;
        if (ci >= 0 && (f.tableName().isEmpty() ||
                        f.tableName().compare(catalogue->table.section(u'.', -1), Qt::CaseInsensitive) == 0)) {
            defs.push_back(catalogue->columns[size_t(ci)]);
            defs.back().name = f.name();
        } else {
            defs.push_back(c.dialect().fromRecordField(f));
        }
    }
    nameColumnsApart(defs);
    rows.clear();
    const int n = int(defs.size());
    std::vector<FieldType> types(defs.size());
    for (int i = 0; i < n; ++i) types[size_t(i)] = defs[size_t(i)].type;
    const SqlDialect& d = c.dialect();
    while (withRows && q.next()) {
        Values v(defs.size());
        for (int i = 0; i < n; ++i) v[size_t(i)] = d.fromDriver(types[size_t(i)], q.value(i));
        rows.push_back(std::move(v));
    }
    if (q.lastError().isValid()) c.fail(q.lastError());
}

int SqlDataSet::columnOfTable(const QString& tableColumn) const {
    for (size_t i = 0; i < target_.tableColumn.size(); ++i) {
        const int tc = target_.tableColumn[i];
        if (tc >= 0 && target_.columns[size_t(tc)].name.compare(tableColumn, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QStringList SqlDataSet::rowKeyColumns() const {
    QStringList out;
    for (const QString& k : target_.key) {
        const int c = columnOfTable(k);
        if (c < 0) return {};
        out << columns()[size_t(c)].name;
    }
    return out;
}

std::vector<WhereTerm> SqlDataSet::rowWhere(const Values& original, const std::vector<bool>* changed) const {
    std::vector<WhereTerm> where;
    auto term = [&](int dsCol) {
        const FieldDef& tc = target_.columns[size_t(target_.tableColumn[size_t(dsCol)])];
        where.push_back(WhereTerm{tc.name, tc.type, original[size_t(dsCol)]});
    };
    bool keyed = !target_.key.isEmpty();
    std::vector<int> keyCols;
    for (const QString& k : target_.key) {
        const int c = columnOfTable(k);
        if (c < 0) keyed = false;
        keyCols.push_back(c);
    }
    auto comparable = [&](int dsCol) {
        const FieldType t = target_.columns[size_t(target_.tableColumn[size_t(dsCol)])].type;
        return !storage::isBlobType(t) && t != FieldType::Float;
    };
    if (keyed) {
        for (int c : keyCols) term(c);
    } else {
        for (size_t i = 0; i < target_.tableColumn.size(); ++i)
            if (target_.tableColumn[i] >= 0 && comparable(int(i))) term(int(i));
    }
    if (lockMode == LockMode::Optimistic && changed && keyed) {
        for (size_t i = 0; i < changed->size(); ++i)
            if ((*changed)[i] && target_.tableColumn[i] >= 0 && comparable(int(i)) &&
                std::find(keyCols.begin(), keyCols.end(), int(i)) == keyCols.end())
                term(int(i));
    }
    return where;
}

void SqlDataSet::internalInsert(Values& values, const std::vector<bool>& assigned) {
    if (target_.table.isEmpty()) raise(msg::DataSetReadOnly);
    Connection& c = conn();
    const SqlDialect& d = c.dialect();
    QStringList cols;
    QVariantList vals;
    int autoCol = -1;
    for (size_t i = 0; i < target_.tableColumn.size(); ++i) {
        const int tc = target_.tableColumn[i];
        if (tc < 0) continue;
        const FieldDef& def = target_.columns[size_t(tc)];
        if (def.autoInc && autoCol < 0) autoCol = int(i);
        if (!assigned[i] || def.readOnly) continue;
        cols << def.name;
        vals << d.toDriver(def.type, values[i]);
    }
    const bool readId = autoCol >= 0 && !assigned[size_t(autoCol)];
    const QString identity = readId ? target_.columns[size_t(target_.tableColumn[size_t(autoCol)])].name : QString();
    const Statement s = d.insert(target_.table, cols, vals, identity);
    // Appends of a loop write the same statements: they are prepared once.
    if (&c != preparedOn_) {
        insertQuery_ = QSqlQuery();
        readBackQuery_ = QSqlQuery();
        preparedOn_ = &c;
    }
    QSqlQuery& q = insertQuery_;
    c.run(q, s);
    if (readId) {
        QVariant id;
        if (d.kind() == SqlDialect::Kind::MsSql) {
            if (q.next()) id = q.value(0);
        } else {
            id = q.lastInsertId();
        }
        if (id.isValid())
            values[size_t(autoCol)] = d.fromDriver(columns()[size_t(autoCol)].type, id);
    }
    q.finish();
    // Read the row back, so that defaults filled in by the database show.
    std::vector<WhereTerm> where;
    for (const QString& k : target_.key) {
        const int col = columnOfTable(k);
        if (col < 0 || !values[size_t(col)].isValid()) return;
        const FieldDef& tc = target_.columns[size_t(target_.tableColumn[size_t(col)])];
        where.push_back(WhereTerm{tc.name, tc.type, values[size_t(col)]});
    }
    if (where.empty()) return;
    QStringList all;
    std::vector<int> dsCols;
    for (size_t i = 0; i < target_.tableColumn.size(); ++i)
        if (target_.tableColumn[i] >= 0) {
            all << target_.columns[size_t(target_.tableColumn[i])].name;
            dsCols.push_back(int(i));
        }
    QSqlQuery& back = readBackQuery_;
    c.run(back, d.selectWhere(target_.table, all, where));
    if (back.next())
        for (size_t k = 0; k < dsCols.size(); ++k)
            values[size_t(dsCols[k])] = d.fromDriver(columns()[size_t(dsCols[k])].type, back.value(int(k)));
    back.finish();  // an open read would hold the database's read lock
}

void SqlDataSet::internalUpdate(const Values& original, Values& values, const std::vector<bool>& changed) {
    if (target_.table.isEmpty()) raise(msg::DataSetReadOnly);
    Connection& run = conn();
    const SqlDialect& d = run.dialect();
    QStringList cols;
    QVariantList vals;
    for (size_t i = 0; i < target_.tableColumn.size(); ++i) {
        const int tc = target_.tableColumn[i];
        if (tc < 0 || !changed[i] || target_.columns[size_t(tc)].readOnly) continue;
        cols << target_.columns[size_t(tc)].name;
        vals << d.toDriver(target_.columns[size_t(tc)].type, values[i]);
    }
    Connection& c = lock_ ? *lock_ : run;
    if (cols.isEmpty()) {
        if (lock_) {
            lock_->commit();
            lock_.reset();
        }
        return;
    }
    writeOneRow(c, d.update(target_.table, cols, vals, rowWhere(original, &changed)));
    if (lock_) {
        lock_->commit();
        lock_.reset();
    }
}

void SqlDataSet::internalDelete(const Values& original) {
    if (target_.table.isEmpty()) raise(msg::DataSetReadOnly);
    Connection& c = conn();
    writeOneRow(c, c.dialect().remove(target_.table, rowWhere(original, nullptr)));
}

void SqlDataSet::writeOneRow(Connection& c, const Statement& s) {
    // Without a key the statement may touch several rows: it runs in a
    // transaction (a savepoint inside an open one) that only exactly one
    // changed row may commit.
    const bool keyless = target_.key.isEmpty();
    if (keyless) c.begin();
    int n = 0;
    try {
        n = c.execute(s);
    } catch (...) {
        if (keyless) c.rollback();
        throw;
    }
    if (n != 1) {
        if (keyless) c.rollback();
        raise(msg::RecordChanged);
    }
    if (keyless) c.commit();
}

void SqlDataSet::internalLock(const Values& original) {
    if (lockMode != LockMode::Pessimistic || target_.table.isEmpty()) return;
    // The lock's transaction is on a connection of its own: posts of other
    // datasets on the run's connection never fall inside it.
    auto lock = conn().openSibling();
    lock->begin(true);
    QStringList keyNames;
    for (const WhereTerm& w : rowWhere(original, nullptr)) keyNames << w.column;
    QSqlQuery q = lock->query(lock->dialect().lockRow(target_.table, keyNames, rowWhere(original, nullptr)));
    if (!q.next()) {
        q.finish();
        lock->rollback();
        raise(msg::RecordChanged);
    }
    q.finish();
    lock_ = std::move(lock);
}

void SqlDataSet::internalUnlock() {
    if (!lock_) return;
    try {
        lock_->rollback();
    } catch (const DatabaseError&) {
        // closing the connection ends the transaction anyway
    }
    lock_.reset();
}

void SqlDataSet::internalClose() {
    lock_.reset();
    insertQuery_ = QSqlQuery();
    readBackQuery_ = QSqlQuery();
    preparedOn_ = nullptr;
}

// ------------------------------------------------------------------- Table

QString Table::resolvedName() const {
    if (tableName.trimmed().isEmpty()) raise(msg::NoTableName);
    NameRules rules;
    rules.separators.clear();
    const auto names = parseNames(tableName, rules);
    if (!names || names->size() != 1) raise(QString(msg::InvalidTableName).arg(tableName));
    for (const QString& p : names->front().parts)
        if (p.contains(u'.')) raise(QString(msg::InvalidTableName).arg(tableName));
    return names->front().parts.join(u'.');
}

void Table::ensureCatalogue() const {
    if (catLoaded_) return;
    loadCatalogue(resolvedName(), cat_);
    catLoaded_ = true;
}

std::vector<OrderItem> Table::orderItems(bool raiseOnError) const {
    auto list = [&](const QString& text) {
        NameRules rules;
        rules.directions = true;
        const auto names = parseNames(text, rules);
        std::vector<OrderItem> out;
        if (!names) {
            if (raiseOnError) raise(QString(msg::InvalidFieldList).arg(text));
            return out;
        }
        for (const NameItem& n : *names) out.push_back(OrderItem{n.parts.last(), n.descending});
        return out;
    };
    auto plain = [](const QStringList& columns) {
        std::vector<OrderItem> out;
        for (const QString& c : columns) out.push_back(OrderItem{c, false});
        return out;
    };
    if (!indexFieldNames.trimmed().isEmpty()) return list(indexFieldNames);
    if (!orderFields.trimmed().isEmpty()) return list(orderFields);
    if (!catLoaded_) {
        if (!connection || tableName.isEmpty()) return {};
        try {
            ensureCatalogue();
        } catch (const DatabaseError&) {
            if (raiseOnError) throw;
            return {};
        }
    }
    if (!indexName.isEmpty()) {
        for (const IndexDef& i : cat_.indexes)
            if (i.name.compare(indexName, Qt::CaseInsensitive) == 0) return plain(i.columns);
        return list(indexName);
    }
    return plain(cat_.key);
}

QStringList Table::indexFields() const {
    QStringList out;
    for (const OrderItem& o : orderItems(false)) out << o.column;
    return out;
}

void Table::internalOpen(std::vector<FieldDef>& defs, std::vector<Values>& rows) {
    catLoaded_ = false;
    ensureCatalogue();
    Connection& c = conn();
    if (cat_.columns.empty()) {
        // Let the database say what is wrong with the name.
        c.query({c.dialect().select(cat_.table, {}, QStringList()), {}});
        raise(QStringLiteral("Table '%1' has no columns").arg(tableName));
    }
    QStringList cols;
    for (const FieldDef& d : cat_.columns) cols << d.name;
    std::vector<OrderItem> order = orderItems(true);
    for (OrderItem& o : order) {
        const int ci = indexOfName(cat_.columns, o.column);
        if (ci < 0) raise(QString(msg::FieldNotFound).arg(o.column));
        o.column = cat_.columns[size_t(ci)].name;
    }
    fetch({c.dialect().select(cat_.table, cols, order), {}}, &cat_, defs, rows);
    target_ = cat_;
    target_.tableColumn.clear();
    for (size_t i = 0; i < defs.size(); ++i) target_.tableColumn.push_back(int(i));
}

void Table::internalFieldDefs(std::vector<FieldDef>& defs) {
    catLoaded_ = false;
    ensureCatalogue();
    if (cat_.columns.empty()) {
        Connection& c = conn();
        c.query({c.dialect().select(cat_.table, {}, QStringList()), {}});
    }
    defs = cat_.columns;
}

// ------------------------------------------------------------------- Query

void Query::findTarget(const std::vector<FieldDef>& defs) {
    target_ = Target{};
    if (!live || defs.empty()) return;
    QString table = defs.front().baseTable;
    if (table.isEmpty()) table = firstFromTable(sql);
    if (table.isEmpty()) return;
    Target t;
    loadCatalogue(table, t);
    if (t.columns.empty()) return;
    const QString bare = table.section(u'.', -1);
    for (const FieldDef& d : defs) {
        const bool sameTable = d.baseTable.isEmpty() || d.baseTable.compare(bare, Qt::CaseInsensitive) == 0 ||
                               d.baseTable.compare(table, Qt::CaseInsensitive) == 0;
        t.tableColumn.push_back(sameTable ? indexOfName(t.columns, d.name) : -1);
    }
    target_ = std::move(t);
}

void Query::internalOpen(std::vector<FieldDef>& defs, std::vector<Values>& rows) {
    if (sql.trimmed().isEmpty()) raise(msg::NoSql);
    fetch({sql, binds}, nullptr, defs, rows, !defsOnly_);
    findTarget(defs);
    // Columns of the updating table take its catalogue's types; others are read-only.
    for (size_t i = 0; i < defs.size(); ++i) {
        const int tc = i < target_.tableColumn.size() ? target_.tableColumn[i] : -1;
        if (tc >= 0) {
            const FieldDef& cat = target_.columns[size_t(tc)];
            if (cat.type != defs[i].type) {
                const SqlDialect& d = conn().dialect();
                for (Values& r : rows)
                    r[i] = d.fromDriver(cat.type, d.toDriver(defs[i].type, r[i]));
            }
            const QString name = defs[i].name;
            defs[i] = cat;
            defs[i].name = name;
        } else if (live) {
            defs[i].readOnly = true;
        }
    }
}

void Query::internalFieldDefs(std::vector<FieldDef>& defs) {
    // The statement's columns without its rows: the open reads those.
    std::vector<Values> rows;
    defsOnly_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{defsOnly_};
    internalOpen(defs, rows);
}

int Query::execSql() {
    if (sql.trimmed().isEmpty()) raise(msg::NoSql);
    return conn().execute({sql, binds});
}

} // namespace db
