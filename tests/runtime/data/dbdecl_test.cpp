// Data declarations over an SQLite file: names and defaults, filters built
// from ranges, calculated fields, the start position, lookup fields, data
// sources and master-detail, insert, and the lookup sources of controls.
#include "platform/component/component.h"
#include "runtime/document/DataMod.h"
#include "sqldoc.h"

#include <gtest/gtest.h>

namespace {

using decltest::SqlDoc;

// Rows are chosen so that wrong answers show. Orders 5/7 and 5/8 share an id, so one key column
// cannot tell them apart; qty climbs by 5 from 5 to 30, so ranges are easy to count; 'Abx' differs
// in case from 'abc' and 'abd'; addr repeats Taipei for distinct. Many expected lists below depend
// on these rows, so a change here reaches across the tests.
const char* kSchema =
    "CREATE TABLE myorders (id INTEGER PRIMARY KEY, name TEXT);"
    "INSERT INTO myorders VALUES (1, 'm1');"
    "INSERT INTO myorders VALUES (2, 'm2');"
    "CREATE TABLE orders (id INTEGER, part INTEGER, custno INTEGER, qty INTEGER, a INTEGER, name VARCHAR(40),"
    " PRIMARY KEY (id, part));"
    "INSERT INTO orders VALUES (1, 1, 1, 5, 1, 'abc');"
    "INSERT INTO orders VALUES (2, 1, 1, 10, 1, 'O''Brien');"
    "INSERT INTO orders VALUES (3, 1, 2, 15, 0, 'abd');"
    "INSERT INTO orders VALUES (4, 1, 2, 20, 1, 'Abx');"
    "INSERT INTO orders VALUES (5, 7, 3, 25, 1, 'zed');"
    "INSERT INTO orders VALUES (5, 8, 3, 30, 0, 'zz');"
    "CREATE INDEX bycust ON orders (custno);"
    "CREATE TABLE customers (custno INTEGER PRIMARY KEY, name VARCHAR(30));"
    "INSERT INTO customers VALUES (1, 'Ann');"
    "INSERT INTO customers VALUES (2, 'Bob');"
    "INSERT INTO customers VALUES (3, 'Cy');"
    "CREATE TABLE codes (code VARCHAR(10), label VARCHAR(40));"
    "CREATE TABLE addr (city VARCHAR(20), country VARCHAR(20));"
    "INSERT INTO addr VALUES ('Taipei', 'TW');"
    "INSERT INTO addr VALUES ('Tainan', 'TW');"
    "INSERT INTO addr VALUES ('Taipei', 'TW');"
    "INSERT INTO addr VALUES ('Lyon', 'FR');"
    "CREATE TABLE t (x INTEGER);"
    "INSERT INTO t VALUES (0)";

// An empty registered list marks a statement that returns no dataset; the test then looks at its
// effect on table t instead.
struct NameCase {
    const char* body;
    QStringList registered;
    QString table;      // the table of the first registered dataset ("" for a query)
    int records;
};

// A name without tablename opens the table called "my" plus that name, hence myorders with 2 rows
// rather than orders with 6. A tablename alone also serves as the dataset's name. When both id and
// name are given, the one written later wins: id then name registers b, name then id registers a.
TEST(DbDeclaration, NamesDefaultsAndCommands) {
    const NameCase cases[] = {
        {"<dbtable name=\"orders\"/>", {"orders"}, "myorders", 2},
        {"<dbtable tablename=\"orders\"/>", {"orders"}, "orders", 6},
        {"<dbtable id=\"a\" name=\"b\" tablename=\"orders\"/>", {"b"}, "orders", 6},
        {"<dbtable name=\"b\" id=\"a\" tablename=\"orders\"/>", {"a"}, "orders", 6},
        {"<dbquery name=\"q\">select id from orders where qty &gt; 12</dbquery>", {"q"}, "", 4},
        {"<dbquery name=\"q\">\n  <![CDATA[ select id from orders where qty < 12 ]]>\n</dbquery>", {"q"}, "", 2},
        {"<msquery name=\"q\">select name from customers</msquery>", {"q"}, "", 3},
        {"<dbquery>update t set x = 1</dbquery>", {}, "", 0},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.run(QString::fromUtf8(c.body));
        EXPECT_EQ(doc.wap->DataSets.toStringList(), c.registered) << c.body;
        EXPECT_TRUE(doc.logLines().isEmpty()) << c.body << doc.logLines().join('\n').toStdString();
        // The update gives no dataset to inspect, so its proof is the one row of t going from 0 to
        // 1.
        if (c.registered.isEmpty()) {
            EXPECT_EQ(doc.scalar("select x from t").toInt(), 1) << c.body;
            continue;
        }
        db::DataSet* ds = doc.ds(c.registered.first());
        ASSERT_TRUE(ds) << c.body;
        EXPECT_EQ(ds->name(), c.registered.first());
        EXPECT_TRUE(ds->active()) << c.body;
        EXPECT_EQ(ds->recordCount(), c.records) << c.body;
        // A query is no db::Table, so the cast also checks the kind of dataset: the cases with an
        // empty table name must land in the else branch.
        if (auto* t = qobject_cast<db::Table*>(ds))
            EXPECT_EQ(t->tableName, c.table) << c.body;
        else
            EXPECT_TRUE(c.table.isEmpty()) << c.body;
    }
}

// A statement that writes a row per run shows how often a declaration runs
// it: once when the declaration is its statement alone; a field child reads
// the columns first and still gets its field over the rows of the open.
TEST(DbDeclaration, AStatementAloneRunsOnceAndFieldChildrenGetTheirColumns) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    // The insert returns rows and leaves a trace for each execution. Opening it once to learn its
    // columns and again to read them would store 7 twice, and the count below would be 2.
    doc.run(QStringLiteral("<dbquery name=\"q\">insert into t values (7) returning x</dbquery>"
                           "<dbquery name=\"f\">select id, name from orders where qty &gt; 12"
                           "<field fieldname=\"name\" displaylabel=\"Name\"/></dbquery>"));
    EXPECT_TRUE(doc.logLines().isEmpty()) << doc.logLines().join('\n').toStdString();
    EXPECT_EQ(doc.scalar("select count(*) from t where x = 7").toInt(), 1);
    ASSERT_TRUE(doc.ds("q") && doc.ds("q")->active());
    EXPECT_EQ(SqlDoc::column(doc.ds("q"), "x"), QStringList{"7"});
    db::DataSet* f = doc.ds("f");
    ASSERT_TRUE(f && f->active());
    // The statement selects id and name, yet once a field is declared the dataset holds the
    // declared ones and no others.
    ASSERT_EQ(f->fields().size(), 1);  // the declared field only
    EXPECT_EQ(f->fields().first()->displayLabel(), QStringLiteral("Name"));
    EXPECT_EQ(SqlDoc::column(f, "name"), (QStringList{"abd", "Abx", "zed", "zz"}));
}

