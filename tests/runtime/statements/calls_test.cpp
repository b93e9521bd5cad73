// Method calls over a real SQLite file: the argument array, the target
// lookup, the dispatcher's methods, object handles, bookmarks and blob files.
#include "common/files.h"
#include "calc/mysys.h"
#include "common/qtprint.h"
#include "common/variant_print.h"
#include "common/tabledataset.h"
#include "controls/mydbctrls.h"
#include "platform/component/component.h"
#include "platform/codepage/codepage.h"
#include "runtime/data/sqldoc.h"
#include "runtime/document/DataMod.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using decltest::SqlDoc;

// Rows go in by id, so t's cursor opens on Alice, and a test that still reads Alice has seen no
// movement. e stays empty, n refuses a record without a name, and b's single row starts with both
// blob columns NULL. Every SqlDoc in these tests is built from this schema, so what one case
// deletes or appends does not reach the next.
const char* kSchema =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));"
    "INSERT INTO t VALUES (1, 'Alice');"
    "INSERT INTO t VALUES (2, 'Bob');"
    "INSERT INTO t VALUES (3, 'Carl');"
    "CREATE TABLE e (id INTEGER PRIMARY KEY, name VARCHAR(20));"
    "CREATE TABLE n (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL);"
    "CREATE TABLE b (id INTEGER PRIMARY KEY, data BLOB, note MEMO);"
    "INSERT INTO b VALUES (1, NULL, NULL)";

// The declarations every fragment runs after (lines 3 and 4), and r set to
// a text that no call gives.
const QString kDecls = QStringLiteral("<dbtable name=\"t\" tablename=\"t\"/>\n<dbtable name=\"e\" tablename=\"e\"/>\n"
                                      "<setvar name=\"r\" val=\"unset\"/>");

// Reads through the open dataset rather than by SQL, so the answer follows the cursor. t must be
// open when this is called.
QString currentName(SqlDoc& doc) { return doc.ds("t")->fieldByName("name")->asString(); }

// What an error raised out of the run says; "" when nothing was raised.
QString raisedBy(SqlDoc& doc, const QString& body) {
    // The exception ends here, so callers can go on to inspect the variables, log and tables the
    // broken run left behind.
    try {
        doc.run(kDecls + body);
    } catch (const std::exception& e) {
        // ErrorMessage turns the exception into the text that callers compare, so their expected
        // strings must match its output.
        return TWap::ErrorMessage(e);
    }
    return {};
}

// One fragment with the two things it can change: where t's cursor stands and what r holds.
struct CallCase {
    const char* body;
    const char* current;  // the name at t's cursor afterwards
    var::Variant r;       // the variable afterwards
};

