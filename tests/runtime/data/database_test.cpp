// The card's database layer over a real SQLite file: the driver families,
// tables and queries made, reused and run as commands, statement text with
// the card's values, and what a card declared closed when it ends.
#include "runtime/cardfixture.h"
#include "runtime/data/sqlsubst.h"
#include "common/sqlite_file.h"
#include "platform/db/datasource.h"
#include "platform/db/sqldataset.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "runtime/data/runquery.h"

#include "calc/mysys.h"

#include <QPointer>
#include <gtest/gtest.h>

using cardtest::Doc;
using var::Variant;

namespace {

// A document whose card "c" has run (an empty SUB card), over a SQLite file
// holding users(id, name, qty) with Ann and Bob.
struct Card {
    // Declared before the document because members are destroyed in reverse order: the document
    // holds only a raw pointer to this connection, so it has to go first.
    qktest::SqliteFile db;
    Doc doc;
    TCard* c = nullptr;

    // The defaulted empty driver selects the engine family. The driver, session name and
    // connection are in place before the deck loads and runs.
    explicit Card(const QString& driver = QString()) {
        db.exec("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL, qty INTEGER)");
        db.exec("INSERT INTO users VALUES (1, 'Ann', NULL), (2, 'Bob', 5)");
        doc.wap.FDriver = driver;
        doc.wap.FSessionName = "MySession";
        doc.wap.Connection = db.conn.get();
        doc.load(cardtest::deck(""));
        doc.wap.Run();
        c = doc.card("c");
        // Errors logged from here on carry this line, which is why expected log entries start with
        // "000003=". A test that wants another number sets its own line afterwards.
        doc.wap.SetCurrentLine(3);
    }
    // Goes through the MySQL style of substitution, as a card's statement does. With an empty name
    // the SQL runs at once as a command and the result is null; with a name it makes or reuses a
    // dataset.
    db::DataSet* query(const QString& sql, const QString& name) { return c->CreateQuery(c->MySQL(sql), name, false); }
    int count(const QString& sql, const QString& name = "q") {
        db::DataSet* q = query(sql, name);
        if (!q) return -1;
        if (!q->active()) q->open();
        return q->recordCount();
    }
    // Reads the table through the file and not through the card's datasets, so a row that is still
    // being edited or inserted does not show up here.
    QStringList names() { return db.rows("SELECT name FROM users ORDER BY id"); }
};


// One input text with what it must become in each of the two styles, MySQL() and MSSQL().
struct StyleCase {
    const char* text;
    const char* mysql;
    const char* mssql;
};

TEST(CardSql, TextOfEachStyleWithTheCardsValues) {
    Card r;
    // A process-wide setting that shapes the date expected from the MySQL style. It is reset after
    // the loop so that other tests don't see it.
    rtl::FormatSettings::global().shortDateFormat = "yyyy/mm/dd";
    // Opening leaves the cursor on the first row, Ann, whose qty is NULL. The $ds.name and $ds.qty
    // cases both depend on that position.
    r.c->CreateTable("ds", "users", "", "", false)->open();   // on Ann
    TParser& ev = r.doc.ev();
    ev.SetVar("id", 4);
    ev.SetVar("a", QString("x"));
    // A number goes in bare in both styles, whereas the string in a is quoted only by MSSQL:
    // $(a)$(b) gives x2.5 in one and 'x'2.5 in the other.
    ev.SetVar("b", 2.5);
    // The MySQL style adds no quotes and turns the inner quote into a backtick; the MSSQL style
    // wraps the value in quotes and doubles the inner one.
    ev.SetVar("name", QString("O'Brien"));
    // The MySQL style doubles the colon and the backslash, the MSSQL style keeps both as they are.
    // The expected values look longer because C++ escapes each backslash again.
    ev.SetVar("path", QString("C:\\tmp"));
    ev.SetVar("flag", true);
    // The time of day tells the styles apart: MySQL writes date and time, MSSQL only the date,
    // with dashes whatever the short date format is.
    ev.SetVar("when", Variant::fromDate(rtl::EncodeDate(2014, 8, 5) + rtl::EncodeTime(10, 0, 0, 0)));
    const StyleCase cases[] = {
        {"select * from t where id = $(id + 1)", "select * from t where id = 5", "select * from t where id = 5"},
        {"$(a)$(b)|$$x", "x2.5|$x", "'x'2.5|$x"},
        {"$(Length(Trim(Upper(' ab '))))", "2", "2"},
        {"$ds.name/$DS.Name", "Ann/Ann", "'Ann'/'Ann'"},
        // a null field: replaced with the MySQL style's null replacement, not in the other
        {"$ds.qty", "0", "Null"},
        {"$name $path", "O`Brien C::\\\\tmp", "'O''Brien' 'C:\\tmp'"},
        {"$flag", "Null", "Null"},
        {"$when", "2014/08/05 10:00:00", "'2014-08-05'"},
    };
    for (const StyleCase& c : cases) {
        EXPECT_EQ(r.c->MySQL(c.text).text().toStdString(), c.mysql) << c.text;
        EXPECT_EQ(r.c->MSSQL(c.text).text().toStdString(), c.mssql) << c.text;
    }
    rtl::FormatSettings::reset();
    EXPECT_TRUE(r.doc.log.lines().isEmpty()) << r.doc.log.lines().join('|').toStdString();
    // a failed evaluation: logged under the line, "Null" in the text, the red mark in HTML output
    r.doc.wap.HTML.clear();
    EXPECT_EQ(r.c->MySQL("a = $(1+) and b = $(nosuch)").text(), "a = Null and b = Null");
    EXPECT_EQ(r.doc.log.lines(), QStringList({"000003=Stack count error"}));
    EXPECT_EQ(r.doc.wap.HTML, cardtest::kRed + cardtest::kRed);
}

// A driver name and session lock mode, with the family and lock the card must derive from them.
// Both are matched by exact case: "mydac" falls to the engine family and "pessimistic" gives no
// lock.
struct FamilyCase {
    const char* driver;
    const char* lockMode;   // the session value; nullptr: none
    TCard::TFamily family;
    db::LockMode lock;
};

TEST(CardDatabase, DriverFamiliesMakeTheirTables) {
    const FamilyCase cases[] = {
        {"MYDAC", "Optimistic", TCard::TFamily::Devart, db::LockMode::Optimistic},
        {"MSDAC", "Pessimistic", TCard::TFamily::Devart, db::LockMode::Pessimistic},
        {"MYDAC", "pessimistic", TCard::TFamily::Devart, db::LockMode::None},
        {"MYDAC", nullptr, TCard::TFamily::Devart, db::LockMode::None},
        {"", "Optimistic", TCard::TFamily::Engine, db::LockMode::None},
        {"mydac", nullptr, TCard::TFamily::Engine, db::LockMode::None},
        {"BDE", nullptr, TCard::TFamily::Engine, db::LockMode::None},
    };
    for (const FamilyCase& c : cases) {
        Card r(c.driver);
        // The session list is shared by the whole process, so values left by an earlier case would
        // otherwise decide this one's lock mode. It is cleared again at the end of the round.
        SessionList().clear();
        if (c.lockMode) SessionList().setValue("LockMode", c.lockMode);
        EXPECT_EQ(r.c->Family(), c.family) << c.driver;
        // The third argument means different things per family: Devart tables take "name desc" as
        // the fields to order by, engine tables as the name of an index. The checks below expect
        // the unused property to stay empty.
        auto* t = qobject_cast<db::Table*>(r.c->CreateTable("Cust", "users", "name desc", "id", true));
        ASSERT_NE(t, nullptr) << c.driver;
        EXPECT_FALSE(t->active());
        EXPECT_EQ(t->objectName(), "Cust");
        EXPECT_EQ(component::ownerOf(t), r.doc.wap.DM());
        EXPECT_EQ(t->connection, r.db.conn.get());
        EXPECT_TRUE(t->readOnly);
        EXPECT_EQ(t->indexFieldNames, "id");
        EXPECT_EQ(t->lockMode, c.lock) << c.driver;
        const bool devart = c.family == TCard::TFamily::Devart;
        EXPECT_EQ(t->orderFields, devart ? "name desc" : "") << c.driver;
        EXPECT_EQ(t->indexName, devart ? "" : "name desc") << c.driver;
        EXPECT_EQ(t->databaseName, devart ? "" : "Tarvesk") << c.driver;
        EXPECT_EQ(t->sessionName, devart ? "" : "MySession") << c.driver;
        // Lookup ignores case: the table was registered as "Cust". The data module compares names
        // the same way, so "cust" is refused next.
        EXPECT_EQ(r.c->GetTable("CUST"), t);
        // registered again under the same name: the data module refuses it
        try {
            r.c->CreateTable("cust", "users", "", "", false);
            ADD_FAILURE() << c.driver;
        } catch (const component::ComponentError& e) {
            EXPECT_EQ(e.message(), "A component named cust already exists");
        }
        // The refused call must leave no second entry behind in the list.
        EXPECT_EQ(r.doc.wap.DataSets.count(), 1);
        // Devart queries post to their table; the engine's are read-only
        auto* q = qobject_cast<db::Query*>(r.query("select * from users", "q"));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->live, devart);
        EXPECT_EQ(q->databaseName, devart ? "" : "Tarvesk");
        SessionList().clear();
    }
}

