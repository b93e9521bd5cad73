// Event dispatch and the dataset, field and data-source handlers, on the
// dataset layer's in-memory rows: which block a key runs, the order of the
// dataset events, the values kept for F4, the delete guard, post errors,
// calculated fields, state changes and the nesting limit.
#include "calc/myexp.h"
#include "platform/component/component.h"
#include "platform/db/datasource.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/datetime.h"
#include "runtime/document/DataMod.h"
#include "runtime/document/logsink.h"
#include "runtime/document/mywap.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A document with one card "c" whose function blocks serve as event
// blocks: each block appends its id and ";" to the variable trace.
struct Doc {
    // Declared before wap because wap keeps pointers to both the dialogs and the log. Members are
    // destroyed in reverse order, so the two outlive it.
    dialogs::ScriptedService dialogs;
    MemoryLogSink log;
    TWap wap;
    TCard* card = nullptr;

    // Builds the card's text from one function per id in blocks, followed by extra as it stands,
    // and takes the document through loading, parsing and running. With the id A, the block's
    // expression becomes trace + 'A;'.
    explicit Doc(const QString& extra = {}, const QStringList& blocks = {}) {
        // Set before the text is loaded, so that messages from loading and running also end up
        // where the tests look for them.
        wap.Dialogs = &dialogs;
        wap.FLogMessage = &log;
        QString body;
        for (const QString& id : blocks)
            body += QStringLiteral("<function id=\"%1\"><setvar name=\"trace\" value=\"trace + '%1;'\"/></function>\n").arg(id);
        const QString text = QStringLiteral("<wml>\n<card id=\"c\" type=\"SUB\">\n") + body + extra +
                             QStringLiteral("</card>\n</wml>");
        wap.LoadFromString(text);
        wap.Parse(text);
        wap.Run();
        // Fetched after the run; the text above has a single card, at index 0.
        card = wap.FDeck->GetCard(0);
        // Trace starts as an empty text, which lets the blocks append to it. A block that runs
        // during wap.Run() leaves nothing behind for the test.
        wap.Evaluator->SetVar(QStringLiteral("trace"), var::Variant(QString()));
    }
    // Registers the function block `id` under `key`.
    void on(const QString& key, const QString& id) {
        // The assertions below end just this helper, not the test that called it: a failed one is
        // recorded and the test carries on without the registration.
        const xml::Node block = card->FindFunction(id);
        ASSERT_FALSE(block.isNull()) << id.toStdString();
        ASSERT_TRUE(card->RegisterEvent(key, block));
    }
    QString var(const QString& name) { return var::VarToStr(wap.Evaluator->GetVar(name)); }
    QString trace() { return var(QStringLiteral("trace")); }
    void resetTrace() { wap.Evaluator->SetVar(QStringLiteral("trace"), var::Variant(QString())); }
};

// A dataset of the data module, registered under its name like a declared
// one, rows in memory: columns as (name, type), fields named name + column.
db::DataSet* memoryTable(TWap& wap, const QString& name,
                         const std::vector<std::pair<QString, db::FieldType>>& columns) {
    // The fields are created here rather than by open(), so a test can wire events to them before
    // the dataset holds any row. The dataset itself is left closed.
    auto* ds = new db::DataSet;
    ds->setObjectName(name);
    component::insertComponent(wap.DM(), ds);
    for (const auto& [col, type] : columns) {
        ds->fieldDefs().add(col, type, type == db::FieldType::String ? 40 : 0);
        // The index count() - 1 is the definition added on the line before, so fields and
        // definitions stay in the same order as columns.
        db::Field* f = ds->fieldDefs().createField(ds->fieldDefs().count() - 1, wap.DM());
        // This component name, such as ordersqty, is what field event keys are built from and what
        // a setvar in a block names to write the field.
        component::setName(f, name + col);
    }
    // Expressions in the blocks, such as orders.qty, refer to the table by this name.
    wap.DataSets.addObject(name, ds);
    return ds;
}

