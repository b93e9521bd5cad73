// The events of a declared table as a deck's onevent blocks see them, over
// an SQLite file: the order of the blocks for open, scrolling, insert, edit,
// post, cancel and delete, calculated values as they follow, a post that
// fails, the values kept when an insert starts, the delete guard, field
// events and state changes of a data source.
#include "sqldoc.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using decltest::SqlDoc;

// The quantities 5, 10 and 15 differ so that the doubled value tells the rows apart: a trace of
// 10, 20 or 30 names the first, second or third row. The two-column primary key gives the failing
// post something to collide with.
const char* kSchema =
    "CREATE TABLE orders (id INTEGER, part INTEGER, qty INTEGER, note VARCHAR(20), PRIMARY KEY (id, part));"
    "INSERT INTO orders VALUES (1, 1, 5, 'one');"
    "INSERT INTO orders VALUES (2, 1, 10, 'two');"
    "INSERT INTO orders VALUES (3, 1, 15, 'three')";

// Each word serves twice in tracedTable: as the type of an onevent block and as the text that
// block adds to the trace.
const QStringList kWords = {"onnewrecord", "beforeinsert", "afterinsert", "beforeedit", "afteredit",
                            "beforedelete", "afterdelete", "beforepost", "afterpost", "beforecancel",
                            "aftercancel", "beforescroll", "afterscroll"};

// A table declaration with a block for every dataset event; the afterscroll
// block also writes the calculated value of the row it lands on.
QString tracedTable() {
    // The field dbl has no column in the orders table. It is declared with a type and an
    // expression, so its value is worked out from qty of the current row, such as 5 * 2 = 10 on
    // the first one.
    QString body = QStringLiteral(
        "<dbtable tablename=\"orders\" indexfieldnames=\"id;part\">\n"
        "<field fieldname=\"id\"/><field fieldname=\"part\"/><field fieldname=\"qty\"/><field fieldname=\"note\"/>\n"
        "<field fieldname=\"dbl\" type=\"integer\" value=\"orders.qty * 2\"/>\n");
    for (const QString& w : kWords) {
        // The $(orders.dbl) part is filled in when the block runs, not here. The trace therefore
        // shows whether the calculated value already belongs to the new row at the moment
        // afterscroll runs.
        const QString item = w == u"afterscroll" ? QStringLiteral("afterscroll($(orders.dbl))") : w;
        body += QStringLiteral("<onevent type=\"%1\"><setvar name=\"trace\" value=\"trace + '%2;'\"/></onevent>\n")
                    .arg(w, item);
    }
    return body + QStringLiteral("</dbtable>");
}

// One operation on a freshly opened table and the blocks it is expected to run, in order. The
// operation starts on the first row.
struct TraceCase {
    const char* name;
    std::function<void(db::DataSet&)> act;
    QString trace;  // after the open's own afterscroll
};

void set(db::DataSet& d, const char* field, int v) { d.fieldByName(QString::fromLatin1(field))->setAsInteger(v); }