TEST(MethodCalls, FragmentsMoveSearchAndAnswer) {
    // unset is the text kDecls puts in r, so finding it means the call stored nothing. zero is a
    // byte 0, which the comparison below keeps apart from a boolean false: a call of LOCATE leaves
    // the first, an invoke that finds nothing leaves the second.
    const var::Variant unset("unset"), zero = var::Variant::fromByte(0);
    // To trace a row, fill the array in order. With arg1='id', arg2=9, arg3=loPartialKey and
    // params 'name';'Ca', the array becomes 'name', 'Ca', loPartialKey, so the search looks for a
    // name starting with Ca and stops on Carl. Had params cleared index 2, the partial match would
    // fail and the cursor would stay on Alice.
    const CallCase cases[] = {
        {R"X(<call name="t" method="next"/>)X", "Bob", unset},
        {R"X(<call name="e" method="ISEMPTY" result="r"/>)X", "Alice", var::Variant(true)},
        {R"X(<call name="t" method="isempty" result="r"/>)X", "Alice", var::Variant(false)},
        // call searches ignoring case and stores 0 whatever it found
        {R"X(<call name="t" method="LOCATE" params="'name';'bob'" result="r"/>)X", "Bob", zero},
        {R"X(<invoke name="t" method="LOCATE" arg1="'name'" arg2="'Bo'" result="r"/>)X", "Alice", var::Variant(false)},
        {R"X(<invoke name="t" method="LOCATE" arg1="'name'" arg2="'Bo'" arg3="loPartialKey" result="r"/>)X", "Bob",
         var::Variant(true)},
        {R"X(<invoke name="t" method="Locate" arg1="'name'" arg2="'bob'" result="r"/>)X", "Alice", var::Variant(false)},
        {R"X(<invoke name="t" method="Locate" arg1="'name'" arg2="'bob'" arg3="loCaseInsensitive" result="r"/>)X",
         "Bob", var::Variant(true)},
        {R"X(<invoke name="t" method="Locate" arg1="'name'" arg2="'ca'" arg3="[1, 0, 7]" result="r"/>)X", "Carl",
         var::Variant(true)},
        // the order of the attributes chooses the index, not their digits
        {R"X(<invoke name="t" method="LOCATE" arg2="'name'" arg1="'Carl'" result="r"/>)X", "Carl", var::Variant(true)},
        // params overwrites 0 and 1 and keeps 2; arg children overwrite again from 0
        {R"X(<invoke name="t" method="LOCATE" arg1="'id'" arg2="9" arg3="loPartialKey" params="'name';'Ca'" result="r"/>)X",
         "Carl", var::Variant(true)},
        {R"X(<invoke name="t" method="LOCATE" params="'id';9" result="r"><arg name="a" value="'name'"/><arg value="'Bob'"/></invoke>)X",
         "Bob", var::Variant(true)},
        {R"X(<invoke name="t" method="LOCATE" params="'id';9" result="r"><arg value=""/><arg value="'name'"/></invoke>)X",
         "Alice", var::Variant(false)},
        // each target name, each argument text name, and the last one written
        {R"X(<invoke obj="t" method="next"/>)X", "Bob", unset},
        {R"X(<invoke instance="t" method="next"/>)X", "Bob", unset},
        {R"X(<invoke component="t" method="next"/>)X", "Bob", unset},
        {R"X(<invoke obj="e" instance="t" method="next"/>)X", "Bob", unset},
        {R"X(<invoke name="t" component="e" method="next"/>)X", "Alice", unset},
        {R"X(<invoke name="t" method="LOCATE" args="'name';'Carl'"/>)X", "Carl", unset},
        {R"X(<invoke name="t" method="LOCATE" argument="'name';'Carl'"/>)X", "Carl", unset},
        {R"X(<invoke name="t" method="LOCATE" args="'name';'Carl'" params="'name';'Bob'"/>)X", "Bob", unset},
        // an unknown target stores nothing, an unknown method 0
        {R"X(<call name="nosuch" method="next" result="r"/>)X", "Alice", unset},
        {R"X(<invoke name="nosuch" method="next" result="r"/>)X", "Alice", unset},
        {R"X(<call name="t" method="jump" result="r"/>)X", "Alice", zero},
        // upper case in ASCII only: a dotless i makes no FIRST
        {"<call name=\"t\" method=\"last\"/><call name=\"t\" method=\"f\u0131rst\" result=\"r\"/>", "Carl", zero},
        {R"X(<call name="t" method="last"/><call name="t" method="first"/>)X", "Alice", unset},
        {R"X(<call name="t" method="last"/><call name="t" method="prior"/>)X", "Bob", unset},
        {R"X(<call name="t" method="next" cnd="r = 'unset'"/>)X", "Bob", unset},
        {R"X(<call name="t" method="next" cnd="r = 'other'"/>)X", "Alice", unset},
        {R"X(<call name="t" method="findfirst" result="r"/>)X", "Alice", var::Variant(true)},
    };
    // A new document for each row puts the cursor back on Alice and r back to its starting text.
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.run(kDecls + QString::fromUtf8(c.body));
        EXPECT_EQ(currentName(doc), QString::fromUtf8(c.current)) << c.body;
        const var::Variant r = doc.wap->Evaluator->GetVar(QStringLiteral("r"));
        // identical is used because the type matters as much as the value: byte 0 and false would
        // be easy to confuse under a looser comparison.
        EXPECT_TRUE(r.identical(c.r)) << c.body << "\n  got " << testsupport::describe(r) << "\n  not " << testsupport::describe(c.r);
        // This holds for the rows with an unknown target or method too: they are passed over
        // without a log line.
        EXPECT_TRUE(doc.logLines().isEmpty()) << c.body << doc.logLines().join('\n').toStdString();
    }
}