// Appends one row by position. An empty variant, or a list shorter than the columns, leaves the
// fields null, so {} adds a row of nulls. The cursor stays on the new row, which is why tests that
// need the first row call first() afterwards. Handlers wired earlier would run here as well.
void addRow(db::DataSet* ds, const std::vector<var::Variant>& values) {
    if (!ds->active())
        ds->open();
    ds->append();
    for (size_t i = 0; i < values.size(); ++i)
        if (!values[i].isEmpty())
            ds->field(int(i))->setValue(values[i]);
    ds->post();
}

// The registrations are made in the order given, which matters where two of them match the same
// key.
struct KeyCase {
    const char* name;
    std::vector<std::pair<QString, QString>> registrations;  // key, block
    QString key;
    QString ran;
};

TEST(DoEvent, KeysCompareIgnoringCaseFirstRegistrationAndAliasLines) {
    // A registration written left=right redirects the key on its left to the key on its right, and
    // the block registered with it does not run that way. A line equal to the whole key wins over
    // a redirect even if it comes later: with k=other, k and other registered in turn, k runs B,
    // not C.
    const KeyCase cases[] = {
        {"case ignored", {{"edit1onexit", "A"}}, "EDIT1onexit", "A;"},
        {"first of two wins", {{"k", "A"}, {"K", "B"}}, "k", "A;"},
        {"alias to another key", {{"edit1onexit=other", "A"}, {"other", "B"}}, "edit1onexit", "B;"},
        {"alias key ignores case too", {{"edit1onexit=other", "A"}, {"OTHER", "B"}}, "Edit1OnExit", "B;"},
        {"a line equal to the key before any alias", {{"k=other", "A"}, {"k", "B"}, {"other", "C"}}, "k", "B;"},
        {"first alias line wins", {{"k=b1", "A"}, {"k=b2", "A"}, {"b1", "B"}, {"b2", "C"}}, "k", "B;"},
        {"alias to nothing registered", {{"k=other", "A"}}, "k", ""},
        {"the alias line itself is a key", {{"k=other", "A"}}, "k=other", "A;"},
        {"unregistered key", {{"k", "A"}}, "x", ""},
        {"a name that only starts the key", {{"edit1", "A"}}, "edit1onexit", ""},
    };
    for (const auto& c : cases) {
        Doc doc({}, {"A", "B", "C"});
        for (const auto& [key, block] : c.registrations)
            doc.on(key, block);
        doc.card->DoEvent(c.key);
        EXPECT_EQ(doc.trace(), c.ran) << c.name;
        // A key that matches nothing is no error: it leaves neither a log line nor a message.
        EXPECT_TRUE(doc.log.lines().isEmpty()) << c.name;
        EXPECT_TRUE(doc.dialogs.transcript().isEmpty()) << c.name;
    }
}

// Registrations do not survive a run of the card, so whatever needs them has to register again
// after it.
TEST(DoEvent, CardRunEmptiesTheTable) {
    Doc doc({}, {"A"});
    doc.on(QStringLiteral("k"), QStringLiteral("A"));
    doc.card->Run(nullptr);
    // Clears what the run itself may have traced, so the check below covers just the DoEvent call.
    doc.resetTrace();
    doc.card->DoEvent(QStringLiteral("k"));
    EXPECT_EQ(doc.trace(), QString());
}

// Used as function ids, as the ends of event keys and as arguments of WireDataSetEvent, which
// takes them in lower case as written here.
const QStringList kWords = {"onnewrecord", "beforeinsert", "afterinsert", "beforeedit", "afteredit",
                            "beforedelete", "afterdelete", "beforepost", "afterpost", "beforecancel",
                            "aftercancel", "beforescroll", "afterscroll"};

struct TraceCase {
    const char* name;
    std::function<void(db::DataSet&)> act;
    QString trace;
};