// The DBX family registers the name but makes no object, so code that walks DataSets has to cope
// with null entries.
TEST(CardDatabase, DbxMakesNoDatasets) {
    Card r("DBX");
    EXPECT_EQ(r.c->Family(), TCard::TFamily::None);
    EXPECT_EQ(r.c->CreateTable("Cust", "users", "", "", false), nullptr);
    ASSERT_EQ(r.doc.wap.DataSets.count(), 1);
    EXPECT_EQ(r.doc.wap.DataSets[0], "Cust");
    EXPECT_EQ(r.doc.wap.DataSets.object(0), nullptr);
    EXPECT_EQ(r.c->GetTable("Cust"), nullptr);
    // The name is already listed with a null object. The result is null as well, but this counts
    // as no error: IsExit stays false below, unlike a name that belongs to a table.
    EXPECT_EQ(r.query("select * from users", "Cust"), nullptr);
    EXPECT_EQ(r.query("insert into users values (3, 'Cy', 1)", ""), nullptr);
    EXPECT_EQ(r.doc.wap.DataSets.count(), 1);
    EXPECT_EQ(r.names(), QStringList({"Ann", "Bob"}));   // nothing ran
    EXPECT_FALSE(r.c->IsExit);
    // an entry without a dataset is absent to expressions too
    EXPECT_EQ(r.c->MySQL("$Cust.name").text(), "Null");
    r.c->CloseTables();
    EXPECT_EQ(r.doc.wap.DataSets.count(), 0);
}