TEST(MethodCalls, AFailingArgumentKeepsItsIndexUnassigned) {
    // The three values belong to indexes 0, 1 and 2, and the middle one calls a function that does
    // not exist. Index 0 holds 'name', index 1 stays unassigned and 'Carl' stays at 2, where it is
    // not the value searched for.
    SqlDoc doc(QString::fromUtf8(kSchema));
    // Had 'Carl' moved up to index 1, the search would find him.
    doc.run(kDecls + QStringLiteral("\n<call name=\"t\" method=\"LOCATE\" params=\"'name';nosuch(1);'Carl'\"/>"));
    EXPECT_EQ(currentName(doc), "Alice");
    // One bad argument gives one log line, and the run itself goes on without raising.
    ASSERT_EQ(doc.logLines().size(), 1);
    // Just the start of the line is compared, which leaves the wording of the message free to
    // change.
    EXPECT_TRUE(doc.logLines()[0].startsWith("000006=")) << doc.logLines()[0].toStdString();

}

// The dataset is listed in the run's DataSets but is not a component of the data module, so a
// lookup that asked the data module alone would miss it.
TEST(MethodCalls, ADatasetKnownOnlyToTheRunIsReached) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    auto rows = qktest::MemTable::make("id:i");
    rows->add({1});
    rows->add({2});
    qktest::TableDataSet only(rows);
    only.open();
    // The hook registers the dataset before the deck runs, because the call in the deck looks the
    // name up while it executes.
    doc.beforeRun = [&](TWap& wap) { wap.DataSets.addObject(QStringLiteral("only"), &only); };
    doc.run(kDecls + QStringLiteral("<call name=\"only\" method=\"last\"/>"));
    // The table has two rows, so record 2 shows that last reached this dataset.
    EXPECT_EQ(only.recNo(), 2);
    // Confirms the premise: the component path finds nothing under this name, so the target must
    // have come from the run's own list.
    EXPECT_EQ(FindComponentByPath(doc.wap->DM(), u"only"), nullptr);
    // Locals are destroyed in reverse order, so the dataset would go before doc. Resetting the run
    // here ends it while the dataset it was given still exists.
    doc.wap.reset();
}

TEST(MethodCalls, ErrorsOfTheCallEndTheStatementAndTheRun) {
    // The first two rows give too many values: the eleventh falls on index 10. In the second row
    // the children start again at 0, so it is their own count that overflows, not the eight values
    // of params added to it. In the last row gotobookmark without a bookmark passes quietly, and
    // the error comes from next on the closed table.
    const struct {
        const char* body;
        const char* error;
    } cases[] = {
        {R"X(<call name="t" method="next" params="1;2;3;4;5;6;7;8;9;10;11"/>)X",
         "Variant or safe array index out of bounds"},
        {R"X(<invoke name="t" method="next" params="1;2;3;4;5;6;7;8" arg1="1"><arg value="1"/><arg value="2"/><arg value="3"/><arg value="4"/><arg value="5"/><arg value="6"/><arg value="7"/><arg value="8"/><arg value="9"/><arg value="10"/><arg value="11"/></invoke>)X",
         "Variant or safe array index out of bounds"},
        {R"X(<call name="t" method="fieldbyname" params="'x'" result="r"/>)X", "Field 'x' not found"},
        {R"X(<call name="t" method="gotobookmark"/><call name="t" method="last"/><call name="t" method="close"/><call name="t" method="next"/>)X",
         "Cannot perform this operation on a closed dataset"},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        // The extra setvar is a marker placed after the failing call. If the error ended just the
        // statement and not the run, the variable would be set.
        EXPECT_EQ(raisedBy(doc, QString::fromUtf8(c.body) + QStringLiteral("<setvar name=\"after\" value=\"1\"/>")),
                  QString::fromUtf8(c.error))
            << c.body;
        EXPECT_TRUE(doc.logLines().isEmpty()) << c.body;  // logged once, by the entry point
        EXPECT_TRUE(doc.dialogs.transcript().isEmpty()) << c.body;
        // An empty text here means the marker after the call was not reached.
        EXPECT_EQ(doc.var("after"), "") << c.body;
        // The fieldbyname row names r as its result, so this also shows that a call that raises
        // does not store anything.
        EXPECT_EQ(doc.var("r"), "unset") << c.body;
        // The row that closes t leaves no record to read, so the cursor is checked just where the
        // table is still open.
        if (doc.ds("t")->active())
            EXPECT_EQ(currentName(doc), "Alice") << c.body;
    }
}