TEST(DataSetEvents, EveryWordRunsItsBlockInTheLayersOrder) {
    // Same operations as a deck would see, but with handlers wired by hand and every block adding
    // its bare word. Cancelling an append scrolls back to the earlier row and so has a scroll pair
    // inside the cancel; cancelling an edit stays on its row and has none.
    const TraceCase cases[] = {
        {"next", [](db::DataSet& d) { d.next(); }, "beforescroll;afterscroll;"},
        {"append", [](db::DataSet& d) { d.append(); },
         "beforeinsert;beforescroll;onnewrecord;afterinsert;afterscroll;"},
        {"append and post",
         [](db::DataSet& d) {
             d.append();
             d.fieldByName("id")->setValue(var::Variant(9));
             d.post();
         },
         "beforeinsert;beforescroll;onnewrecord;afterinsert;afterscroll;beforepost;afterpost;"},
        {"append and cancel",
         [](db::DataSet& d) {
             d.append();
             d.cancel();
         },
         "beforeinsert;beforescroll;onnewrecord;afterinsert;afterscroll;beforecancel;beforescroll;afterscroll;"
         "aftercancel;"},
        {"edit and post",
         [](db::DataSet& d) {
             d.edit();
             d.fieldByName("name")->setValue(var::Variant(QStringLiteral("x")));
             d.post();
         },
         "beforeedit;afteredit;beforepost;afterpost;"},
        {"edit and cancel",
         [](db::DataSet& d) {
             d.edit();
             d.cancel();
         },
         "beforeedit;afteredit;beforecancel;aftercancel;"},
        {"delete", [](db::DataSet& d) { d.remove(); }, "beforedelete;beforescroll;afterdelete;afterscroll;"},
    };
    for (const auto& c : cases) {
        Doc doc({}, kWords);
        // Without state 1 the delete case would be refused by the guard before any of its blocks
        // ran.
        doc.wap.FState = 1;
        db::DataSet* ds = memoryTable(doc.wap, "orders", {{"id", db::FieldType::Integer}, {"name", db::FieldType::String}});
        addRow(ds, {var::Variant(1), var::Variant(QStringLiteral("a"))});
        addRow(ds, {var::Variant(2), var::Variant(QStringLiteral("b"))});
        // Adding rows leaves the cursor on the second one. From the first row, next() has
        // somewhere to go and the delete has a following row to land on.
        ds->first();
        for (const QString& w : kWords) {
            // An event needs both halves: the registration says which block belongs to the key,
            // and the wiring makes the dataset ask for that key. Either one alone runs nothing.
            doc.on(QStringLiteral("orders") + w, w);
            EXPECT_TRUE(doc.card->WireDataSetEvent(*ds, w)) << w.toStdString();
        }
        doc.resetTrace();
        c.act(*ds);
        EXPECT_EQ(doc.trace(), c.trace) << c.name;
    }
}

// The words are matched exactly, so AfterPost is refused although event keys ignore case.
// Calculated fields and field events have wiring calls of their own.
TEST(DataSetEvents, OnlyTheThirteenWordsWire) {
    Doc doc;
    db::DataSet* ds = memoryTable(doc.wap, "orders", {{"id", db::FieldType::Integer}});
    for (const char* w : {"oncalcfields", "AfterPost", "onchange", "beforeopen", ""})
        EXPECT_FALSE(doc.card->WireDataSetEvent(*ds, QString::fromLatin1(w))) << w;
    // A refused word must also leave the dataset's handlers unset, not just return false.
    EXPECT_FALSE(ds->afterPost);
    EXPECT_FALSE(ds->beforeOpen);
}

// The dataset outlives the card and still holds the handler the card installed. Calling it must do
// nothing rather than reach into the card.
TEST(DataSetEvents, HandlersOfAFreedCardDoNothing) {
    Doc doc({}, {"A"});
    db::DataSet* ds = memoryTable(doc.wap, "orders", {{"id", db::FieldType::Integer}});
    addRow(ds, {var::Variant(1)});
    addRow(ds, {var::Variant(2)});
    doc.on(QStringLiteral("ordersafterscroll"), QStringLiteral("A"));
    doc.card->WireDataSetEvent(*ds, u"afterscroll");
    doc.card->Delete();
    // The cursor stands on the second row after the set-up, so this is a real move that would run
    // afterscroll if the card were still there.
    ds->first();
    EXPECT_EQ(doc.trace(), QString());
}