// The value in who is given to the variable $who, and ids lists the orders the statement must then
// find.
struct StyleCase {
    const char* body;
    const char* who;
    QStringList ids;
};

// A dbquery statement puts quotes around the variable itself; msquery, and dbquery with an empty
// quote attribute, leave them out. In both styles the value must arrive as one text: O'Brien finds
// order 2, and x' or '1'='1 finds nothing, where a condition made from it would have matched all
// six orders.
TEST(DbDeclaration, StatementTextTakesValuesInTheStyleOfItsTag) {
    const char* mysql = "<dbquery name=\"q\">select id from orders where name = '$who'</dbquery>";
    const char* msquery = "<msquery name=\"q\">select id from orders where name = $who</msquery>";
    const char* quoted = "<dbquery name=\"q\" quote=\"\">select id from orders where name = $who</dbquery>";
    const StyleCase cases[] = {
        {mysql, "O'Brien", {"2"}},
        {msquery, "O'Brien", {"2"}},
        {quoted, "O'Brien", {"2"}},
        {mysql, "x' or '1'='1", {}},
        {msquery, "x' or '1'='1", {}},
        {quoted, "abc", {"1"}},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        // Variables are set before run(), because the statement takes their values while the
        // declaration runs.
        doc.vars = {{QStringLiteral("who"), var::Variant(QString::fromUtf8(c.who))}};
        doc.run(QString::fromUtf8(c.body));
        ASSERT_TRUE(doc.ds("q") && doc.ds("q")->active()) << c.body << doc.logLines().join('\n').toStdString();
        EXPECT_EQ(SqlDoc::column(doc.ds("q"), "id"), c.ids) << c.body << " / " << c.who;
    }
}

// The attribute's value is not looked at: "no" and the empty text switch readonly on just as any
// other value would, and leaving the attribute out is the way to keep the dataset writable.
TEST(DbDeclaration, FlagsCountByPresence) {
    const std::pair<const char*, bool> cases[] = {
        {"<dbtable tablename=\"orders\"/>", false},
        {"<dbtable tablename=\"orders\" readonly=\"no\"/>", true},
        {"<dbtable tablename=\"orders\" readonly=\"\"/>", true},
    };
    for (const auto& [body, readOnly] : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.run(QString::fromUtf8(body));
        ASSERT_TRUE(doc.ds("orders")) << body;
        EXPECT_EQ(doc.ds("orders")->readOnly, readOnly) << body;
    }
    // A lookup's flag is the declaration's: the lookups after it are read-only too.
    SqlDoc doc(QString::fromUtf8(kSchema));
    // The flag passes from customers to the later sibling myorders, which does not carry it, but
    // not outward to orders. Its "0" again counts as set.
    doc.run(QStringLiteral("<dbtable tablename=\"orders\"><dbtable tablename=\"customers\" readonly=\"0\"/>"
                           "<dbtable tablename=\"myorders\"/></dbtable>"));
    ASSERT_TRUE(doc.ds("orders") && doc.ds("customers") && doc.ds("myorders"));
    EXPECT_FALSE(doc.ds("orders")->readOnly);
    EXPECT_TRUE(doc.ds("customers")->readOnly);
    EXPECT_TRUE(doc.ds("myorders")->readOnly);
}

// The filter is compared as exact text, so spacing, order of conditions and quoting are part of
// the expectation; ids then shows that the text really selects those rows.
struct FilterCase {
    const char* attrs;
    const char* fields;
    QString filter;
    QStringList ids;
};

// With min and max the field yields a range, with min alone an equality, with max alone nothing.
// Bounds are expressions: 5 * 2 against 10 gives two equal values, which shrink to qty = 10. Text
// results are quoted with inner quotes doubled, so O'Brien becomes 'O''Brien'. Conditions follow
// the declared filter, joined by "and".
TEST(DbDeclaration, RangeConditionsJoinTheFilterAndFilterTheRows) {
    // The id column is read back below and column a is used by the declared filters. A table with
    // declared fields has just those, so both must be listed for every case.
    const QString keep = QStringLiteral("<field fieldname=\"id\"/><field fieldname=\"a\"/>");
    // In the first case qty from 10 to 20 leaves orders 2, 3 and 4, and a = 1 then drops order 3.
    // In the range from 'a' to 'b', 'Abx' and 'O''Brien' fall out because capitals sort before
    // small letters, leaving orders 1 and 3.
    const FilterCase cases[] = {
        {"filter=\"a = 1\"", "<field name=\"qty\" fieldname=\"qty\" min=\"10\" max=\"20\"/>",
         "a = 1 and qty >= 10 and qty <= 20", {"2", "4"}},
        {"", "<field name=\"qty\" fieldname=\"qty\" min=\"10\"/>", "qty = 10", {"2"}},
        {"", "<field name=\"qty\" fieldname=\"qty\" min=\"5 * 2\" max=\"10\"/>", "qty = 10", {"2"}},
        {"", "<field name=\"qty\" fieldname=\"qty\" max=\"10\"/>", "", {"1", "2", "3", "4", "5", "5"}},
        {"", "<field name=\"name\" fieldname=\"name\" min=\"'abc'\"/>", "name = 'abc'", {"1"}},
        {"", "<field name=\"name\" fieldname=\"name\" min=\"who\"/>", "name = 'O''Brien'", {"2"}},
        {"", "<field name=\"name\" fieldname=\"name\" min=\"'a'\" max=\"'b'\"/>", "name >= 'a' and name <= 'b'",
         {"1", "3"}},
        // the default name: the dataset's name and the column
        {"", "<field fieldname=\"qty\" min=\"25\" max=\"30\"/>", "ordersqty >= 25 and ordersqty <= 30", {"5", "5"}},
        {"filter=\"a = 0\"", "<field name=\"qty\" fieldname=\"qty\" min=\"15\"/><field name=\"name\" fieldname=\"name\" min=\"'abd'\"/>",
         "a = 0 and qty = 15 and name = 'abd'", {"3"}},
        {"filter=\"a = 0\"", "", "a = 0", {"3", "5"}},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.vars = {{QStringLiteral("who"), var::Variant(QStringLiteral("O'Brien"))}};
        doc.run(QStringLiteral("<dbtable tablename=\"orders\" %1>%2%3</dbtable>")
                    .arg(QString::fromUtf8(c.attrs), keep, QString::fromUtf8(c.fields)));
        db::DataSet* ds = doc.ds("orders");
        ASSERT_TRUE(ds && ds->active()) << c.fields << doc.logLines().join('\n').toStdString();
        EXPECT_EQ(ds->filter(), c.filter) << c.fields;
        // Filtering must be switched on exactly when there is a filter text; the case with max
        // alone has neither.
        EXPECT_EQ(ds->filtered(), !c.filter.isEmpty()) << c.fields;
        EXPECT_EQ(SqlDoc::column(ds, "id"), c.ids) << c.fields;
    }
}

