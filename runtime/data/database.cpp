// The database layer of the card runtime: the dataset classes of the run's
// driver, tables and queries made and registered, statement text with deck
// values, and what a card declared closed when it ends.
#include "calc/mysys.h"
#include "platform/db/datasource.h"
#include "platform/db/sqldataset.h"
#include "runtime/document/DataMod.h"
#include "runtime/document/mywap.h"
#include "runtime/data/runquery.h"
#include "runtime/data/sqlsubst.h"

#include <QPointer>

namespace {

// The engine family's database and the statement dialect of a run without a
// connection of the family's kind.
const QString kEngineDatabase = QStringLiteral("Tarvesk");

bool editing(const db::DataSet* ds) {
    return ds->state() == db::DataSetState::Edit || ds->state() == db::DataSetState::Insert;
}

void logWarnings(TWap* wap, int line, const QStringList& warnings) {
    if (!wap || !wap->FLogMessage)
        return;
    for (const QString& w : warnings)
        wap->FLogMessage->add(TWap::LineKey(line), w);
}

// Frees a dataset with the fields made for it, as the platform's datasets
// free theirs.
void release(db::DataSet* ds) {
    QList<QPointer<db::Field>> fields;
    for (db::Field* f : ds->fields())
        fields << f;
    ds->close();
    delete ds;
    for (const QPointer<db::Field>& f : fields)
        delete f.data();
}

} // namespace

void TRunQuery::internalOpen(std::vector<db::FieldDef>& defs, std::vector<Values>& rows) {
    db::Query::internalOpen(defs, rows);
    logWarnings(Wap, Line, Warnings);
}

TCard::TFamily TCard::Family() const {
    if (FWap->FDriver == u"MYDAC" || FWap->FDriver == u"MSDAC")
        return TFamily::Devart;
    if (FWap->FDriver == u"DBX")
        return TFamily::None;
    return TFamily::Engine;
}

db::DataSet* TCard::CreateTable(const QString& Name, const QString& TableName, const QString& IndexName,
                                const QString& IndexFieldNames, bool ReadOnly) {
    const TFamily family = Family();
    if (family == TFamily::None) {
        FWap->DataSets.addObject(Name, nullptr);
        return nullptr;
    }
    auto* t = FWap->DM()->create<db::Table>(Name);
    t->connection = FWap->Connection;
    t->tableName = TableName;
    if (family == TFamily::Devart) {
        if (!IndexName.isEmpty())
            t->orderFields = IndexName;
    } else {
        t->databaseName = kEngineDatabase;
        t->sessionName = FWap->FSessionName;
        if (!IndexName.isEmpty())
            t->indexName = IndexName;
    }
    if (!IndexFieldNames.isEmpty())
        t->indexFieldNames = IndexFieldNames;
    if (ReadOnly)
        t->readOnly = true;
    if (family == TFamily::Devart) {
        const strings::StringList& session = SessionList();
        if (session.indexOfName(u"LockMode") >= 0) {
            const QString mode = session.value(u"LockMode");
            if (mode == u"Optimistic")
                t->lockMode = db::LockMode::Optimistic;
            else if (mode == u"Pessimistic")
                t->lockMode = db::LockMode::Pessimistic;
        }
    }
    FWap->DataSets.addObject(Name, t);
    return t;
}

db::DataSet* TCard::CreateQuery(const sqlsubst::Template& Sql, const QString& Name, bool ReadOnly) {
    const TFamily family = Family();
    if (family == TFamily::None)
        return nullptr;
    auto refuse = [this](const QString& why) -> db::DataSet* {
        FWap->msg(why);
        IsExit = true;
        return nullptr;
    };
    db::SqlDialect::Kind dialect = family == TFamily::Engine ? db::SqlDialect::Kind::Sqlite
                                   : FWap->FDriver == u"MSDAC" ? db::SqlDialect::Kind::MsSql
                                                               : db::SqlDialect::Kind::MySql;
    if (FWap->Connection)
        dialect = FWap->Connection->dialect().kind();
    const sqlsubst::Compiled compiled = sqlsubst::compile(Sql, dialect);
    if (!compiled.error.isEmpty())
        return refuse(compiled.error);

    if (Name.isEmpty()) {
        // A command: every statement in order; the first that fails ends it.
        try {
            db::Query command;
            command.connection = FWap->Connection;
            command.paramCheck = false;
            for (const db::Statement& s : compiled.statements) {
                command.sql = s.sql;
                command.binds = s.binds;
                command.execSql();
            }
        } catch (const std::exception& e) {
            return refuse(TWap::ErrorMessage(e));
        }
        logWarnings(FWap, FWap->CurrentLine(), compiled.warnings);
        return nullptr;
    }

    if (compiled.statements.size() > 1)
        return refuse(QStringLiteral("the SQL of dataset %1 holds more than one statement").arg(Name));
    const db::Statement statement =
        compiled.statements.empty() ? db::Statement{} : compiled.statements.front();
    const int known = FWap->DataSets.indexOf(Name);
    if (known >= 0) {
        auto* q = qobject_cast<db::Query*>(FWap->DataSets.object(known));
        if (!q)
            return refuse(QStringLiteral("dataset %1 is not a query").arg(Name));
        q->sql = statement.sql;
        q->binds = statement.binds;
        if (auto* run = qobject_cast<TRunQuery*>(q)) {
            run->Line = FWap->CurrentLine();
            run->Warnings = compiled.warnings;
        }
        q->close();
        // The declaration opens the query once more. Inside an event block
        // of the query itself that open is the only one: two opens, each
        // raising the event again, would double the blocks at every level.
        if (!FWap->InEventOf(q))
            q->open();
        return q;
    }
    auto* q = FWap->DM()->create<TRunQuery>(Name);
    q->Wap = FWap;
    q->Line = FWap->CurrentLine();
    q->Warnings = compiled.warnings;
    q->connection = FWap->Connection;
    q->sql = statement.sql;
    q->binds = statement.binds;
    if (family == TFamily::Devart) {
        // Devart queries post to the table of their first field; the
        // engine's are read-only.
        q->live = true;
        if (ReadOnly)
            q->readOnly = true;
    } else {
        q->databaseName = kEngineDatabase;
        q->sessionName = FWap->FSessionName;
    }
    FWap->DataSets.addObject(Name, q);
    return q;
}