TEST(DoBeforeInsert, TheEventRunsThenTheCurrentRecordIsKeptByFieldType) {
    Doc doc({}, {"A"});
    db::DataSet* ds = memoryTable(doc.wap, "orders",
                                  {{"code", db::FieldType::String},
                                   {"day", db::FieldType::Date},
                                   {"paid", db::FieldType::Boolean},
                                   {"qty", db::FieldType::Integer},
                                   {"big", db::FieldType::Largeint},
                                   {"price", db::FieldType::Float},
                                   {"note", db::FieldType::Memo},
                                   {"at", db::FieldType::DateTime},
                                   {"cost", db::FieldType::Currency},
                                   {"small", db::FieldType::Smallint}});
    // Dates are day numbers with the time as a fraction: 10:30 adds 0.4375. Column day holds the
    // whole number and column at the sum, so a lost time part would show in slot 7.
    const double aug5 = rtl::EncodeDate(2014, 8, 5);
    const double at = aug5 + rtl::EncodeTime(10, 30, 0, 0);
    addRow(ds, {var::Variant(QStringLiteral("abc")), var::Variant::fromDate(aug5), var::Variant(true),
                var::Variant(7), var::Variant(qint64(1) << 40), var::Variant(2.5), var::Variant(QStringLiteral("memo")),
                var::Variant::fromDate(at), var::Variant(3.25), var::Variant(-4)});
    // A second, different row: the values kept must be those of the row the append starts from,
    // not of the last one.
    addRow(ds, {var::Variant(QStringLiteral("second"))});
    ds->first();
    // Fills every slot the ten fields could use, so a type that is not kept shows as old instead
    // of as an empty slot.
    for (int i = 0; i < 10; ++i)
        doc.card->Ole.setElement(i, var::Variant(QStringLiteral("old")));
    doc.on(QStringLiteral("ordersbeforeinsert"), QStringLiteral("A"));
    // Installs the dataset's standing handlers. The one for inserts both runs the registered block
    // and keeps the values, so no separate WireDataSetEvent call for beforeinsert is needed.
    doc.card->WireDataSet(*ds);

    ds->append();

    // Exactly one entry: the block is not run a second time by the keeping of the values.
    EXPECT_EQ(doc.trace(), QStringLiteral("A;"));
    const var::Variant& ole = doc.card->Ole;
    // Slot i belongs to field i, including the types that are skipped: these leave a gap and do
    // not shift the later fields. The value 1 shifted left by 40 does not fit in 32 bits and so
    // checks that large integers are kept whole.
    struct Slot {
        int i;
        var::Variant want;
    } const kept[] = {
        {0, var::Variant(QStringLiteral("abc"))},
        {1, var::Variant::fromDate(aug5)},
        {2, var::Variant(QStringLiteral("old"))},  // Boolean: left alone
        {3, var::Variant(7)},
        {4, var::Variant(qint64(1) << 40)},
        {5, var::Variant(2.5)},
        {6, var::Variant(QStringLiteral("memo"))},
        {7, var::Variant::fromDate(at)},
        {8, var::Variant(QStringLiteral("old"))},  // currency: left alone
        {9, var::Variant(-4)},
    };
    for (const Slot& s : kept)
        EXPECT_TRUE(ole.element(s.i).identical(s.want))
            << s.i << ": " << var::VarToStr(ole.element(s.i)).toStdString();
}