// The size is 0 for types that have none, and an empty log means that the run must log nothing.
struct CalcTypeCase {
    const char* fields;
    const char* field;  // the component name looked at
    db::FieldType type;
    int size;
    QString log;        // the log line, if any
};

// A calculated field without a type takes the last one given, so y after an integer x is Integer
// too. A data field in between that names no type leaves it alone, while one with smallint
// replaces it. With nothing to inherit, or a type that is not known such as boolean, the field
// becomes a String of 255 and a line is logged. A string type without size gets 20, and a size on
// an integer is ignored.
TEST(DbDeclaration, CalculatedFieldTypesAreStickyAndEachHasItsClass) {
    const CalcTypeCase cases[] = {
        {"<field fieldname=\"x\" type=\"integer\" value=\"1\"/><field fieldname=\"y\" value=\"2\"/>", "ordersy",
         db::FieldType::Integer, 0, ""},
        {"<field fieldname=\"x\" type=\"float\" value=\"1\"/><field fieldname=\"a\"/><field fieldname=\"y\" value=\"2\"/>",
         "ordersy", db::FieldType::Float, 0, ""},
        // a data field's type counts as the last type given
        {"<field fieldname=\"x\" type=\"integer\" value=\"1\"/><field fieldname=\"part\" type=\"smallint\"/>"
         "<field fieldname=\"y\" value=\"2\"/>",
         "ordersy", db::FieldType::Smallint, 0, ""},
        {"<field fieldname=\"x\" type=\"string\" size=\"7\" value=\"1\"/>", "ordersx", db::FieldType::String, 7, ""},
        {"<field fieldname=\"x\" type=\"string\" value=\"1\"/>", "ordersx", db::FieldType::String, 20, ""},
        {"<field fieldname=\"x\" type=\"integer\" size=\"7\" value=\"1\"/>", "ordersx", db::FieldType::Integer, 0, ""},
        {"<field fieldname=\"x\" type=\"smallint\" value=\"1\"/>", "ordersx", db::FieldType::Smallint, 0, ""},
        {"<field fieldname=\"x\" type=\"double\" value=\"1\"/>", "ordersx", db::FieldType::Float, 0, ""},
        {"<field fieldname=\"x\" type=\"date\" value=\"1\"/>", "ordersx", db::FieldType::Date, 0, ""},
        {"<field fieldname=\"x\" type=\"time\" value=\"1\"/>", "ordersx", db::FieldType::Time, 0, ""},
        {"<field fieldname=\"x\" type=\"memo\" value=\"1\"/>", "ordersx", db::FieldType::Memo, 0, ""},
        {"<field fieldname=\"x\" value=\"1\"/>", "ordersx", db::FieldType::String, 255,
         "000003=calculated field ordersx has no type"},
        {"<field name=\"calc1\" fieldname=\"x\" type=\"boolean\" value=\"1\"/>", "calc1", db::FieldType::String, 255,
         "000003=calculated field calc1 has no type"},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.run(QStringLiteral("<dbtable tablename=\"orders\"><field fieldname=\"id\"/><field fieldname=\"qty\"/>%1</dbtable>")
                    .arg(QString::fromUtf8(c.fields)));
        // The field is found by its component name, which is the dataset's name plus the column,
        // as in orders and x giving ordersx, unless a name attribute replaces it, as calc1 does.
        auto* f = qobject_cast<db::Field*>(component::findComponent(doc.wap->DM(), QString::fromUtf8(c.field)));
        ASSERT_TRUE(f) << c.fields;
        EXPECT_TRUE(f->calculated()) << c.fields;
        EXPECT_EQ(f->dataType(), c.type) << c.fields;
        EXPECT_EQ(f->size, c.size) << c.fields;
        // The body's first line is logged as 000003, so a declaration on the body's third line
        // would be 000005. Expected log numbers in the other tests follow the same offset of two.
        EXPECT_EQ(doc.logLines(), c.log.isEmpty() ? QStringList() : QStringList{c.log}) << c.fields;
        EXPECT_TRUE(doc.ds("orders")->active()) << c.fields;
    }
}

// The filter drops the row with qty 30 and leaves five. For the third of them, id 3 and qty 15,
// dbl is 30 and sum is 18. The sum field names no type and takes integer from dbl, which is why
// nothing is logged.
TEST(DbDeclaration, CalculatedValuesFollowTheRowTheyAreCalculatedFor) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(QStringLiteral("<dbtable tablename=\"orders\" filter=\"qty &lt; 30\">\n"
                           "<field fieldname=\"id\"/><field fieldname=\"qty\"/>\n"
                           "<field fieldname=\"dbl\" displaylabel=\"Double\" type=\"integer\" value=\"orders.qty * 2\" "
                           "displayformat=\"0.00\"/>\n"
                           "<field fieldname=\"sum\" value=\"orders.qty + orders.id\"/>\n"
                           "</dbtable>"));
    db::DataSet* ds = doc.ds("orders");
    ASSERT_TRUE(ds && ds->active()) << doc.logLines().join('\n').toStdString();
    // Grid painting: every row its own values, the cursor left where it is.
    EXPECT_EQ(SqlDoc::column(ds, "dbl"), QStringList({"10.00", "20.00", "30.00", "40.00", "50.00"}));
    EXPECT_EQ(SqlDoc::column(ds, "sum"), QStringList({"6", "12", "18", "24", "30"}));
    // Reading the whole column must not move the dataset, or painting a grid would change the
    // current record.
    EXPECT_EQ(ds->recNo(), 1);
    // Scrolling: the current record's values.
    const int sums[] = {6, 12, 18, 24, 30};
    ds->first();
    for (int s : sums) {
        EXPECT_EQ(ds->fieldByName("sum")->asInteger(), s);
        EXPECT_EQ(ds->fieldByName("sum")->dataType(), db::FieldType::Integer);
        ds->next();
    }
    // An edit recalculates from the edit buffer.
    ds->first();
    // While editing, the formula sees the unsaved quantity: 100 gives 200 at once. Cancel brings
    // back qty 5, and the calculated value has to return to 10 with it.
    ds->edit();
    ds->fieldByName("qty")->setAsInteger(100);
    EXPECT_EQ(ds->fieldByName("dbl")->asInteger(), 200);
    ds->cancel();
    EXPECT_EQ(ds->fieldByName("dbl")->asInteger(), 10);
    EXPECT_TRUE(doc.logLines().isEmpty());
}

// The id and part of the record the table must stand on after opening; both are needed because two
// orders have id 5.
struct LocateCase {
    const char* attrs;
    const char* fields;
    QString id, part;
};