TEST(DeclaredTableEvents, BlocksRunInTheOrderOfTheDatasetsOperations) {
    // Where a scroll ends shows in the number: an appended row has no qty yet, so its afterscroll
    // gives 0, while a cancelled insert returns to the first row and gives 10 between beforecancel
    // and aftercancel. A delete lands on the row that followed, hence 20. The delete case sets no
    // FState, so it relies on the state SqlDoc starts with letting deletes through.
    const TraceCase cases[] = {
        {"open", [](db::DataSet&) {}, ""},
        {"next", [](db::DataSet& d) { d.next(); }, "beforescroll;afterscroll(20);"},
        {"last then first",
         [](db::DataSet& d) {
             d.last();
             d.first();
         },
         "beforescroll;afterscroll(30);beforescroll;afterscroll(10);"},
        {"insert and post",
         [](db::DataSet& d) {
             d.append();
             set(d, "id", 9);
             set(d, "part", 1);
             set(d, "qty", 1);
             d.post();
         },
         "beforeinsert;beforescroll;onnewrecord;afterinsert;afterscroll(0);beforepost;afterpost;"},
        {"edit and post",
         [](db::DataSet& d) {
             d.edit();
             set(d, "qty", 50);
             d.post();
         },
         "beforeedit;afteredit;beforepost;afterpost;"},
        {"edit and cancel",
         [](db::DataSet& d) {
             d.edit();
             d.cancel();
         },
         "beforeedit;afteredit;beforecancel;aftercancel;"},
        {"insert and cancel",
         [](db::DataSet& d) {
             d.append();
             d.cancel();
         },
         "beforeinsert;beforescroll;onnewrecord;afterinsert;afterscroll(0);beforecancel;beforescroll;afterscroll(10);"
         "aftercancel;"},
        {"delete", [](db::DataSet& d) { d.remove(); }, "beforedelete;beforescroll;afterdelete;afterscroll(20);"},
    };
    // A new document and database for each case, because the cases change rows and the expected
    // numbers count on the rows of kSchema.
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        // The variable has to be there before the document runs: opening the table already runs
        // the afterscroll block, which appends to trace.
        doc.vars = {{QStringLiteral("trace"), var::Variant(QString())}};
        doc.run(tracedTable());
        db::DataSet* ds = doc.ds("orders");
        ASSERT_TRUE(ds && ds->active()) << doc.logLines().join('\n').toStdString();
        // Opening runs afterscroll without a beforescroll, and the calculated value is ready by
        // then: qty 5 gives 10.
        EXPECT_EQ(doc.var("trace"), QStringLiteral("afterscroll(10);")) << c.name;
        // Drops the entry made by the open, so that the comparison below sees just the blocks of
        // the operation.
        doc.wap->Evaluator->SetVar(QStringLiteral("trace"), var::Variant(QString()));
        c.act(*ds);
        EXPECT_EQ(doc.var("trace").toStdString(), c.trace.toStdString()) << c.name;
        EXPECT_TRUE(doc.logLines().isEmpty()) << c.name << doc.logLines().join('\n').toStdString();
    }
}

// The new row repeats the key (1, 1), so the database refuses it after beforepost has run. The
// record is then cancelled, with the cancel and scroll blocks, before the exception leaves post(),
// and afterpost does not run.
TEST(DeclaredTableEvents, AFailingPostCancelsTheRecordAndTheErrorReachesTheCaller) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.vars = {{QStringLiteral("trace"), var::Variant(QString())}};
    doc.run(tracedTable());
    db::DataSet* ds = doc.ds("orders");
    ASSERT_TRUE(ds && ds->active());
    doc.wap->Evaluator->SetVar(QStringLiteral("trace"), var::Variant(QString()));
    ds->append();
    set(*ds, "id", 1);  // the key of the first row
    set(*ds, "part", 1);
    // Emptied a second time to leave out the blocks run by append(), so the expected text starts
    // at beforepost.
    doc.wap->Evaluator->SetVar(QStringLiteral("trace"), var::Variant(QString()));
    EXPECT_THROW(ds->post(), db::DatabaseError);
    // The cancel takes the cursor back to the row the insert started from, the first one, so the
    // scroll inside it reports 10.
    EXPECT_EQ(doc.var("trace"), QStringLiteral("beforepost;beforecancel;beforescroll;afterscroll(10);aftercancel;"));
    EXPECT_EQ(ds->state(), db::DataSetState::Browse);
    EXPECT_EQ(ds->recordCount(), 3);
    // Counted in the database as well as in the dataset: the refused row must be in neither.
    EXPECT_EQ(doc.scalar("select count(*) from orders").toInt(), 3);
    // Through a window's event handler the error is shown once and the event ends.
    ds->append();
    set(*ds, "id", 1);
    set(*ds, "part", 1);
    // RunEvent catches what post() throws and reports it through its result, false, instead of
    // passing the exception on.
    EXPECT_FALSE(doc.wap->RunEvent([&] { ds->post(); }));
    // Neither the dialogs nor the log were emptied after the direct post above. A count of one
    // therefore also shows that the direct post reported nothing itself and left that to its
    // caller.
    EXPECT_EQ(doc.dialogs.transcript().size(), 1);
    EXPECT_EQ(doc.logLines().size(), 1);
    EXPECT_EQ(ds->state(), db::DataSetState::Browse);
}