TEST(DoBeforeInsert, TheKeptValuesAreReadAfterTheEvent) {
    // The block edits the current record; what is kept is the edited text.
    Doc doc(QStringLiteral("<function id=\"touch\"><setvar name=\"orderscode\" value=\"'xyz'\"/></function>\n"));
    db::DataSet* ds = memoryTable(doc.wap, "orders", {{"code", db::FieldType::String}});
    addRow(ds, {var::Variant(QStringLiteral("abc"))});
    // The block writes the variable orderscode, which is the component name of the field code, and
    // so changes the field itself.
    doc.on(QStringLiteral("ordersbeforeinsert"), QStringLiteral("touch"));
    // Called directly, without append(), so the check covers the handler alone. The single row
    // added is still the current one.
    doc.card->DoBeforeInsert(*ds);
    EXPECT_EQ(var::VarToStr(doc.card->Ole.element(0)), QStringLiteral("xyz"));
}

// A null does not leave the slot as it was, nor store a null. It becomes the empty text, 0, 0.0 or
// date 0, so a reader of the slot gets a value of the field's type.
TEST(DoBeforeInsert, NullsAreKeptAsEmptyValuesOfTheType) {
    Doc doc;
    db::DataSet* ds = memoryTable(doc.wap, "orders",
                                  {{"code", db::FieldType::String}, {"qty", db::FieldType::Integer},
                                   {"price", db::FieldType::Float}, {"day", db::FieldType::Date}});
    // No values given, so all four fields stay null.
    addRow(ds, {});
    doc.card->DoBeforeInsert(*ds);
    EXPECT_TRUE(doc.card->Ole.element(0).identical(var::Variant(QString())));
    EXPECT_TRUE(doc.card->Ole.element(1).identical(var::Variant(0)));
    EXPECT_TRUE(doc.card->Ole.element(2).identical(var::Variant(0.0)));
    EXPECT_TRUE(doc.card->Ole.element(3).identical(var::Variant::fromDate(0)));
}

// The array has slots 0 to 255. Field i holds i + 1, so slot 255 must hold 256, and the last two
// fields, with 257 and 258, are dropped without an error.
TEST(DoBeforeInsert, FieldsBeyondTheLastSlotAreNotKept) {
    Doc doc;
    std::vector<std::pair<QString, db::FieldType>> columns;
    for (int i = 0; i < 258; ++i)
        columns.emplace_back(QStringLiteral("f%1").arg(i), db::FieldType::Integer);
    db::DataSet* ds = memoryTable(doc.wap, "wide", columns);
    std::vector<var::Variant> row;
    for (int i = 0; i < 258; ++i)
        row.emplace_back(i + 1);
    addRow(ds, row);
    doc.card->DoBeforeInsert(*ds);
    // Still 255 after the call: the array is not enlarged to fit a wide table.
    EXPECT_EQ(doc.card->Ole.arrayHigh(), 255);
    EXPECT_TRUE(doc.card->Ole.element(255).identical(var::Variant(256)));
}

// The state tried, the rows expected afterwards out of two, and the blocks expected to run.
struct GuardCase {
    int state;
    int rowsLeft;
    QString trace;
};

TEST(DoBeforeDelete, OnlyStateOneDeletesAndARefusalIsSilent) {
    // States on both sides of 1 are tried, so a test for "not negative" or "not zero" in the guard
    // would fail here. The empty traces show that a refusal comes before the beforedelete block.
    const GuardCase cases[] = {{-1, 2, ""}, {0, 2, ""}, {2, 2, ""}, {1, 1, "A;"}};
    for (const auto& c : cases) {
        Doc doc({}, {"A"});
        doc.wap.FState = c.state;
        db::DataSet* ds = memoryTable(doc.wap, "orders", {{"id", db::FieldType::Integer}});
        addRow(ds, {var::Variant(1)});
        addRow(ds, {var::Variant(2)});
        doc.on(QStringLiteral("ordersbeforedelete"), QStringLiteral("A"));
        doc.card->WireDataSetEvent(*ds, u"beforedelete");
        // As a navigator's delete button runs it: through the event rule.
        const bool done = doc.wap.RunEvent([&] { ds->remove(); });
        // The refusal stops the action, which RunEvent reports as false, yet unlike a database
        // error it leaves no log line and no message.
        EXPECT_EQ(done, c.state == 1) << c.state;
        EXPECT_EQ(ds->recordCount(), c.rowsLeft) << c.state;
        EXPECT_EQ(doc.trace(), c.trace) << c.state;
        EXPECT_TRUE(doc.log.lines().isEmpty()) << c.state;
        EXPECT_TRUE(doc.dialogs.transcript().isEmpty()) << c.state;
    }
}