sqlsubst::Template TCard::MySQL(const QString& Str) {
    return sqlsubst::scan(Str, sqlsubst::Style::MySql, [this](const QString& e) {
        var::Variant v;
        Expression(e, true, v);
        return v;
    });
}

sqlsubst::Template TCard::MSSQL(const QString& Str) {
    return sqlsubst::scan(Str, sqlsubst::Style::MsSql, [this](const QString& e) {
        var::Variant v;
        Expression(e, false, v);
        return v;
    });
}

db::DataSet* TCard::GetPrimaryDataSet() const {
    const db::DataSource* source = SL >= 0 && SL < kTableSlots ? Sources[size_t(SL)] : nullptr;
    return source ? source->dataSet() : nullptr;
}

db::Field* TCard::FindCardField(const QString& Name) const {
    db::DataSet* ds = GetPrimaryDataSet();
    db::Field* f = FindFieldByDisplayName(ds, Name);
    if (!f && ds)
        f = ds->findField(Name);
    return f;
}

db::DataSet* TCard::GetTable(const QString& Name) const {
    const int i = FWap->DataSets.indexOf(Name);
    return i >= 0 ? qobject_cast<db::DataSet*>(FWap->DataSets.object(i)) : nullptr;
}

void TCard::CloseTables() {
    strings::StringList& sources = FWap->DataSources;
    strings::StringList& sets = FWap->DataSets;
    strings::StringList& lup = FWap->Lup;
    strings::StringList& luq = FWap->Luq;
    // Posts run event blocks, which may declare, close or free datasets and
    // data sources: always the last entry, and again until every list is
    // back where the card's run found it.
    while (sources.count() > SrcPos || sets.count() > LnkPos || lup.count() > LupPos) {
        while (sources.count() > SrcPos) {
            const int last = sources.count() - 1;
            sources.setObject(last, nullptr);
            sources.remove(last);
        }
        while (sets.count() > LnkPos) {
            const int last = sets.count() - 1;
            QObject* object = sets.object(last);
            auto* table = qobject_cast<db::Table*>(object);
            auto* query = qobject_cast<db::Query*>(object);
            db::DataSet* ds = table ? static_cast<db::DataSet*>(table) : query;
            if (!ds) {
                // no dataset ("DBX", or freed already), or not one of ours
                sets.remove(last);
                continue;
            }
            const QPointer<db::DataSet> alive(ds);
            if ((table || query->live) && editing(ds))
                ds->post();
            if (!alive)
                continue;
            // Closed and freed while still registered: the blocks its close
            // runs (a state change) find it by name; the entry goes last.
            ds->close();
            if (!alive)
                continue;
            const int at = sets.indexOfObject(ds);
            release(ds);
            if (at >= 0 && at < sets.count() && !sets.object(at))
                sets.remove(at);
        }
        while (lup.count() > LupPos) {
            const int last = lup.count() - 1;
            QPointer<QObject> query = lup.object(last);
            QPointer<QObject> source = last < luq.count() ? luq.object(last) : nullptr;
            lup.remove(last);
            if (last < luq.count())
                luq.remove(last);
            delete source.data();
            if (auto* ds = qobject_cast<db::DataSet*>(query.data()))
                release(ds);
        }
    }
}

void TCard::UpdateTables() {
    QList<QPointer<db::DataSet>> mine;
    for (int i = FWap->DataSets.count() - 1; i >= LnkPos; --i)
        mine << qobject_cast<db::DataSet*>(FWap->DataSets.object(i));
    for (const QPointer<db::DataSet>& ds : mine) {
        if (!ds || !editing(ds))
            continue;
        try {
            ds->post();
        } catch (...) {
            if (ds)
                ds->cancel();
            throw;
        }
    }
}