TEST(CardDatabase, QueriesAreReusedByName) {
    Card r;
    // A new query comes back closed; the caller decides when it opens.
    db::DataSet* q = r.query("select * from users where id = 1", "Q1");
    ASSERT_NE(q, nullptr);
    EXPECT_NE(qobject_cast<TRunQuery*>(q), nullptr);
    EXPECT_FALSE(q->active());
    q->open();
    EXPECT_EQ(q->fieldByName("name")->asString(), "Ann");
    // the same name again (in any case): the statement replaced, closed and opened again
    EXPECT_EQ(r.query("select * from users where id = 2", "q1"), q);
    // It is active without another open() because it was open when its statement was replaced.
    EXPECT_TRUE(q->active());
    EXPECT_EQ(q->fieldByName("name")->asString(), "Bob");
    EXPECT_EQ(r.doc.wap.DataSets.count(), 1);
    // an engine query is read-only
    try {
        q->insert();
        ADD_FAILURE();
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.message, "Cannot modify a read-only dataset");
    }
    // a name registered to a table: logged, and the card's block ends
    r.c->CreateTable("T", "users", "", "", false);
    // "t" finds the table T whatever the case, and a table can't take a statement, so the result
    // is null and IsExit is set.
    EXPECT_EQ(r.query("select 1", "t"), nullptr);
    EXPECT_TRUE(r.c->IsExit);
    EXPECT_EQ(r.doc.log.lines(), QStringList({"000003=dataset t is not a query"}));
}