TEST(DoPostError, TheRecordIsCancelledAndTheErrorGoesOn) {
    Doc doc({}, {"aftercancel"});
    db::DataSet* ds = memoryTable(doc.wap, "orders", {{"id", db::FieldType::Integer}, {"code", db::FieldType::String}});
    // The field was already created by memoryTable, so the flag is set on the field as well as on
    // its definition.
    ds->fieldDefs().at(1).required = true;
    ds->fieldByName("code")->required = true;
    addRow(ds, {var::Variant(1), var::Variant(QStringLiteral("a"))});
    doc.card->WireDataSet(*ds);
    // Wired in addition to WireDataSet so that the cancel can be seen: the trace gets its entry
    // when the failed post cancels the record.
    doc.card->WireDataSetEvent(*ds, u"aftercancel");
    doc.on(QStringLiteral("ordersaftercancel"), QStringLiteral("aftercancel"));
    ds->append();
    // Field code is left null, which makes the post below fail on the required value.
    ds->fieldByName("id")->setValue(var::Variant(2));
    try {
        ds->post();
        // Reached if post() returns normally. Without it, a post that wrongly succeeds would skip
        // the catch block and its check.
        FAIL() << "post went through";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.message, QStringLiteral("Field 'code' must have a value"));
    }
    // The half-filled record is gone: the dataset is back in browsing with just the row added at
    // the start.
    EXPECT_EQ(ds->state(), db::DataSetState::Browse);
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(doc.trace(), QStringLiteral("aftercancel;"));
}

TEST(DoCalcFields, FieldsAreFoundByLabelThenNameAndOnlyCalculatedOnesWritten) {
    // Each child starts without a label: the second is found by its own
    // field name, not by the first one's label; a child naming a data field
    // and one naming no field write nothing.
    Doc doc(QStringLiteral("<dbdecl id=\"decl\">\n"
                           "<field fieldname=\"x\" displaylabel=\"Total\" value=\"orders.qty * 2\"/>\n"
                           "<field fieldname=\"twice\" value=\"orders.qty + 100\"/>\n"
                           "<field fieldname=\"qty\" value=\"999\"/>\n"
                           "<field fieldname=\"nosuch\" value=\"1\"/>\n"
                           "<other fieldname=\"twice\" value=\"5\"/>\n"
                           "</dbdecl>\n"));
    db::DataSet* ds = memoryTable(doc.wap, "orders", {{"qty", db::FieldType::Integer}});
    // Makes a field that has no definition or column behind it. It is attached to the dataset
    // last, once its name, label and kind are set.
    auto calc = [&](const QString& name, const QString& label) {
        auto* f = new db::Field(db::FieldType::Integer);
        f->setObjectName(QStringLiteral("orders") + name);
        component::insertComponent(doc.wap.DM(), f);
        f->setFieldName(name);
        f->setDisplayLabel(label);
        f->kind = db::FieldKind::Calculated;
        f->setDataSet(ds);
        return f;
    };
    // The child for x matches this field through the label Total, as no field is called x. The
    // other field has no label and is matched by its name.
    db::Field* total = calc("total", "Total");
    db::Field* twice = calc("twice", "");
    xml::Node decl;
    // Looks among the children of the card, the first child of the document element, for the
    // declaration whose children give the expressions.
    for (xml::Node n : doc.wap.XML.documentElement().firstChild().children())
        if (n.nameIs("dbdecl"))
            decl = n;
    ASSERT_FALSE(decl.isNull());
    // Registered in another case than the table's name, which must still be found when the dataset
    // asks for its key.
    ASSERT_TRUE(doc.card->RegisterEvent(QStringLiteral("ORDERSoncalcfields"), decl));
    // Calculated fields have their own wiring call, since oncalcfields is not a word
    // WireDataSetEvent accepts.
    doc.card->WireCalcFields(*ds);
    addRow(ds, {var::Variant(3)});
    addRow(ds, {var::Variant(5)});

    // With qty 3 the results are 3 * 2 = 6 and 3 + 100 = 103; with qty 5 they are 10 and 105. The
    // first row comes again at the end to show that its values are worked out anew on the way
    // back. Column qty stays as stored, not 999.
    struct Row {
        int recNo;
        int total, twice, qty;
    } const rows[] = {{1, 6, 103, 3}, {2, 10, 105, 5}, {1, 6, 103, 3}};
    for (const Row& r : rows) {
        r.recNo == 1 ? ds->first() : ds->last();
        EXPECT_EQ(total->asInteger(), r.total) << r.recNo;
        EXPECT_EQ(twice->asInteger(), r.twice) << r.recNo;
        EXPECT_EQ(ds->fieldByName("qty")->asInteger(), r.qty) << r.recNo;
    }
    // A grid paints other rows through the row context: each row its own values.
    EXPECT_EQ(ds->valueAt(0, twice).toInt(), 103);
    // Rows count from 0 here. The cursor is still on the first row, so 105 proves that the
    // expression was evaluated for the row asked for.
    EXPECT_EQ(ds->valueAt(1, twice).toInt(), 105);
    EXPECT_TRUE(doc.log.lines().isEmpty()) << doc.log.lines().join('\n').toStdString();
}