// n's name may not be null and the appended record leaves it empty, so the post has to fail.
TEST(MethodCalls, PostingAnInvalidRecordIsTheLayersError) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    const QString error = raisedBy(doc, QStringLiteral("<dbtable name=\"n\" tablename=\"n\"/>"
                                                       "<call name=\"n\" method=\"append\"/><call name=\"n\" method=\"post\"/>"));
    // What the layer says of the same post made directly.
    SqlDoc direct(QString::fromUtf8(kSchema));
    // A second document repeats the append and post without the dispatcher. Taking the expected
    // text from there lets the layer's wording change without breaking this test.
    direct.run(QStringLiteral("<dbtable name=\"n\" tablename=\"n\"/>"));
    QString expected;
    try {
        direct.ds("n")->append();
        direct.ds("n")->post();
    } catch (const db::DatabaseError& e) {
        expected = e.message;
    }
    // Without this check the comparison would also pass if neither path raised anything, since
    // both texts would be empty.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(error, expected);
    // The refused record must not have reached the database either.
    EXPECT_EQ(doc.scalar("select count(*) from n").toInt(), 0);
}

TEST(MethodCalls, DeleteUnderABeforeDeleteBlockAbortsSilentlyBelowLevelOne) {
    // The same deck serves both halves. What differs is FState, which the first half lowers to -1
    // before the run and the second leaves as it is.
    const QString body = QStringLiteral(
        "<dbtable name=\"t\" tablename=\"t\"><onevent type=\"beforedelete\"><setvar name=\"seen\" value=\"1\"/></onevent></dbtable>\n"
        "<call name=\"t\" method=\"delete\"/><setvar name=\"after\" value=\"1\"/>");
    {
        SqlDoc doc(QString::fromUtf8(kSchema));
        // The value has to be set in the hook, before the delete statement runs, since that is
        // where the outcome is decided.
        doc.beforeRun = [](TWap& wap) { wap.FState = -1; };
        bool aborted = false;
        // The signal is caught by its own type instead of through raisedBy, because the test is
        // about which exception leaves the run and not about a message.
        try {
            doc.run(body);
        } catch (const db::AbortSignal&) {
            aborted = true;
        }
        EXPECT_TRUE(aborted);
        EXPECT_EQ(doc.var("after"), "");  // the abort unwinds to the entry point
        EXPECT_TRUE(doc.logLines().isEmpty());
        EXPECT_TRUE(doc.dialogs.transcript().isEmpty());
        // All three rows remain, so the abort came before the record was removed.
        EXPECT_EQ(doc.scalar("select count(*) from t").toInt(), 3);
    }
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(body);  // level 1
    EXPECT_EQ(doc.var("after"), "1");
    // The cursor stood on the first row, so it is id 1 that goes, leaving Bob and Carl.
    EXPECT_EQ(doc.scalar("select count(*) from t where id = 1").toInt(), 0);
    EXPECT_EQ(doc.scalar("select count(*) from t").toInt(), 2);
}