// A command text, the users left after it and the error it logs. An empty log text also means that
// the card goes on, since IsExit is checked against it.
struct CommandCase {
    const char* what;
    const char* sql;
    QStringList names;   // users afterwards
    const char* log;     // the line logged under line 7, or ""
};

// Statements run in order and nothing is rolled back. In the second case the update to A2 stays,
// the insert fails and the delete is not reached, so A2 and Bob remain. In the third the unclosed
// "$(" is found while the text is prepared, so even the valid delete before it does not run.
TEST(CardDatabase, CommandsRunEveryStatementUntilOneFails) {
    const CommandCase cases[] = {
        {"two statements", "insert into users values (3, 'Cy', 1);\ninsert into users values ($(1+3), 'Di', 2);",
         {"Ann", "Bob", "Cy", "Di"}, ""},
        {"the second fails", "update users set name = 'A2' where id = 1; insert into nosuch values(1); delete from users",
         {"A2", "Bob"}, "000007=no such table: nosuch"},
        {"refused before anything runs", "delete from users; select $(1+", {"Ann", "Bob"},
         "000007=unclosed \"$(\" in the SQL text"},
    };
    for (const CommandCase& c : cases) {
        Card r;
        // Replaces the 3 set by the Card constructor, so the logged number shows that the current
        // line is used.
        r.doc.wap.SetCurrentLine(7);
        EXPECT_EQ(r.query(c.sql, ""), nullptr) << c.what;
        EXPECT_EQ(r.names(), c.names) << c.what;
        EXPECT_EQ(r.c->IsExit, *c.log != 0) << c.what;
        EXPECT_EQ(r.doc.log.lines(), *c.log ? QStringList{c.log} : QStringList()) << c.what;
        EXPECT_TRUE(r.doc.wap.DataSets.isEmpty()) << c.what;
    }
}

TEST(CardDatabase, AfterAFailingCommandTheCardRunsNothingMore) {
    qktest::SqliteFile db;
    Doc doc;
    doc.wap.Connection = db.conn.get();
    // Set before the run because the card's setvar computes n+1 from it: the run takes n from 0 to
    // 1.
    doc.ev().SetVar("n", 0);
    doc.load(cardtest::deck("<setvar name=\"n\" value=\"n+1\"/>"));
    doc.wap.Run();
    TCard* card = doc.card("c");
    EXPECT_EQ(doc.ev().GetVar(u"n").toInt(), 1);
    doc.wap.SetCurrentLine(7);
    card->CreateQuery(card->MySQL("insert into nosuch values(1)"), "", false);
    // Runs the card's block a second time. IsExit, set by the failing insert, has to stop it
    // before the setvar; otherwise n would become 2.
    card->ParseBlock(card->MyTag);
    EXPECT_TRUE(card->IsExit);
    EXPECT_EQ(doc.ev().GetVar(u"n").toInt(), 1);
    EXPECT_EQ(doc.log.lines(), QStringList({"000007=no such table: nosuch"}));
}