TEST(DoStateChange, EveryStateChangeRunsTheFunctionBlock) {
    Doc doc(QStringLiteral("<function id=\"statechange\"><setvar name=\"n\" value=\"n + 1\"/></function>\n"));
    doc.wap.Evaluator->SetVar(QStringLiteral("n"), var::Variant(0));
    db::DataSet* ds = memoryTable(doc.wap, "orders", {{"id", db::FieldType::Integer}});
    addRow(ds, {var::Variant(1)});
    // Closed before the source is bound, so that the open() below is a change the source can see.
    ds->close();
    db::DataSource src;
    doc.card->WireStateChange(src);
    src.setDataSet(ds);
    // Taken after the binding, so the difference counts the operations below and not whatever the
    // binding itself may have run.
    const int before = doc.wap.Evaluator->GetVar(QStringLiteral("n")).toInt();
    ds->open();
    ds->edit();
    // Writing a field while already editing is no change of state and must not add to the count.
    ds->fieldByName("id")->setValue(var::Variant(2));
    ds->post();
    ds->edit();
    ds->cancel();
    // open; edit, post; edit, cancel
    EXPECT_EQ(doc.wap.Evaluator->GetVar(QStringLiteral("n")).toInt() - before, 5);
    EXPECT_TRUE(doc.dialogs.transcript().isEmpty());
}

TEST(DoStateChange, AMissingBlockShowsItsNameAtEveryChange) {
    Doc doc;
    // No row is added, so the dataset is still closed when the source is bound and binding shows
    // no message. The two messages expected come from open() and close().
    db::DataSet* ds = memoryTable(doc.wap, "orders", {{"id", db::FieldType::Integer}});
    db::DataSource src;
    doc.card->WireStateChange(src);
    src.setDataSet(ds);
    ds->open();
    ds->close();
    ASSERT_EQ(doc.dialogs.transcript().size(), 2);
    for (const auto& e : doc.dialogs.transcript()) {
        EXPECT_EQ(e.request.kind, dialogs::Kind::Message);
        EXPECT_EQ(e.request.text, QStringLiteral("statechange not found"));
    }
}

// The target, the blocks it should run and the messages it should show.
struct GoCase {
    const char* url;
    QString trace;
    QStringList shown;
};