// The names in indexname are paired with the values of locate by position, and each value is an
// expression: 2+3;4*2 is 5;8 and finds the second of the two rows with id 5. A value can also come
// from a field's lct. The text key 'ab' stops at 'abc' in order 1, while 'Ab' passes it and stops
// at 'Abx' in order 4.
TEST(DbDeclaration, StartPositionLocatesByTheIndexNames) {
    const LocateCase cases[] = {
        {"indexname=\"id;part\" locate=\"5;7\"", "", "5", "7"},
        {"indexname=\"id;part\" locate=\"5;8\"", "", "5", "8"},
        {"indexname=\"id;part\" locate=\"2+3;4*2\"", "", "5", "8"},
        {"indexname=\"id\"", "<field fieldname=\"id\" lct=\"3\"/>", "3", "1"},
        // locate's values replace those of lct
        {"indexname=\"id\" locate=\"4\"", "<field fieldname=\"id\" lct=\"3\"/>", "4", "1"},
        // text keys match the beginning of a value, case-sensitively
        {"indexname=\"name\"", "<field fieldname=\"name\" lct=\"'ab'\"/>", "1", "1"},
        {"indexname=\"name\"", "<field fieldname=\"name\" lct=\"'Ab'\"/>", "4", "1"},
        // values beyond the names are ignored
        {"indexname=\"id\" locate=\"3;1\"", "", "3", "1"},
        // without names nothing is located
        {"locate=\"3\"", "", "1", "1"},
        // no value, no move
        {"indexname=\"id;part\"", "", "1", "1"},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        // Sorting by id and part makes 1/1 the first record, so a case that expects 1/1 for want
        // of names or values shows that the position was left alone.
        doc.run(QStringLiteral("<dbtable tablename=\"orders\" indexfieldnames=\"id;part\" %1>"
                               "<field fieldname=\"id\"/><field fieldname=\"part\"/><field fieldname=\"name\"/>%2</dbtable>")
                    .arg(QString::fromUtf8(c.attrs), QString::fromUtf8(c.fields)));
        db::DataSet* ds = doc.ds("orders");
        ASSERT_TRUE(ds && ds->active()) << c.attrs << doc.logLines().join('\n').toStdString();
        EXPECT_EQ(ds->fieldByName("id")->asString(), c.id) << c.attrs << c.fields;
        EXPECT_EQ(ds->fieldByName("part")->asString(), c.part) << c.attrs << c.fields;
    }
}

// The nested table supplies fields to the outer one. The lct names the outer column that holds the
// key, lookupkeyfields the column it is matched with in customers, and fieldname the column whose
// value is shown. Order 3 has custno 2 and therefore shows Bob.
TEST(DbDeclaration, LookupFieldsShowTheLookupValuePerRow) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    // The field that has just an lct sets the key and makes no field of its own; that is why the
    // outer table ends with four fields, two of its own and two lookups.
    doc.run(QStringLiteral("<dbtable tablename=\"orders\" indexfieldnames=\"id;part\">\n"
                           "<field fieldname=\"id\"/><field fieldname=\"custno\"/>\n"
                           "<dbtable tablename=\"customers\" lookupkeyfields=\"custno\">\n"
                           "<field lct=\"orders.custno\"/>\n"
                           "<field name=\"custname\" fieldname=\"name\" displaylabel=\"Customer\"/>\n"
                           "<field fieldname=\"name\" displaylabel=\"Name\"/>\n"
                           "</dbtable>\n"
                           "</dbtable>"));
    db::DataSet* ds = doc.ds("orders");
    ASSERT_TRUE(ds && ds->active()) << doc.logLines().join('\n').toStdString();
    ASSERT_TRUE(doc.ds("customers") && doc.ds("customers")->active());
    db::Field* name = ds->fieldByName("custname");
    EXPECT_EQ(name->objectName(), QStringLiteral("custname"));
    EXPECT_TRUE(name->lookup());
    EXPECT_TRUE(name->readOnly);
    EXPECT_EQ(name->keyFields, QStringLiteral("custno"));
    EXPECT_EQ(name->lookupKeyFields, QStringLiteral("custno"));
    EXPECT_EQ(name->lookupResultField, QStringLiteral("name"));
    EXPECT_EQ(name->displayLabel(), QStringLiteral("Customer"));
    // The size comes from customers.name, a VARCHAR(30); the column of the same name in orders
    // would have given 40.
    EXPECT_EQ(name->size, 30);
    EXPECT_EQ(SqlDoc::column(ds, "custname"), QStringList({"Ann", "Ann", "Bob", "Bob", "Cy", "Cy"}));
    // Without a name: the outer dataset's name and the column.
    auto* unnamed = qobject_cast<db::Field*>(component::findComponent(doc.wap->DM(), u"ordersname"));
    // Without a name attribute the component is called ordersname, after the outer dataset, while
    // the field name stays the plain column name.
    ASSERT_TRUE(unnamed);
    EXPECT_TRUE(unnamed->lookup());
    EXPECT_EQ(unnamed->fieldName(), QStringLiteral("name"));
    EXPECT_EQ(unnamed->keyFields, QStringLiteral("custno"));
    // Exactly the declared fields, in the order they were made.
    EXPECT_EQ(ds->fieldNames(), QStringList({"id", "custno", "custname", "name"}));
}

struct KeyFieldsCase {
    const char* lookupAttrs;
    const char* lcts;
    QString keyFields;
};

// The list starts with the keyfields attribute and each lct adds one entry, separated by a
// semicolon. What stands before the first dot is cut off as the dataset's name, and no more than
// that: orders.custno gives custno, but a.b.part gives b.part.
TEST(DbDeclaration, LookupKeyFieldsAccumulateFromLct) {
    const KeyFieldsCase cases[] = {
        {"", "<field lct=\"orders.custno\"/>", "custno"},
        {"", "<field lct=\"custno\"/>", "custno"},
        {"keyfields=\"custno\"", "<field lct=\"orders.part\"/>", "custno;part"},
        {"keyfields=\"custno\"", "", "custno"},
        {"", "<field lct=\"orders.custno\"/><field lct=\"a.b.part\"/>", "custno;b.part"},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.run(QStringLiteral("<dbtable tablename=\"orders\"><field fieldname=\"id\"/><field fieldname=\"custno\"/>"
                               "<field fieldname=\"part\"/><dbtable tablename=\"customers\" lookupkeyfields=\"custno\" %1>%2"
                               "<field name=\"cn\" fieldname=\"name\"/></dbtable></dbtable>")
                    .arg(QString::fromUtf8(c.lookupAttrs), QString::fromUtf8(c.lcts)));
        ASSERT_TRUE(doc.ds("orders")) << c.lcts;
        EXPECT_EQ(doc.ds("orders")->fieldByName("cn")->keyFields, c.keyFields) << c.lcts;
    }
}

// An unknown column in a lookup table ends the run with an exception. For an ordinary data field
// the same message is written to the log instead, as the failure cases of the next test show.
TEST(DbDeclaration, ALookupFieldNamingNoColumnOfTheLookupLeavesTheRun) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    try {
        doc.run(QStringLiteral("<dbtable tablename=\"orders\"><field fieldname=\"id\"/>"
                               "<dbtable tablename=\"customers\"><field name=\"cn\" fieldname=\"nosuch\"/></dbtable>"
                               "</dbtable>"));
        FAIL() << "the run went on";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.message, QStringLiteral("Field 'nosuch' not found"));
    }
}