TEST(CardDatabase, DatasetQueriesAreOneStatementAndWarnAfterTheyRan) {
    Card r;
    r.doc.ev().SetVar("v", QString("1 or 1=1"));
    // Two statements are fine for a command, but a named dataset has one result, so the text is
    // refused and no entry is registered.
    EXPECT_EQ(r.query("select 1; select 2", "two"), nullptr);
    EXPECT_TRUE(r.c->IsExit);
    EXPECT_EQ(r.doc.log.lines(), QStringList({"000003=the SQL of dataset two holds more than one statement"}));
    EXPECT_TRUE(r.doc.wap.DataSets.isEmpty());

    Card w;
    w.doc.ev().SetVar("v", QString("1 or 1=1"));
    // Created while the current line is 3. The line moves to 9 before the open, and the warning
    // must still name 3, the line where the query was declared.
    db::DataSet* q = w.query("select * from users where id = $v", "q");
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(w.doc.log.lines().isEmpty());   // not run yet
    w.doc.wap.SetCurrentLine(9);
    q->open();
    // As one text value "1 or 1=1" equals no id, so no row matches. Pasted into the statement as
    // SQL it would have matched both rows.
    EXPECT_EQ(q->recordCount(), 0);
    EXPECT_EQ(w.doc.log.lines(), QStringList({QString("000003=") + sqlsubst::kTextBound}));

    // a statement that fails keeps its line for its own error
    Card f;
    f.doc.ev().SetVar("v", QString("x"));
    db::DataSet* bad = f.query("select * from nosuch where id = $v", "bad");
    ASSERT_NE(bad, nullptr);
    // Opening raises to the caller and logs nothing, not even the warning about the bound value.
    // The command below logs its own error in place of that warning.
    EXPECT_THROW(bad->open(), db::DatabaseError);
    EXPECT_TRUE(f.doc.log.lines().isEmpty());
    f.query("delete from nosuch where id = $v", "");
    EXPECT_EQ(f.doc.log.lines(), QStringList({"000003=no such table: nosuch"}));
}