// The locate attribute opens the table on the row with key (2, 1), so the kept values cannot be
// confused with those of the first row. The beforeinsert block still reads that row, which shows
// it runs before the dataset moves to the new record.
TEST(DeclaredTableEvents, AnInsertKeepsTheRecordItStartsFromAfterItsBlock) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(QStringLiteral("<dbtable tablename=\"orders\" indexfieldnames=\"id;part\" locate=\"2;1\" indexname=\"id;part\">\n"
                           "<field fieldname=\"id\"/><field fieldname=\"part\"/><field fieldname=\"qty\"/>"
                           "<field fieldname=\"note\"/>\n"
                           "<field fieldname=\"dbl\" type=\"integer\" value=\"orders.qty * 2\"/>\n"
                           "<onevent type=\"beforeinsert\"><setvar name=\"seen\" value=\"orders.note\"/></onevent>\n"
                           "</dbtable>"));
    db::DataSet* ds = doc.ds("orders");
    ASSERT_TRUE(ds && ds->active()) << doc.logLines().join('\n').toStdString();
    ASSERT_EQ(ds->fieldByName("id")->asInteger(), 2);
    TCard* card = doc.card();
    // The table declares five fields, which take slots 0 to 4. The marker in slot 5 shows that
    // slots past the last field keep what they held.
    card->Ole.setElement(5, var::Variant(QStringLiteral("untouched")));
    ds->append();
    EXPECT_EQ(doc.var("seen"), QStringLiteral("two"));
    // Slots follow the order of the declared fields, and the calculated one is kept too: qty 10
    // gives 20 in slot 4.
    const var::Variant want[] = {var::Variant(2), var::Variant(1), var::Variant(10), var::Variant(QStringLiteral("two")),
                                 var::Variant(20), var::Variant(QStringLiteral("untouched"))};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(card->Ole.element(i).identical(want[i])) << i << ": " << var::VarToStr(card->Ole.element(i)).toStdString();
}

// A refused delete ends silently: RunEvent returns false, the row stays in the dataset and the
// database, and neither log nor dialogs get an entry. The variable ran stays empty with state -1,
// so the guard comes before the beforedelete block.
TEST(DeclaredTableEvents, DeletesRunOnlyWhenTheDocumentsStateIsOne) {
    for (const int state : {-1, 1}) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.run(QStringLiteral("<dbtable tablename=\"orders\">\n"
                               "<onevent type=\"beforedelete\"><setvar name=\"ran\" value=\"1\"/></onevent>\n"
                               "</dbtable>"));
        db::DataSet* ds = doc.ds("orders");
        ASSERT_TRUE(ds);
        doc.wap->FState = state;
        const bool done = doc.wap->RunEvent([&] { ds->remove(); });
        EXPECT_EQ(done, state == 1);
        EXPECT_EQ(ds->recordCount(), state == 1 ? 2 : 3) << state;
        EXPECT_EQ(doc.scalar("select count(*) from orders").toInt(), state == 1 ? 2 : 3) << state;
        EXPECT_EQ(doc.var("ran"), state == 1 ? QStringLiteral("1") : QString()) << state;
        EXPECT_TRUE(doc.logLines().isEmpty()) << state;
        EXPECT_TRUE(doc.dialogs.transcript().isEmpty()) << state;
    }
}

// The two types differ just in case and so name the same event. The later declaration neither
// replaces the first nor runs after it.
TEST(DeclaredTableEvents, TheFirstOfTwoBlocksOfOneEventRuns) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(QStringLiteral("<dbtable tablename=\"orders\">\n"
                           "<onevent type=\"afterpost\"><setvar name=\"which\" value=\"'first'\"/></onevent>\n"
                           "<onevent type=\"AFTERPOST\"><setvar name=\"which\" value=\"'second'\"/></onevent>\n"
                           "</dbtable>"));
    db::DataSet* ds = doc.ds("orders");
    ASSERT_TRUE(ds);
    ds->edit();
    ds->fieldByName("qty")->setAsInteger(6);
    ds->post();
    EXPECT_EQ(doc.var("which"), QStringLiteral("first"));
    // Read back with a query, to show that the post reached the database and did not merely change
    // the dataset's copy.
    EXPECT_EQ(doc.scalar("select qty from orders where id = 1").toInt(), 6);
}