TEST(MethodCalls, ResultsThatAreObjectsAreHandles) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    // h is used for two results in turn. first takes the value in between, so both handles can
    // still be resolved after the run.
    doc.run(kDecls + QStringLiteral("<call name=\"t\" method=\"fieldbyname\" params=\"'id'\" result=\"h\"/>"
                                    "<setvar name=\"first\" value=\"h\"/>"
                                    "<call name=\"t\" method=\"fieldbyname\" params=\"'name'\" result=\"h\"/>"));
    const var::Variant first = doc.wap->Evaluator->GetVar(QStringLiteral("first"));
    const var::Variant h = doc.wap->Evaluator->GetVar(QStringLiteral("h"));
    // The first arrives as a 64-bit integer; the variable then holds an
    // integer, so the second arrives narrowed, and names the second field.
    EXPECT_EQ(first.type(), var::varInt64);
    EXPECT_EQ(h.type(), var::varInteger);
    // Two different fields must get different numbers, even though the second was stored in a
    // narrower type.
    EXPECT_NE(first.rawInt(), h.rawInt());
    // The handle is a number that the run's table turns back into a pointer. Comparing addresses
    // shows it leads to the field object itself and not to a copy.
    EXPECT_EQ(doc.wap->Handles.object(first), doc.ds("t")->fieldByName("id"));
    EXPECT_EQ(doc.wap->Handles.object(h), doc.ds("t")->fieldByName("name"));
}

TEST(MethodCalls, ForgedFreedAndForeignHandlesDoNothing) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    // Card d's field is freed with its tables when the card ends.
    doc.moreCards = QStringLiteral("<card id=\"d\" type=\"SUB\"><dbtable name=\"u\" tablename=\"e\"/>"
                                   "<call name=\"u\" method=\"fieldbyname\" params=\"'id'\" result=\"freed\"/></card>\n");
    // A control with an object-typed property, in the data module.
    QPointer<controls::TDBEdit> edit;
    // The control is created without a parent and handed to the data module, which then owns it.
    // The QPointer outside lets the test see when it is gone without owning it.
    doc.beforeRun = [&](TWap& wap) {
        edit = new controls::TDBEdit();
        edit->setObjectName("ed");
        component::insertComponent(wap.DM(), edit);
    };
    // live holds a valid handle, but to a field, which is neither a stream, a string list nor a
    // data source. The function is just declared here; it runs later, once for each value of h,
    // and tries that value in all those roles.
    doc.run(kDecls + QStringLiteral(
                         "<dbtable name=\"b\" tablename=\"b\"><field fieldname=\"data\"/></dbtable>"
                         "<call name=\"t\" method=\"fieldbyname\" params=\"'id'\" result=\"live\"/>"
                         "<function id=\"f\">"
                         "<call name=\"bdata\" method=\"SAVETOSTREAM\" params=\"h\" result=\"r\"/>"
                         "<call name=\"bdata\" method=\"loadfromstream\" params=\"h\"/>"
                         "<call name=\"t\" method=\"GETFIELDNAMES\" params=\"h\" result=\"r2\"/>"
                         "<setprop name=\"ed\" prop=\"DataSource\" value=\"h\"/>"
                         "</function>"));
    // Running the second card declares u, takes a handle to one of its fields and then ends, which
    // frees u and the field with it.
    doc.wap->FDeck->GetCard(1)->Run(nullptr);
    EXPECT_EQ(doc.ds("u"), nullptr);
    TParser& ev = *doc.wap->Evaluator;
    const var::Variant freed = ev.GetVar(QStringLiteral("freed"));
    // Makes sure a handle really was stored. Without that, the lookup below would return null for
    // the wrong reason.
    ASSERT_EQ(freed.type(), var::varInt64);
    // The table answers null for an object that has been freed, where a handle holding a bare
    // address would point at dead memory.
    EXPECT_EQ(doc.wap->Handles.object(freed), nullptr);
    // Four ways to be wrong: a live object of another class, a number that was not handed out,
    // zero, and the handle of a freed object.
    const var::Variant handles[] = {ev.GetVar(QStringLiteral("live")), var::Variant(999999), var::Variant(0), freed};
    for (const var::Variant& h : handles) {
        ev.SetVar(QStringLiteral("h"), h);
        // The type a variable already holds can change what is stored in it next, as with the
        // narrowed handle in the test before. Deleting both variables first lets each round start
        // from the plain text.
        ev.DelVar(u"r");
        ev.DelVar(u"r2");
        ev.SetVar(QStringLiteral("r"), var::Variant("unset"));
        ev.SetVar(QStringLiteral("r2"), var::Variant("unset"));
        doc.card()->Go(QStringLiteral("@f"));
        // Byte 0 in place of the text shows that the call was carried through and stored its
        // default, though the handle led nowhere usable.
        EXPECT_TRUE(ev.GetVar(QStringLiteral("r")).identical(var::Variant::fromByte(0)))
            << testsupport::describe(h) << " gave " << testsupport::describe(ev.GetVar(QStringLiteral("r")));
        EXPECT_TRUE(ev.GetVar(QStringLiteral("r2")).identical(var::Variant::fromByte(0)))
            << testsupport::describe(h) << " gave " << testsupport::describe(ev.GetVar(QStringLiteral("r2")));
        // The next line dereferences the control, so the test stops here if it has been destroyed.
        ASSERT_TRUE(edit);
        // The property stays null even for the live handle, since a field must not be taken for a
        // data source.
        EXPECT_EQ(edit->dataSource(), nullptr) << testsupport::describe(h);
    }
    EXPECT_TRUE(doc.logLines().isEmpty()) << doc.logLines().join('\n').toStdString();
    // Ending the run takes the data module down, and its components go with it.
    doc.wap.reset();
    EXPECT_FALSE(edit);  // the data module freed it
}