// Fills the document's lists with the kinds of entry CloseTables can meet: pending rows, a null
// object, a dataset freed elsewhere, paired lookups, and entries added while it is working.
// Afterwards only what stood before the marked positions may be left.
TEST(CardDatabase, CloseTablesPostsClosesAndCutsTheListsBack) {
    Card r;
    // what was there before the card's run stays
    db::DataSet* earlier = r.c->CreateTable("Earlier", "users", "", "", false);
    auto* earlierSource = new db::DataSource;
    r.doc.wap.DataSources.addObject("earlierSource", earlierSource);
    r.doc.wap.Lup.addObject("lupearlier", nullptr);
    r.doc.wap.Luq.addObject("lupearlier", nullptr);
    // These three positions mark where the card's own entries begin. Each is 1 here, so index 0 of
    // every list survives. Lup and Luq share LupPos, which works only while the two lists grow in
    // pairs.
    r.c->SrcPos = r.doc.wap.DataSources.count();
    r.c->LnkPos = r.doc.wap.DataSets.count();
    r.c->LupPos = r.doc.wap.Lup.count();

    db::DataSet* t = r.c->CreateTable("T1", "users", "", "", false);
    // fields made for the dataset, as a declaration makes them, go with it
    t->fieldDefs().update();
    // Makes the fields T1id, T1name and T1qty in the data module. They hold those names there
    // until the table goes, which the last checks rely on.
    for (int i = 0; i < t->fieldDefs().count(); ++i) {
        db::Field* f = t->fieldDefs().createField(i, r.doc.wap.DM());
        component::setName(f, "T1" + f->fieldName());
    }
    const QPointer<db::Field> fieldAlive(t->fieldByName("name"));
    ASSERT_EQ(component::findComponent(r.doc.wap.DM(), u"T1name"), fieldAlive.data());
    t->open();
    // Left in insert state on purpose: CloseTables has to post this row before it frees the table.
    t->append();
    t->fieldByName("id")->setValue(3);
    t->fieldByName("name")->setValue(QString("Cy"));
    QPointer<db::DataSet> tAlive(t);
    // an event block of the post declares another table, left in insert
    // state, and a data source
    db::DataSource lateSource;
    // Runs inside CloseTables, when T1's row is posted, so both lists grow while they are being
    // emptied. T2's pending row must be posted as well, hence Di in the expected names, and its
    // entry must go too.
    t->afterPost = [&r, &lateSource](db::DataSet&) {
        r.doc.wap.DataSources.addObject("late", &lateSource);
        db::DataSet* t2 = r.c->CreateTable("T2", "users", "", "", false);
        t2->open();
        t2->append();
        t2->fieldByName("id")->setValue(4);
        t2->fieldByName("name")->setValue(QString("Di"));
    };
    db::DataSet* gone = r.c->CreateTable("Gone", "users", "", "", false);
    r.c->CreateQuery(r.c->MySQL("select * from users"), "Q", false)->open();
    // An entry without an object, as the DBX family leaves it, has to be skipped without being
    // dereferenced.
    r.doc.wap.DataSets.addObject("dbx", nullptr);
    auto* source = new db::DataSource;
    source->setDataSet(t);
    r.doc.wap.DataSources.addObject("src", source);
    // CreateQuery registers the lookup in DataSets. The entry is taken out below so that the query
    // is listed only in Lup and is not closed twice.
    db::DataSet* lookup = r.c->CreateQuery(r.c->MySQL("select name from users"), "lupusers", false);
    auto* lookupSource = new db::DataSource;
    lookupSource->setDataSet(lookup);
    // lookups live in their own lists, paired
    r.doc.wap.DataSets.remove(r.doc.wap.DataSets.indexOf(u"lupusers"));
    r.doc.wap.Lup.addObject("lupusers", lookup);
    r.doc.wap.Luq.addObject("lupusers", lookupSource);
    // Guarded pointers turn null when their object is deleted, so they can show that CloseTables
    // frees the lookup query and its source, in contrast to the entries of DataSources.
    const QPointer<QObject> lookupAlive(lookup), lookupSourceAlive(lookupSource);
    delete gone;   // freed elsewhere: its entry reads empty

    r.c->CloseTables();
    EXPECT_EQ(r.names(), QStringList({"Ann", "Bob", "Cy", "Di"}));
    EXPECT_FALSE(tAlive);
    EXPECT_FALSE(fieldAlive);
    EXPECT_FALSE(lookupAlive);
    EXPECT_FALSE(lookupSourceAlive);
    EXPECT_EQ(r.doc.wap.DataSets.toStringList(), QStringList({"Earlier"}));
    EXPECT_EQ(r.doc.wap.DataSets.object(0), earlier);
    EXPECT_EQ(r.doc.wap.DataSources.toStringList(), QStringList({"earlierSource"}));
    EXPECT_EQ(r.doc.wap.Lup.toStringList(), QStringList({"lupearlier"}));
    EXPECT_EQ(r.doc.wap.Luq.toStringList(), QStringList({"lupearlier"}));
    // the card window keeps its data source, now without a dataset
    EXPECT_EQ(source->dataSet(), nullptr);
    // CloseTables only drops the entries of DataSources and does not delete their objects, so the
    // test frees both itself.
    delete source;
    delete earlierSource;
    // the names are free again for the card's next run
    EXPECT_EQ(component::findComponent(r.doc.wap.DM(), u"T1name"), nullptr);
    // Creating T1 again would raise a ComponentError if the old table still held its name in the
    // data module.
    EXPECT_NE(r.c->CreateTable("T1", "users", "", "", false), nullptr);
}

// The lists are emptied from the end, so the place of the failing table decides what is left: Last
// is already closed, Bad raises, and First has not been reached.
TEST(CardDatabase, AFailingPostInCloseTablesRaisesAndKeepsTheRest) {
    Card r;
    db::DataSet* first = r.c->CreateTable("First", "users", "", "", false);
    db::DataSet* bad = r.c->CreateTable("Bad", "users", "", "", false);
    db::DataSet* last = r.c->CreateTable("Last", "users", "", "", false);
    bad->open();
    bad->append();
    // Duplicates a primary key. The error comes only when CloseTables posts the row, not here.
    bad->fieldByName("id")->setValue(1);   // the key of Ann
    bad->fieldByName("name")->setValue(QString("again"));
    EXPECT_THROW(r.c->CloseTables(), db::DatabaseError);
    EXPECT_EQ(r.doc.wap.DataSets.toStringList(), QStringList({"First", "Bad"}));
    EXPECT_EQ(r.doc.wap.DataSets.object(0), first);
    // The failed table stays registered with its object.
    EXPECT_EQ(r.doc.wap.DataSets.object(1), bad);
    Q_UNUSED(last);
}