// A field's events are keyed by its component name: the table name plus the field name, as in
// ordersqty, unless the declaration gives a name of its own, as nt does for the note column.
TEST(DeclaredTableEvents, FieldBlocksRunUnderTheFieldsName) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.vars = {{QStringLiteral("trace"), var::Variant(QString())}};
    doc.run(QStringLiteral("<dbtable tablename=\"orders\">\n"
                           "<field fieldname=\"id\"/>\n"
                           "<field fieldname=\"qty\">\n"
                           "<onevent type=\"onvalidate\"><setvar name=\"trace\" value=\"trace + 'v$(orders.qty);'\"/></onevent>\n"
                           "<onevent type=\"onchange\"><setvar name=\"trace\" value=\"trace + 'c$(orders.qty);'\"/></onevent>\n"
                           "</field>\n"
                           "<field name=\"nt\" fieldname=\"note\">\n"
                           "<onevent type=\"onchange\"><setvar name=\"trace\" value=\"trace + 'n;'\"/></onevent>\n"
                           "</field>\n"
                           "</dbtable>"));
    db::DataSet* ds = doc.ds("orders");
    ASSERT_TRUE(ds) << doc.logLines().join('\n').toStdString();
    EXPECT_EQ(doc.card()->EventNames().toStringList(),
              QStringList({"ordersqtyonvalidate", "ordersqtyonchange", "ntonchange"}));
    ds->edit();
    // Both blocks already read the new value 7 through orders.qty, and onvalidate runs before
    // onchange.
    ds->fieldByName("qty")->setAsInteger(7);
    ds->fieldByName("note")->setAsString(QStringLiteral("x"));
    EXPECT_EQ(doc.var("trace"), QStringLiteral("v7;c7;n;"));
}

// The counts are running totals. Edit, post, cancel, close and open add one each; writing a field
// while already editing and moving to another row leave the state alone and add nothing. The
// second source, declared without onstatechange, must not count, or the totals would double.
TEST(DeclaredTableEvents, ADataSourceRunsTheStateChangeBlockAtEveryChange) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    // Starts as a number so that n + 1 in the block adds.
    doc.vars = {{QStringLiteral("n"), var::Variant(0)}};
    doc.run(QStringLiteral("<function id=\"statechange\"><setvar name=\"n\" value=\"n + 1\"/></function>\n"
                           "<dbtable tablename=\"orders\"/>\n"
                           "<datasource name=\"s\" dataset=\"orders\" onstatechange=\"yes\"/>\n"
                           "<datasource name=\"quiet\" dataset=\"orders\"/>"));
    db::DataSet* ds = doc.ds("orders");
    ASSERT_TRUE(ds);
    EXPECT_EQ(doc.var("n"), QStringLiteral("0"));  // bound to an open dataset: no change seen
    struct Step {
        std::function<void()> act;
        int count;
    } const steps[] = {
        {[&] { ds->edit(); }, 1},
        {[&] { ds->fieldByName("qty")->setAsInteger(8); }, 1},
        {[&] { ds->post(); }, 2},
        {[&] { ds->edit(); }, 3},
        {[&] { ds->cancel(); }, 4},
        {[&] { ds->close(); }, 5},
        {[&] { ds->open(); }, 6},
        {[&] { ds->next(); }, 6},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(doc.var("n"), QString::number(s.count));
    }
    EXPECT_TRUE(doc.dialogs.transcript().isEmpty());
}

// The source asks for state changes but the card has no statechange function. The operations still
// go through, and each change shows one message: one for edit, one for cancel.
TEST(DeclaredTableEvents, AStateChangeWithoutItsBlockSaysSo) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(QStringLiteral("<dbtable tablename=\"orders\"/>\n"
                           "<datasource name=\"s\" dataset=\"orders\" onstatechange=\"yes\"/>"));
    db::DataSet* ds = doc.ds("orders");
    ASSERT_TRUE(ds);
    ds->edit();
    ds->cancel();
    QStringList shown;
    for (const auto& e : doc.dialogs.transcript())
        shown << e.request.text;
    EXPECT_EQ(shown, QStringList({"statechange not found", "statechange not found"}));
}

} // namespace