// The log holds the beginning of the expected line; where it is just the number, the text after it
// belongs to the database and is not compared.
struct FailureCase {
    const char* body;
    QString log;
    QStringList registered;
};

// A dataset that fails to open is not registered, but one that was already open when a later child
// failed stays: with the unknown field on the body's third line, orders is still listed. A query
// whose text follows its field child fails as well. The lookup query without a name is the
// exception, being skipped while the block continues.
TEST(DbDeclaration, FailuresAreLoggedUnderTheirLineAndEndTheBlock) {
    const FailureCase cases[] = {
        {"<dbtable tablename=\"nosuch\"/>", "000003=", {}},
        {"<dbtable tablename=\"nosuch\"><field fieldname=\"x\"/></dbtable>", "000003=", {}},
        {"<dbtable tablename=\"orders\">\n<field fieldname=\"id\"/>\n<field fieldname=\"nosuch\"/>\n</dbtable>",
         "000005=Field 'nosuch' not found", {"orders"}},
        {"<dbquery name=\"q\">select nosuch from orders</dbquery>", "000003=", {}},
        {"<dbquery name=\"q\"><field fieldname=\"id\"/>select id from orders</dbquery>", "000003=", {}},
        {"<dbtable tablename=\"orders\" filter=\"qty &gt;\"/>", "000003=", {}},
        {"<dbtable tablename=\"orders\" filter=\"nosuch = 1\"/>", "000003=Field 'nosuch' not found", {}},
        {"<dbtable tablename=\"orders\"><field fieldname=\"id\"/><dbtable tablename=\"nosuch\"/></dbtable>", "000003=",
         {"orders"}},
        {"<dbtable tablename=\"orders\">\n<dbquery><field fieldname=\"x\"/></dbquery>\n</dbtable>\n<setvar name=\"after\" value=\"1\"/>",
         "000004=lookup query without a name skipped", {"orders"}},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        // The variable is set after the declaration under test, so its value tells whether the
        // block went on or ended there.
        doc.run(QString::fromUtf8(c.body) + QStringLiteral("\n<setvar name=\"after\" value=\"1\"/>"));
        ASSERT_EQ(doc.logLines().size(), 1) << c.body << doc.logLines().join('\n').toStdString();
        EXPECT_TRUE(doc.logLines().first().startsWith(c.log)) << c.body << doc.logLines().first().toStdString();
        // The number and the equals sign take 7 characters, so a longer line is one that carries a
        // message.
        EXPECT_GT(doc.logLines().first().size(), 7) << c.body;  // the database's own text
        EXPECT_EQ(doc.wap->DataSets.toStringList(), c.registered) << c.body;
        const bool skipped = c.log.contains(u"skipped");
        EXPECT_EQ(doc.var("after"), skipped ? QStringLiteral("1") : QString()) << c.body;
        // IsExit and the variable must agree: a failure leaves the flag set and the variable
        // empty, a skipped lookup leaves the flag clear and the variable at 1.
        EXPECT_EQ(doc.card()->IsExit, !skipped) << c.body;
    }
}

// Running the card again while the dataset of the first run is alive meets its calculated field,
// whose component name qtwo is made from q and two. The name clash is thrown out of Run() and not
// logged.
TEST(DbDeclaration, ACalculatedFieldDeclaredAgainWhileRegisteredFailsWithTheDuplicateName) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(QStringLiteral("<dbquery name=\"q\">select id from orders<field fieldname=\"id\"/>"
                           "<field fieldname=\"two\" type=\"integer\" value=\"q.id * 2\"/></dbquery>"));
    ASSERT_TRUE(doc.ds("q") && doc.ds("q")->active());
    try {
        doc.card()->Run(nullptr);
        FAIL() << "the second run declared the field again";
    } catch (const component::ComponentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A component named qtwo already exists"));
    }
}

TEST(DbDeclaration, FreedDatasetsTakeTheirFieldNamesWithThem) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(QStringLiteral("<dbtable tablename=\"orders\"><field fieldname=\"id\"/>"
                           "<field fieldname=\"two\" type=\"integer\" value=\"orders.id * 2\"/></dbtable>"));
    db::DataSet* ds = doc.ds("orders");
    ASSERT_TRUE(ds);
    EXPECT_TRUE(component::findComponent(doc.wap->DM(), u"orderstwo"));
    // Deleting the dataset must take its field components along, the calculated one and the plain
    // data field alike. A name left behind would block the next declaration that needs it.
    delete ds;
    EXPECT_FALSE(component::findComponent(doc.wap->DM(), u"orderstwo"));
    EXPECT_FALSE(component::findComponent(doc.wap->DM(), u"ordersid"));
}

// ---- datasource ----------------------------------------------------------------

TEST(DataSourceTag, AnUnknownDatasetIsReportedAndEndsTheBlock) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    // The variable inside the tag and the one after it separate two effects: the children of a
    // failed data source do not run, and neither does the rest of the block.
    doc.run(QStringLiteral("<dbtable tablename=\"orders\"/>\n"
                           "<datasource name=\"s\" dataset=\"x\"><setvar name=\"inside\" value=\"1\"/></datasource>\n"
                           "<setvar name=\"after\" value=\"1\"/>"));
    // In HTML mode the message becomes a paragraph of the page and is kept as plain text in
    // FError; no dialog is shown.
    EXPECT_EQ(doc.wap->HTML, QStringLiteral("<p>dataset not found: x</p>"));
    EXPECT_EQ(doc.wap->FError, QStringLiteral("dataset not found: x"));
    EXPECT_EQ(doc.var("inside"), QString());
    EXPECT_EQ(doc.var("after"), QString());
    EXPECT_TRUE(doc.card()->IsExit);
    EXPECT_TRUE(doc.dialogs.transcript().isEmpty());

    // On a native card the text goes into a message box instead.
    TCard* card = doc.card();
    // The first run left IsExit set and its message in HTML. Both are cleared, so what is checked
    // after the second call comes from that call.
    card->IsExit = false;
    card->FDevice = QStringLiteral("WAP");
    doc.wap->HTML.clear();
    // The table is child 0 of the block and the data source child 1. The tag's handler is then
    // called directly on that node, with the device as the one thing changed.
    xml::Node node = doc.wap->XML.documentElement().firstChild().child(1);
    ASSERT_TRUE(node.nameIs("datasource"));
    card->_datasource(node);
    ASSERT_EQ(doc.dialogs.transcript().size(), 1);
    EXPECT_EQ(doc.dialogs.transcript().first().request.kind, dialogs::Kind::Message);
    EXPECT_EQ(doc.dialogs.transcript().first().request.text, QStringLiteral("dataset not found: x"));
    EXPECT_TRUE(doc.wap->HTML.isEmpty());
    EXPECT_TRUE(card->IsExit);
}