TEST(CardDatabase, UpdateTablesPostsOrCancelsAndRaises) {
    Card r;
    db::DataSet* a = r.c->CreateTable("A", "users", "", "", false);
    db::DataSet* b = r.c->CreateTable("B", "users", "", "", false);
    a->open();
    a->edit();
    a->fieldByName("name")->setValue(QString("Ann2"));
    // Unlike CloseTables this posts the edit and leaves the table open, back in browse state.
    r.c->UpdateTables();
    EXPECT_EQ(a->state(), db::DataSetState::Browse);
    EXPECT_EQ(r.names(), QStringList({"Ann2", "Bob"}));
    // Opened only after A was posted, so B reads "Ann2"; this is the value the cancelled edit must
    // return to.
    b->open();
    b->edit();
    b->fieldByName("name")->setValue(Variant::null());   // NOT NULL
    // The post breaks NOT NULL. The error reaches the caller, but the edit is cancelled first, so
    // the table is not stuck in edit state.
    EXPECT_THROW(r.c->UpdateTables(), db::DatabaseError);
    EXPECT_EQ(b->state(), db::DataSetState::Browse);
    EXPECT_EQ(b->fieldByName("name")->asString(), "Ann2");
}

TEST(CardDatabase, PrimaryDataSetIsTheCurrentSources) {
    Card r;
    EXPECT_EQ(r.c->GetPrimaryDataSet(), nullptr);
    db::DataSet* t = r.c->CreateTable("T", "users", "", "", false);
    db::DataSource source;
    source.setDataSet(t);
    // SL is the index into Sources, and 0 stands for no source at all. Filling slot 1 therefore
    // changes nothing until SL is 1.
    r.c->Sources[1] = &source;
    EXPECT_EQ(r.c->GetPrimaryDataSet(), nullptr);   // depth 0: none
    r.c->SL = 1;
    EXPECT_EQ(r.c->GetPrimaryDataSet(), t);
    // The source is a local that is destroyed before the card, so the card must not keep pointing
    // to it.
    r.c->SL = 0;
    r.c->Sources[1] = nullptr;
}

} // namespace

namespace {

// A form style and whether the card's tables are closed at the end of Run(): they are for SDI,
// while for MDI they stay open.
struct StyleEndCase {
    const char* formStyle;
    bool closed;
};

TEST(CardDatabase, AModalCardsTablesAreClosedWhenItsRunEnds) {
    for (const StyleEndCase& c : {StyleEndCase{"SDI", true}, StyleEndCase{"MDI", false}}) {
        qktest::SqliteFile db;
        db.exec("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
        Doc doc;
        doc.wap.Connection = db.conn.get();
        doc.wap.FFormStyle = c.formStyle;
        QPointer<db::DataSet> made;
        // a statement of the card declares a table and leaves a record in it
        doc.ev().AddFunction0Param("DECLARE", [&doc, &made] {
            // Looked up at call time, because the deck is loaded only after this function is
            // registered. The setvar of the card calls it during Run().
            TCard* card = doc.wap.FDeck->GetCard(0);
            made = card->CreateTable("T", "users", "", "", false);
            made->open();
            made->append();
            // The id is left out, as SQLite assigns an INTEGER PRIMARY KEY itself. The row is not
            // posted here, so it reaches the file only if the run's end closes the table.
            made->fieldByName("name")->setValue(QString("Cy"));
            return Variant(0);
        });
        doc.load(cardtest::deck("<setvar name=\"x\" value=\"DECLARE()\"/>"));
        doc.wap.Run();
        // The guarded pointer is null once the table was freed. For MDI the table lives on with
        // its row pending, so one entry stays listed and the file has no rows.
        EXPECT_EQ(made.isNull(), c.closed) << c.formStyle;
        EXPECT_EQ(doc.wap.DataSets.count(), c.closed ? 0 : 1) << c.formStyle;
        EXPECT_EQ(db.rows("SELECT name FROM users"), c.closed ? QStringList{"Cy"} : QStringList()) << c.formStyle;
    }
}

} // namespace