// A card keeps one bookmark for all its datasets, so taking one on e replaces the one taken on t.
TEST(MethodCalls, BookmarksShareTheCardsSlot) {
    // In the first row next reaches Bob and marks him, two more steps leave him, and gotobookmark
    // returns. In the third Carl is marked and deleted, the cursor falls back to Bob, and the
    // failed jump leaves it there. After freebookmark the slot is empty, so the jump does nothing
    // and Carl stays current.
    const struct {
        const char* body;
        const char* error;
        const char* current;
    } cases[] = {
        {R"X(<call name="t" method="next"/><call name="t" method="getbookmark"/><call name="t" method="next"/><call name="t" method="next"/><call name="t" method="gotobookmark"/>)X",
         "", "Bob"},
        {R"X(<call name="t" method="getbookmark"/><call name="e" method="append"/><call name="e" method="post"/><call name="e" method="gotobookmark"/>)X",
         "Record not found", "Alice"},
        {R"X(<call name="t" method="last"/><call name="t" method="getbookmark"/><call name="t" method="delete"/><call name="t" method="gotobookmark"/>)X",
         "Record not found", "Bob"},
        {R"X(<call name="t" method="getbookmark"/><call name="t" method="last"/><call name="t" method="freebookmark"/><call name="t" method="gotobookmark"/>)X",
         "", "Carl"},
        {R"X(<call name="t" method="last"/><call name="t" method="gotobookmark"/>)X", "", "Carl"},
        // an empty dataset's bookmark is no bookmark
        {R"X(<call name="t" method="getbookmark"/><call name="e" method="getbookmark"/><call name="t" method="last"/><call name="t" method="gotobookmark"/>)X",
         "", "Carl"},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        // raisedBy gives an empty text when nothing is raised, so the rows with an empty error
        // also check that the jump passed quietly.
        EXPECT_EQ(raisedBy(doc, QString::fromUtf8(c.body)), QString::fromUtf8(c.error)) << c.body;
        EXPECT_EQ(currentName(doc), QString::fromUtf8(c.current)) << c.body;
    }
}