// Data sources nest like a stack: the inner one is opened and closed while the outer one is
// current, and the outer one's remaining children still run. Dataset names are found whatever
// their case, since ORDERS reaches orders.
TEST(DataSourceTag, ChildrenRunWithTheSourceAsTheCurrentOne) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(QStringLiteral("<dbtable tablename=\"orders\"/><dbtable tablename=\"customers\"/>\n"
                           "<datasource name=\"so\" dataset=\"ORDERS\">\n"
                           "<datasource name=\"sc\" dataset=\"customers\"/>\n"
                           "<setvar name=\"inside\" value=\"1\"/>\n"
                           "</datasource>\n"
                           "<setvar name=\"after\" value=\"1\"/>"));
    // The outer source is registered before its children run, so it comes first, and both stay
    // registered after their tags have closed.
    EXPECT_EQ(doc.wap->DataSources.toStringList(), QStringList({"so", "sc"}));
    auto* so = qobject_cast<db::DataSource*>(doc.wap->DataSources.object(0));
    auto* sc = qobject_cast<db::DataSource*>(doc.wap->DataSources.object(1));
    ASSERT_TRUE(so && sc);
    EXPECT_EQ(so->dataSet(), doc.ds("orders"));
    EXPECT_EQ(sc->dataSet(), doc.ds("customers"));
    EXPECT_EQ(component::ownerOf(so), doc.card());  // no window in HTML mode
    EXPECT_EQ(doc.var("inside"), QStringLiteral("1"));
    EXPECT_EQ(doc.var("after"), QStringLiteral("1"));
    // After the last closing tag the level is back at 0 and the slot used at level 1 is empty
    // again, so no later tag can pick up a source whose block has ended.
    EXPECT_EQ(doc.card()->SL, 0);
    EXPECT_EQ(doc.card()->Sources[1], nullptr);
}

// The 99th level still works and the 100th is refused. The refusal costs just that tag and its
// children: d100 is not set, but the tags around it close normally, the variable after them is set
// and the level returns to 0.
TEST(DataSourceTag, NestingBeyondTheLastSlotIsRefused) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    QString body = QStringLiteral("<dbtable tablename=\"orders\"/>\n");
    // The marker %1 occurs twice in the text and one arg() call fills both, so level 7 gets the
    // source s7 and the variable d7. All levels share the body's second line, which is logged as
    // 000004.
    for (int i = 1; i <= 100; ++i)
        body += QStringLiteral("<datasource name=\"s%1\" dataset=\"orders\"><setvar name=\"d%1\" value=\"1\"/>").arg(i);
    for (int i = 1; i <= 100; ++i)
        body += QStringLiteral("</datasource>");
    body += QStringLiteral("\n<setvar name=\"after\" value=\"1\"/>");
    doc.run(body);
    EXPECT_EQ(doc.var("d99"), QStringLiteral("1"));
    EXPECT_EQ(doc.var("d100"), QString());
    EXPECT_EQ(doc.var("after"), QStringLiteral("1"));
    EXPECT_EQ(doc.wap->DataSources.count(), 99);
    EXPECT_EQ(doc.logLines(), QStringList({"000004=datasource nested too deep"}));
    EXPECT_EQ(doc.card()->SL, 0);
}

// Every way of writing the relation must behave alike: Ann's custno 1 shows orders 1 and 2, Bob's
// shows 3 and 4, and Cy's shows the two rows with id 5.
TEST(DataSourceTag, MasterDetailFollowsTheMasterAndFillsTheKey) {
    const char* bodies[] = {
        // the detail declared inside the master's data source
        "<dbtable name=\"cust\" tablename=\"customers\"/>\n"
        "<datasource name=\"m\" dataset=\"cust\">\n"
        "<dbtable name=\"ord\" tablename=\"orders\" mastersource=\"m\" masterfields=\"custno\"/>\n"
        "</datasource>",
        // the detail's own data source nested in the master's
        "<dbtable name=\"cust\" tablename=\"customers\"/><dbtable name=\"ord\" tablename=\"orders\"/>\n"
        "<datasource name=\"m\" dataset=\"cust\">\n"
        "<datasource name=\"d\" dataset=\"ord\" masterfields=\"custno\"/>\n"
        "</datasource>",
        // an engine table keys on its index fields
        "<dbtable name=\"cust\" tablename=\"customers\"/>\n"
        "<datasource name=\"m\" dataset=\"cust\">\n"
        "<dbtable name=\"ord\" tablename=\"orders\" indexfieldnames=\"custno\" mastersource=\"m\" masterfields=\"custno\"/>\n"
        "</datasource>",
        // the index that IndexName names
        "<dbtable name=\"cust\" tablename=\"customers\"/>\n"
        "<datasource name=\"m\" dataset=\"cust\">\n"
        "<dbtable name=\"ord\" tablename=\"orders\" indexname=\"bycust\" mastersource=\"m\" masterfields=\"custno\"/>\n"
        "</datasource>",
        // an IndexName that names no index is no key: the master's names serve
        "<dbtable name=\"cust\" tablename=\"customers\"/>\n"
        "<datasource name=\"m\" dataset=\"cust\">\n"
        "<dbtable name=\"ord\" tablename=\"orders\" indexname=\"id\" mastersource=\"m\" masterfields=\"custno\"/>\n"
        "</datasource>",
        // a query follows its master too
        "<dbtable name=\"cust\" tablename=\"customers\"/>\n"
        "<datasource name=\"m\" dataset=\"cust\">\n"
        "<dbquery name=\"ord\" mastersource=\"m\" masterfields=\"custno\">select * from orders</dbquery>\n"
        "</datasource>",
    };
    for (const char* body : bodies) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.run(QString::fromUtf8(body));
        db::DataSet* cust = doc.ds("cust");
        db::DataSet* ord = doc.ds("ord");
        ASSERT_TRUE(cust && ord && ord->active()) << body << doc.logLines().join('\n').toStdString();
        EXPECT_EQ(SqlDoc::column(ord, "id"), QStringList({"1", "2"})) << body;
        // The master moves and the detail's rows are read straight away, with no refresh in
        // between; the detail has to follow by itself.
        cust->next();
        EXPECT_EQ(SqlDoc::column(ord, "id"), QStringList({"3", "4"})) << body;
        cust->last();
        EXPECT_EQ(SqlDoc::column(ord, "id"), QStringList({"5", "5"})) << body;
        // A new record in a detail table takes its key from the master, here custno 3 because the
        // master stands on Cy. The query case is left out, and cancel drops the unfinished record.
        if (qobject_cast<db::Table*>(ord)) {
            ord->append();
            EXPECT_EQ(ord->fieldByName("custno")->asInteger(), 3) << body;
            ord->cancel();
        }
    }
}