TEST(Go, FunctionTargetsRunTheirBlockOrSayNotFound) {
    // The @ marks a function of the card. Its name is matched without regard to case, and what
    // follows the question mark is not part of it. A target without the @, even one that names a
    // function, runs nothing and shows nothing here.
    const GoCase cases[] = {
        {"@A", "A;", {}},
        {"@a", "A;", {}},
        {"@A?x=1", "A;", {}},
        {"@nosuch", "", {"nosuch not found"}},
        {"A", "", {}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        Doc doc({}, {"A"});
        doc.card->Go(QString::fromLatin1(c.url));
        EXPECT_EQ(doc.trace(), c.trace) << c.url;
        QStringList shown;
        for (const auto& e : doc.dialogs.transcript())
            shown << e.request.text;
        EXPECT_EQ(shown, c.shown) << c.url;
    }
}

struct DepthCase {
    const char* guard;   // cnd of the block's setvar
    int finalQty;        // after qty := 1 from outside
    bool limitLogged;
};

TEST(EventNesting, ChainsEndAtTheLimitWithOneLogLineAndFiniteOnesRunWhole) {
    // Without a condition, each nested block adds 1 until the limit stops the chain, so the write
    // of 1 from outside ends at 1 plus the limit. With the condition the chain ends by itself: 199
    // blocks take qty from 1 to 200, and the next one finds the condition false. The limit must
    // leave room for that.
    const DepthCase cases[] = {
        {"", 1 + TWap::kEventDepthLimit, true},
        {" cnd=\"orders.qty &lt; 200\"", 200, false},
    };
    for (const auto& c : cases) {
        // Each change of qty runs a block that changes qty again.
        Doc doc(QStringLiteral("<function id=\"bump\">\n<setvar name=\"ordersqty\" value=\"orders.qty + 1\"%1/>\n"
                               "</function>\n").arg(QString::fromLatin1(c.guard)));
        db::DataSet* ds = memoryTable(doc.wap, "orders", {{"qty", db::FieldType::Integer}});
        addRow(ds, {var::Variant(0)});
        // The event key is built from the component name ordersqty, the same name the block
        // assigns to. That makes each assignment start the next event.
        doc.on(QStringLiteral("ordersqtyonchange"), QStringLiteral("bump"));
        ASSERT_TRUE(doc.card->WireFieldEvent(*ds->fieldByName("qty"), u"onchange"));
        ds->edit();
        ds->fieldByName("qty")->setValue(var::Variant(1));
        EXPECT_EQ(ds->fieldByName("qty")->asInteger(), c.finalQty) << c.guard;
        // Every level has to be counted down again, also when the limit cuts the chain, or later
        // events would start closer to the limit.
        EXPECT_EQ(doc.wap.EventDepth, 0);
        // One line for the whole chain, not one for each level that is unwound.
        const QStringList want = c.limitLogged ? QStringList{QStringLiteral("000004=event recursion limit reached")}
                                               : QStringList{};
        EXPECT_EQ(doc.log.lines(), want) << c.guard;
    }
}

TEST(FieldEvents, ValidateAndChangeRunUnderTheFieldsComponentName) {
    Doc doc({}, {"V", "C"});
    db::DataSet* ds = memoryTable(doc.wap, "orders", {{"qty", db::FieldType::Integer}});
    // Added before the wiring, so writing the 0 leaves nothing in the trace.
    addRow(ds, {var::Variant(0)});
    db::Field* qty = ds->fieldByName("qty");
    doc.on(QStringLiteral("ordersqtyonvalidate"), QStringLiteral("V"));
    doc.on(QStringLiteral("ordersqtyonchange"), QStringLiteral("C"));
    EXPECT_TRUE(doc.card->WireFieldEvent(*qty, u"onvalidate"));
    EXPECT_TRUE(doc.card->WireFieldEvent(*qty, u"onchange"));
    // A word that is not a field event is refused, as WireDataSetEvent does for datasets.
    EXPECT_FALSE(doc.card->WireFieldEvent(*qty, u"onexit"));
    ds->edit();
    qty->setValue(var::Variant(5));
    // One write runs both blocks once each, validation first.
    EXPECT_EQ(doc.trace(), QStringLiteral("V;C;"));
}

} // namespace