TEST(MethodCalls, BlobFieldsLoadAndSaveFilesBesideTheDeck) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    QTemporaryDir dir;
    // The deck's path sets the folder against which the bare names in.bin and out.bin are
    // resolved. The file itself is not written here.
    doc.fileName = dir.filePath("deck.wml");
    const QByteArray bytes = testsupport::awkwardBytes(5000);
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("in.bin"), bytes));
    // Two characters of two bytes each plus CR and LF make the 6 bytes given as the length.
    const QByteArray big5("\xa4\xa4\xa4\xe5\r\n", 6);  // "中文" and a line break
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("in.txt"), big5));
    // Code page 950 is Big5, the encoding of in.txt. It has to be in force while the deck runs,
    // because the memo is decoded on loading and encoded again on saving.
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    // The table must be in edit state before a field is loaded, and the record is posted before
    // the fields are saved. data is loaded by a relative name and note by a full path, so both
    // forms are covered.
    doc.run(QStringLiteral("<dbtable name=\"b\" tablename=\"b\"><field fieldname=\"data\"/><field fieldname=\"note\"/></dbtable>"
                           "<call name=\"b\" method=\"edit\"/>"
                           "<call name=\"bdata\" method=\"LOADFROMFILE\" params=\"'in.bin'\"/>"
                           "<call name=\"bnote\" method=\"loadfromfile\" params=\"'%1'\"/>"
                           "<call name=\"b\" method=\"post\"/>"
                           "<call name=\"bdata\" method=\"savetofile\" params=\"'out.bin'\"/>"
                           "<call name=\"bnote\" method=\"savetofile\" params=\"'%2'\"/>")
               .arg(dir.filePath("in.txt"), dir.filePath("out.txt")));
    // The code page is a setting of the whole process, so it is changed again here; left at 950 it
    // would carry over into tests that run later.
    codepage::setSystemCodePage(1252);
    EXPECT_TRUE(doc.logLines().isEmpty()) << doc.logLines().join('\n').toStdString();
    EXPECT_EQ(testsupport::readFile(dir.filePath("out.bin")), bytes);
    // Reads the column by SQL, which shows that the bytes were posted to the database and not
    // merely held in the dataset.
    EXPECT_EQ(doc.file.scalar("select data from b").toByteArray(), bytes);
    // The memo holds decoded Unicode text, while data above keeps its bytes untouched. Saving it
    // must then give back the same Big5 bytes.
    EXPECT_EQ(doc.ds("b")->fieldByName("note")->asString(), QStringLiteral(u"中文\r\n"));
    EXPECT_EQ(testsupport::readFile(dir.filePath("out.txt")), big5);
}

TEST(MethodCalls, BlobFilesThatCannotBeReadOrWrittenRaise) {
    QTemporaryDir dir;
    // An ordinary file stands where out.bin would need a folder, so creating plain/out.bin has to
    // fail.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("plain"), "not a folder"));
    // Neither case prepares the dataset: the load comes without an edit, and the save is of a NULL
    // field. The file error is expected all the same.
    const struct {
        const char* method;
        QString file;
        QString start;
    } cases[] = {
        {"loadfromfile", dir.filePath("missing.bin"), "Cannot open file \"" + dir.filePath("missing.bin") + "\". "},
        {"savetofile", dir.filePath("plain/out.bin"), "Cannot create file \"" + dir.filePath("plain/out.bin") + "\". "},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        const QString error =
            raisedBy(doc, QStringLiteral("<dbtable name=\"b\" tablename=\"b\"><field fieldname=\"data\"/></dbtable>"
                                         "<call name=\"bdata\" method=\"%1\" params=\"'%2'\"/>")
                              .arg(QString::fromUtf8(c.method), c.file));
        EXPECT_TRUE(error.startsWith(c.start)) << error.toStdString();
        // The text after the fixed start comes from the reason for the failure, so the test asks
        // that there be some and not what it says.
        EXPECT_GT(error.size(), c.start.size()) << "the reason follows";
    }
}