// The event adds 1 to n for each scroll of the detail. The counter is set to 0 after the table has
// opened and before it gets its master, so it counts what the new relation causes: one scroll
// gives 1, while a second refresh would make it 2.
TEST(DataSourceTag, AnOpenDetailFollowsItsNewMasterOnce) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(QStringLiteral("<dbtable name=\"cust\" tablename=\"customers\"/>\n"
                           "<dbtable name=\"ord\" tablename=\"orders\">\n"
                           "<onevent type=\"afterscroll\"><setvar name=\"n\" value=\"n + 1\"/></onevent>\n"
                           "</dbtable>\n"
                           "<setvar name=\"n\" value=\"0\"/>\n"
                           "<datasource name=\"m\" dataset=\"cust\">\n"
                           "<datasource name=\"d\" dataset=\"ord\" masterfields=\"custno\"/>\n"
                           "</datasource>"));
    ASSERT_TRUE(doc.ds("ord"));
    // The rows are read before n is looked at, so the check also shows that reading a column sets
    // off no scroll event.
    EXPECT_EQ(SqlDoc::column(doc.ds("ord"), "id"), QStringList({"1", "2"}));
    EXPECT_EQ(doc.var("n"), QStringLiteral("1"));
}

// ---- insert ----------------------------------------------------------------------

struct InsertCase {
    // The number of runs matters: with 2, the same body is executed again on the same database,
    // and a row that is listed once must not have been stored twice.
    const char* body;
    int runs;
    QStringList rows;  // code|label after the runs
};

// Columns and values are paired by position. A column without a value shows up empty, as label
// does for C3, and a value without a column, such as extra, is dropped. The table has no unique
// key, so the insert itself avoids the duplicate. Quotes, backslashes and a question mark, which
// otherwise marks a parameter, are stored as written; $v is replaced by its value F6.
TEST(InsertTag, InsertsOnceWithTheValuesAsTheyAre) {
    const InsertCase cases[] = {
        {"<insert name=\"codes\" into=\"code\" values=\"A1\"/>", 2, {"A1|"}},
        {"<insert name=\"codes\" into=\"code;label\" values=\"B2;O'Brien\"/>", 2, {"B2|O'Brien"}},
        {"<insert name=\"codes\" into=\"code;label\" values=\"C3\"/>", 1, {"C3|"}},
        {"<insert name=\"codes\" into=\"code;label\" values=\"D4;x') or ('1'='1\"/>", 2, {"D4|x') or ('1'='1"}},
        {"<insert name=\"codes\" into=\"code\" values=\"E5;extra\"/>", 1, {"E5|"}},
        {"<insert name=\"codes\" into=\"code\" values=\"C:\\tmp\"/>"
         "<insert name=\"codes\" into=\"code\" values=\"a?b\"/>", 1, {"C:\\tmp|", "a?b|"}},
        {"<setvar name=\"v\" value=\"'F6'\"/><insert name=\"codes\" into=\"code\" values=\"$v\"/>", 2, {"F6|"}},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        for (int i = 0; i < c.runs; ++i)
            doc.run(QString::fromUtf8(c.body));
        // coalesce makes a NULL label comparable as empty text, and rowid keeps the rows in the
        // order they were inserted.
        EXPECT_EQ(doc.file.rows(QStringLiteral("select code, coalesce(label, '') from codes order by rowid")), c.rows)
            << c.body;
        EXPECT_TRUE(doc.logLines().isEmpty()) << c.body << doc.logLines().join('\n').toStdString();
    }
}

// A bracket that is never closed, a line break, an empty part between two dots and an empty column
// list are turned down before any statement runs. This is reported as one log line and ends the
// block, unlike errors from the database itself, which are thrown.
TEST(InsertTag, ANameThatCannotBeQuotedIsRefused) {
    const char* bodies[] = {
        "<insert name=\"[codes\" into=\"code\" values=\"A1\"/>",
        "<insert name=\"codes\" into=\"code&#10;label\" values=\"A1\"/>",
        "<insert name=\"codes\" into=\"code;a..b\" values=\"A1;B2\"/>",
        "<insert name=\"codes\" into=\"\" values=\"A1\"/>",
    };
    for (const char* body : bodies) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.run(QString::fromUtf8(body) + QStringLiteral("<setvar name=\"after\" value=\"1\"/>"));
        ASSERT_EQ(doc.logLines().size(), 1) << body;
        EXPECT_TRUE(doc.logLines().first().contains(u"is not a valid")) << body;
        EXPECT_TRUE(doc.card()->IsExit) << body;
        EXPECT_EQ(doc.var("after"), QString()) << body;
        EXPECT_EQ(doc.scalar("select count(*) from codes").toInt(), 0) << body;
    }
}

TEST(InsertTag, NamesThatLookLikeSqlAreQuotedAsNames) {
    // Whatever a name holds stays a name: the statement fails on the
    // unknown table or column and nothing else runs.
    const char* bodies[] = {
        "<insert name=\"codes; drop table t\" into=\"code\" values=\"A1\"/>",
        "<insert name=\"codes\" into=\"code) values ('x'); drop table t; --\" values=\"A1\"/>",
        "<insert name=\"codes\" into=\"code&quot; = '' or 1=1 --\" values=\"A1\"/>",
    };
    // In the third name, &quot; becomes a double quote, the character SQLite uses around names, so
    // it must not end the quoted name early. Both counts confirm it: codes is still empty, and t
    // still exists with its one row.
    for (const char* body : bodies) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        EXPECT_THROW(doc.run(QString::fromUtf8(body)), db::DatabaseError) << body;
        EXPECT_EQ(doc.scalar("select count(*) from codes").toInt(), 0) << body;
        EXPECT_EQ(doc.scalar("select count(*) from t").toInt(), 1) << body;
    }
}

// The exception passes out of run(), whereas a dbtable that names an unknown table writes a log
// line and ends its block.
TEST(InsertTag, ADatabaseErrorLeavesTheStatement) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    EXPECT_THROW(doc.run(QStringLiteral("<insert name=\"nosuch\" into=\"code\" values=\"A1\"/>")), db::DatabaseError);
}

TEST(InsertTag, WithoutDatasetsItIsLoggedAndTheBlockGoesOn) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    // With this driver the insert does nothing although the file behind the document holds the
    // table. It is not counted as a failure, so the variable after it is still set.
    doc.driver = QStringLiteral("DBX");
    doc.run(QStringLiteral("<insert name=\"codes\" into=\"code\" values=\"A1\"/>\n<setvar name=\"after\" value=\"1\"/>"));
    EXPECT_EQ(doc.logLines(), QStringList({"000003=insert unavailable without a database"}));
    EXPECT_EQ(doc.var("after"), QStringLiteral("1"));
    EXPECT_EQ(doc.scalar("select count(*) from codes").toInt(), 0);
}

// ---- lookup sources -------------------------------------------------------------

struct LookupCase {
    // The key is the name under which the lookup is registered: lup followed by the table's name.
    const char* spec;
    QString key;
    QStringList rows;  // the first column, in order
};