// The collections' rows: no deck can name a collection, so the dispatcher
// is called directly.
TEST(MethodCalls, TheCollectionRowsOfTheDispatcher) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(kDecls);
    // The card is used for its dispatcher, and one dataset serves for every target kind below.
    TCard& card = *doc.card();
    db::DataSet* t = doc.ds("t");
    using Kind = TCard::TCallTarget::Kind;
    // Values fill the array from index 0 and the rest stays unassigned, as it does for a
    // statement. r begins as byte 0, so getting that back means the method stored no result.
    const auto call = [&](Kind kind, const char* method, std::initializer_list<var::Variant> args) {
        TCard::TCallArgs a;
        int i = 0;
        for (const var::Variant& v : args)
            a[size_t(i++)] = v;
        var::Variant r = var::Variant::fromByte(0);
        card.CallMethod({kind, t}, QString::fromUtf8(method), a, r);
        return r;
    };
    // Database errors alone are caught; an exception of another kind would fail the test. The
    // closing text is one that no expected message equals, so a call that wrongly succeeds shows
    // up.
    const auto error = [&](Kind kind, const char* method, std::initializer_list<var::Variant> args) {
        try {
            call(kind, method, args);
        } catch (const db::DatabaseError& e) {
            return e.message;
        }
        return QStringLiteral("(nothing raised)");
    };
    THandleTable& handles = doc.wap->Handles;

    // Indexes count from 0, so 1 is name, the second of two fields, and 2 is the first index out
    // of range.
    EXPECT_EQ(handles.object(call(Kind::Fields, "Fields.Get", {1})), t->fieldByName("name"));
    EXPECT_EQ(error(Kind::Fields, "FIELDS.GET", {2}), "Field index out of range");
    EXPECT_EQ(error(Kind::Fields, "FIELDS.GET", {-1}), "Field index out of range");

    // The definitions of the closed table, read again from the database.
    t->close();
    // A reference to the collection itself, so the changes made through the dispatcher below are
    // visible in it directly.
    db::FieldDefs& defs = t->fieldDefs();
    call(Kind::FieldDefs, "UPDATE", {});
    ASSERT_EQ(defs.count(), 2);
    // The addresses are equal, so the handle stands for the entry in the collection and changes
    // made through it would not go to a copy.
    EXPECT_EQ(handles.fieldDef(call(Kind::FieldDefs, "items.get", {1})), &defs.at(1));
    EXPECT_EQ(error(Kind::FieldDefs, "ITEMS.GET", {5}), "Field index out of range");
    EXPECT_EQ(handles.fieldDef(call(Kind::FieldDefs, "find", {"NAME"})), &defs.at(1));
    EXPECT_EQ(error(Kind::FieldDefs, "FIND", {"x"}), "Field 'x' not found");
    // The arguments are taken by position: the name first, the type as its integer value second,
    // and the fourth sets required. The calls below pass just the first two.
    call(Kind::FieldDefs, "ADD", {"qty", int(db::FieldType::Integer), 0, true});
    ASSERT_EQ(defs.count(), 3);
    EXPECT_EQ(defs.at(2).name, "qty");
    EXPECT_EQ(defs.at(2).type, db::FieldType::Integer);
    EXPECT_TRUE(defs.at(2).required);
    EXPECT_EQ(error(Kind::FieldDefs, "ADD", {"big", 52}), "Invalid field type");
    EXPECT_EQ(error(Kind::FieldDefs, "ADD", {"neg", -1}), "Invalid field type");
    EXPECT_EQ(error(Kind::FieldDefs, "ADD", {"qty", 3}), "Duplicate field name 'qty'");
    // The new definition lands at index 3, directly after qty, which also shows that the three
    // rejected ADD calls left nothing behind.
    const var::Variant added = call(Kind::FieldDefs, "ADDFIELDDEF", {});
    EXPECT_EQ(handles.fieldDef(added), &defs.at(3));
    call(Kind::FieldDefs, "CLEAR", {});
    EXPECT_EQ(defs.count(), 0);
    // Clearing frees the definitions, and the handle taken before must then lead to null instead
    // of a freed entry.
    EXPECT_EQ(handles.fieldDef(added), nullptr);
    call(Kind::FieldDefs, "UPDATE", {});
    // Two again, id and name: qty was added to the definitions alone and not to the table, so
    // reading the database does not bring it back.
    EXPECT_EQ(defs.count(), 2);

    EXPECT_EQ(error(Kind::Params, "PARAMBYNAME", {"p"}), "Parameter 'p' not found");
    // Find answers a missing name with a 64-bit zero, a handle to nothing, where PARAMBYNAME
    // raises.
    const var::Variant none = call(Kind::Params, "FindParam", {"p"});
    EXPECT_EQ(none.type(), var::varInt64);
    EXPECT_EQ(none.rawInt(), 0);
    EXPECT_EQ(error(Kind::Params, "ITEMS.GET", {0}), "List index out of bounds (0)");
    EXPECT_TRUE(call(Kind::Param, "CLEAR", {}).identical(var::Variant::fromByte(0)));
    // A method of another class does nothing on a collection.
    t->open();
    // t is open and on its first record, so a NEXT that slipped through to the dataset would move
    // it to record 2.
    EXPECT_TRUE(call(Kind::Fields, "NEXT", {}).identical(var::Variant::fromByte(0)));
    EXPECT_EQ(t->recNo(), 1);
}

} // namespace