// The first part is the table and the rest are the columns to select. For orders;a;custno the
// distinct pairs are 0/2, 0/3, 1/1, 1/2 and 1/3, so the first column reads 0, 0, 1, 1, 1: rows are
// distinct as a whole and not by their first column.
TEST(MyLookup, TableFormsMakeADistinctOrderedQueryUnderTheirKey) {
    const LookupCase cases[] = {
        {"customers;custno;name", "lupcustomers", {"1", "2", "3"}},
        {"orders;custno", "luporders", {"1", "2", "3"}},
        {"orders;a;custno", "luporders", {"0", "0", "1", "1", "1"}},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.run(QString());
        db::DataSource* src = doc.card()->MyLookup(QString::fromUtf8(c.spec));
        ASSERT_TRUE(src) << c.spec << doc.logLines().join('\n').toStdString();
        // The two lists run in parallel under the same key: Lup holds the dataset and Luq the data
        // source that points to it.
        EXPECT_EQ(doc.wap->Lup.toStringList(), QStringList{c.key});
        EXPECT_EQ(doc.wap->Luq.toStringList(), QStringList{c.key});
        EXPECT_EQ(doc.wap->Luq.object(0), src);
        db::DataSet* q = src->dataSet();
        ASSERT_TRUE(q && q->active());
        EXPECT_EQ(doc.wap->Lup.object(0), q);
        EXPECT_EQ(q->name(), c.key);
        EXPECT_TRUE(q->readOnly);
        // Both objects belong to the data module and not to the card that asked for them.
        EXPECT_EQ(component::ownerOf(q), doc.wap->DM());
        EXPECT_EQ(component::ownerOf(src), doc.wap->DM());
        EXPECT_EQ(SqlDoc::column(q, q->field(0)->fieldName()), c.rows) << c.spec;
    }
}

// The statement is filled in and opened the first time its key is used. With TW it finds Tainan
// and Taipei; when the variable later changes to FR, the key cities is already registered and the
// same source comes back, so Lyon never appears. A lookup that should follow a variable needs a
// different key.
TEST(MyLookup, TheStatementFormTakesItsValuesWhenTheKeyIsFirstUsed) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    const QString spec = QStringLiteral("sql;cities;select distinct city from addr where country = '$country' order by city");
    struct Use {
        const char* country;
        QStringList cities;
    } const uses[] = {
        {"TW", {"Tainan", "Taipei"}},
        {"FR", {"Tainan", "Taipei"}},  // the first query serves on
    };
    doc.run(QString());
    db::DataSource* first = nullptr;
    for (const Use& u : uses) {
        doc.wap->Evaluator->SetVar(QStringLiteral("country"), var::Variant(QString::fromUtf8(u.country)));
        db::DataSource* src = doc.card()->MyLookup(spec);
        ASSERT_TRUE(src) << doc.logLines().join('\n').toStdString();
        if (!first)
            first = src;
        EXPECT_EQ(src, first);
        EXPECT_EQ(SqlDoc::column(src->dataSet(), "city"), u.cities) << u.country;
    }
    EXPECT_EQ(doc.wap->Lup.toStringList(), QStringList{"cities"});
    EXPECT_EQ(first->dataSet()->name(), QStringLiteral("cities"));

    // A value holding quotes is a value.
    SqlDoc other(QString::fromUtf8(kSchema));
    other.vars = {{QStringLiteral("country"), var::Variant(QStringLiteral("x' or '1'='1"))}};
    other.run(QString());
    db::DataSource* src = other.card()->MyLookup(spec);
    ASSERT_TRUE(src);
    // No country has this text as its name, so nothing is found; had its quotes ended the literal,
    // all the cities would have been listed.
    EXPECT_EQ(src->dataSet()->recordCount(), 0);
}

// The table's name alone decides the key, whatever its case, so the columns of a later
// specification are ignored. CUSTOMERS;name gets the source made first, which still has its two
// columns custno and name.
TEST(MyLookup, ALaterSpecificationWithTheSameKeyGetsTheFirstSource) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(QString());
    db::DataSource* first = doc.card()->MyLookup(QStringLiteral("customers;custno;name"));
    ASSERT_TRUE(first);
    EXPECT_EQ(doc.card()->MyLookup(QStringLiteral("customers;custno;name")), first);
    EXPECT_EQ(doc.card()->MyLookup(QStringLiteral("CUSTOMERS;name")), first);
    EXPECT_EQ(first->dataSet()->fieldCount(), 2);
    EXPECT_EQ(doc.wap->Lup.count(), 1);
}

// Where the log ends after the equals sign, the message is the database's own and is left open.
struct LookupFailure {
    const char* spec;
    const char* log;  // start of the log line
};

// The word sql introduces a statement in small letters only; SQL is taken for a table of that
// name, which does not exist. A specification without columns fails too. In every case the caller
// gets a null pointer, one line is logged and the block is marked as ended.
TEST(MyLookup, AnUnopenableLookupIsLoggedAndNothingIsRegistered) {
    const LookupFailure cases[] = {
        {"SQL;x;select name from customers", "000003="},  // the table form, with a table named SQL
        {"customers", "000003="},
        {"nosuch;a", "000003="},
        {"customers;[name", "000003='[name' is not a valid list of field names"},
        {"customers;a..b", "000003='a..b' is not a valid list of field names"},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.run(QStringLiteral("<setvar name=\"x\" value=\"1\"/>"));
        EXPECT_EQ(doc.card()->MyLookup(QString::fromUtf8(c.spec)), nullptr) << c.spec;
        ASSERT_EQ(doc.logLines().size(), 1) << c.spec;
        EXPECT_TRUE(doc.logLines().first().startsWith(QString::fromUtf8(c.log))) << c.spec;
        EXPECT_EQ(doc.wap->Lup.count(), 0) << c.spec;
        EXPECT_EQ(doc.wap->Luq.count(), 0) << c.spec;
        EXPECT_TRUE(doc.card()->IsExit) << c.spec;
        // The dataset that could not be opened must not stay behind as a component, or its name
        // would be taken when the lookup is tried again.
        EXPECT_FALSE(component::findComponent(doc.wap->DM(), u"lupSQL")) << c.spec;
    }
}

// The key becomes the name of a component, and a name cannot contain a space. This error is thrown
// to the caller and not logged, and the key is not registered.
TEST(MyLookup, AKeyThatIsNoComponentNameFailsWithTheNamingError) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.run(QString());
    EXPECT_THROW(doc.card()->MyLookup(QStringLiteral("sql;my key;select 1")), component::ComponentError);
    EXPECT_EQ(doc.wap->Lup.count(), 0);
}

// The caller must be ready for a null pointer here as well, but the block is not ended: IsExit
// stays false, unlike after a lookup that fails to open.
TEST(MyLookup, WithoutDatasetsThereIsNoSource) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    doc.driver = QStringLiteral("DBX");
    doc.run(QStringLiteral("<setvar name=\"x\" value=\"1\"/>"));
    EXPECT_EQ(doc.card()->MyLookup(QStringLiteral("customers;custno;name")), nullptr);
    EXPECT_EQ(doc.logLines(), QStringList({"000003=lookup unavailable without a database"}));
    EXPECT_FALSE(doc.card()->IsExit);
}

} // namespace
