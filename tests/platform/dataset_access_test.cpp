// Bookmarks, Locate/Lookup, filters, calculated and lookup fields, master-detail
// links and the data-link notifications, on the in-memory dataset.
#include "common/tabledataset.h"
#include "common/qtprint.h"
#include "platform/db/datasource.h"
#include "platform/rtl/formatsettings.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace db;
using qktest::TableDataSet;
using qktest::MemTable;

namespace {

std::shared_ptr<MemTable> customers() {
    auto t = MemTable::make("id:i*,name:s20,city:s20,qty:i,since:d");
    t->add({1, "Smith", "Oslo", 10, QDate(2014, 8, 5)});
    t->add({2, "smithers", "Bergen", 20, QDate(2015, 1, 1)});
    t->add({3, "Jones", "Oslo", 30, QVariant()});
    t->add({4, "O'Brien", QVariant(), 40, QDate(2014, 8, 6)});
    return t;
}

QStringList names(DataSet& ds) {
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldByName("name")->asString();
    return out;
}

TEST(DataSetBookmarks, StayValidAcrossPostsAndRefuseOtherDataSets) {
    auto t = customers();
    TableDataSet a(t), b(t);
    a.open();
    b.open();
    a.next();
    a.next();   // Jones
    const Bookmark bm = a.getBookmark();
    a.first();
    a.insert();   // a new row before Smith shifts every position
    a.fieldByName("name")->setValue("New");
    a.post();
    a.last();
    a.edit();
    a.fieldByName("qty")->setValue(41);
    a.post();
    a.gotoBookmark(bm);
    EXPECT_EQ(a.fieldByName("name")->asString(), "Jones");
    EXPECT_TRUE(a.bookmarkValid(bm));
    EXPECT_FALSE(b.bookmarkValid(bm));
    try {
        b.gotoBookmark(bm);
        FAIL() << "another dataset's bookmark must be refused";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message, "Record not found");
    }
    // ordered by position, not by creation
    a.first();
    const Bookmark newRow = a.getBookmark();
    EXPECT_LT(a.compareBookmarks(newRow, bm), 0);
    EXPECT_GT(a.compareBookmarks(bm, newRow), 0);
    EXPECT_EQ(a.compareBookmarks(bm, bm), 0);
    // a deleted row's bookmark no longer resolves
    a.gotoBookmark(bm);
    a.remove();
    EXPECT_FALSE(a.bookmarkValid(bm));
    EXPECT_THROW(a.gotoBookmark(bm), DatabaseError);
}

TEST(DataSetBookmarks, RefreshKeepsRowsByKeyAndStaysOnTheRecord) {
    auto t = customers();
    TableDataSet a(t);
    a.open();
    a.next();
    a.next();   // Jones, id 3
    const Bookmark bm = a.getBookmark();
    t->rows.erase(t->rows.begin());   // someone else deleted Smith
    t->rows[1][3] = 31;               // and changed Jones
    a.refresh();
    EXPECT_EQ(a.fieldByName("name")->asString(), "Jones");
    EXPECT_EQ(a.fieldByName("qty")->asInteger(), 31);
    EXPECT_EQ(a.recordCount(), 3);
    a.first();
    a.gotoBookmark(bm);
    EXPECT_EQ(a.fieldByName("id")->asInteger(), 3);
}

struct LocateCase {
    const char* fields;
    QVariant keys;
    unsigned options;
    const char* found;   // name of the record, nullptr for none
};

class DataSetLocate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(DataSetLocate, FindsTheFirstMatch) {
    const LocateCase& c = GetParam();
    TableDataSet ds(customers());
    ds.open();
    ds.last();
    const bool ok = ds.locate(c.fields, c.keys, c.options);
    EXPECT_EQ(ok, c.found != nullptr);
    EXPECT_EQ(ds.fieldByName("name")->asString(), c.found ? c.found : "O'Brien");   // unmoved when not found
}

const LocateCase kLocateCases[] = {
    {"name", "Jones", 0, "Jones"},
    {"name", "jones", 0, nullptr},
    {"name", "jones", loCaseInsensitive, "Jones"},
    {"name", "Smith", loPartialKey, "Smith"},
    {"name", "smith", loPartialKey, "smithers"},
    {"name", "SMITH", loCaseInsensitive | loPartialKey, "Smith"},
    {"city;qty", QVariantList{"Oslo", 30}, 0, "Jones"},
    {"city;qty", QVariantList{"Oslo", 20}, 0, nullptr},
    {"id", 2, 0, "smithers"},          // through the key index
    {"id", "4", 0, "O'Brien"},        // converted to the field's type
    {"id", 9, 0, nullptr},
    {"city", QVariant(), 0, "O'Brien"},   // a null key matches a null value
    {"since", QDate(2014, 8, 6), 0, "O'Brien"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DataSetLocate, ::testing::ValuesIn(kLocateCases));

TEST(DataSetLocate, TheKeyHashFollowsAppendsAndEditsThatKeepIt) {
    TableDataSet ds(customers());
    ds.indexFieldNames = QStringList{"id"};
    ds.open();
    ASSERT_TRUE(ds.locate("id", 3));
    ASSERT_EQ(ds.keyIndexBuilds(), 1);
    auto add = [&](const QVariant& id, const char* name, int qty = 1) {
        ds.append();
        if (id.isValid()) ds.fieldByName("id")->setData(id);
        ds.fieldByName("name")->setValue(QString::fromUtf8(name));
        ds.fieldByName("qty")->setValue(qty);
        ds.post();
        return ds.fieldByName("id")->asInteger();
    };
    auto at = [&](int id) { return ds.locate("id", id) ? ds.fieldByName("name")->asString() : QString(); };

    // Appended rows, one with its key generated on the write, are found
    // without building the hash again.
    add(10, "Ten");
    const int generated = add(QVariant(), "Auto");
    ASSERT_GT(generated, 0);
    EXPECT_EQ(at(10), "Ten");
    EXPECT_EQ(at(generated), "Auto");
    EXPECT_EQ(at(1), "Smith");
    // an edit that leaves the key alone keeps it too
    ASSERT_TRUE(ds.locate("id", 2));
    ds.edit();
    ds.fieldByName("qty")->setValue(21);
    ds.post();
    EXPECT_EQ(at(2), "smithers");
    EXPECT_EQ(ds.keyIndexBuilds(), 1);

    // An edit of the key: the old value finds nothing, the new one the row.
    ASSERT_TRUE(ds.locate("id", 10));
    ds.edit();
    ds.fieldByName("id")->setValue(11);
    ds.post();
    EXPECT_EQ(at(10), QString());
    EXPECT_EQ(at(11), "Ten");
    EXPECT_EQ(ds.keyIndexBuilds(), 2);

    // An insert in the middle moves the rows after it.
    ds.first();
    ds.next();
    ds.insert();
    ds.fieldByName("id")->setValue(20);
    ds.fieldByName("name")->setValue("Middle");
    ds.post();
    EXPECT_EQ(at(20), "Middle");
    EXPECT_EQ(at(4), "O'Brien");
    EXPECT_EQ(at(11), "Ten");
    EXPECT_EQ(ds.keyIndexBuilds(), 3);

    // An appended row that the filter does not show leaves the view.
    ds.setFilter("qty < 100");
    ds.setFiltered(true);
    EXPECT_EQ(at(3), "Jones");
    const int builds = ds.keyIndexBuilds();
    add(30, "Hidden", 500);
    EXPECT_EQ(at(30), QString());
    EXPECT_EQ(at(3), "Jones");
    EXPECT_EQ(ds.keyIndexBuilds(), builds + 1);
    add(31, "Shown");
    EXPECT_EQ(at(31), "Shown");
    EXPECT_EQ(ds.keyIndexBuilds(), builds + 1);
}

TEST(DataSetLocate, AnAppendedEqualKeyLeavesTheFirstRowFound) {
    TableDataSet ds(customers());
    ds.indexFieldNames = QStringList{"city"};
    ds.open();
    ASSERT_TRUE(ds.locate("city", "Bergen"));
    ds.append();
    ds.fieldByName("name")->setValue("Later");
    ds.fieldByName("city")->setValue("Bergen");
    ds.fieldByName("qty")->setValue(1);
    ds.post();
    ds.append();
    ds.fieldByName("name")->setValue("Bodo");
    ds.fieldByName("city")->setValue("Bodo");
    ds.fieldByName("qty")->setValue(1);
    ds.post();
    ASSERT_TRUE(ds.locate("city", "Bergen"));
    EXPECT_EQ(ds.fieldByName("name")->asString(), "smithers");
    ASSERT_TRUE(ds.locate("city", "Bodo"));
    EXPECT_EQ(ds.fieldByName("name")->asString(), "Bodo");
    EXPECT_EQ(ds.keyIndexBuilds(), 1);
}

TEST(DataSetLocate, LookupDoesNotMoveAndMissingFieldsRaise) {
    TableDataSet ds(customers());
    ds.open();
    ds.next();
    int scrolls = 0;
    ds.beforeScroll = [&](DataSet&) { ++scrolls; };
    EXPECT_EQ(ds.lookup("id", 3, "name").toString(), "Jones");
    EXPECT_EQ(ds.lookup("id", 3, "name;city").toList(), QVariantList({"Jones", "Oslo"}));
    EXPECT_FALSE(ds.lookup("id", 99, "name").isValid());
    EXPECT_EQ(ds.fieldByName("name")->asString(), "smithers");
    EXPECT_EQ(scrolls, 0);
    try {
        ds.locate("nope", 1);
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message, "Field 'nope' not found");
    }
    TableDataSet closed(customers());
    EXPECT_FALSE(closed.lookup("id", 1, "name").isValid());
}

struct FilterCase {
    const char* filter;
    QStringList rows;
};

class DataSetFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DataSetFilter, ShowsMatchingRows) {
    rtl::FormatSettings::reset();
    const FilterCase& c = GetParam();
    TableDataSet ds(customers());
    ds.open();
    ds.setFilter(c.filter);
    ds.setFiltered(true);
    EXPECT_EQ(names(ds), c.rows) << c.filter;
    EXPECT_EQ(ds.recordCount(), c.rows.size());
}

const FilterCase kFilterCases[] = {
    {"city = 'Oslo'", {"Smith", "Jones"}},
    {"qty > 15 and qty <= 30", {"smithers", "Jones"}},
    {"qty >= '20'", {"smithers", "Jones", "O'Brien"}},   // the text is read as a number
    {"not (city = 'Oslo') or qty = 10", {"Smith", "smithers", "O'Brien"}},   // null = 'Oslo' is false
    {"city is null", {"O'Brien"}},
    {"city is not null and city <> 'Oslo'", {"smithers"}},
    {"name = 'Smi*'", {"Smith"}},                        // partial, case counts
    {"name like '%o%'", {"Jones"}},
    {"name like 'S_ith'", {"Smith"}},
    {"name = 'O''Brien'", {"O'Brien"}},
    {"[name] <> 'Jones' AND (qty < 25)", {"Smith", "smithers"}},
    {"since = '2014/08/05'", {"Smith"}},                 // dates in the run's short format
    {"since > '2014/08/05'", {"smithers", "O'Brien"}},
    {"", {"Smith", "smithers", "Jones", "O'Brien"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DataSetFilter, ::testing::ValuesIn(kFilterCases));

TEST(DataSetFilter, BadTextsAndFindFunctions) {
    TableDataSet ds(customers());
    ds.open();
    for (const char* bad : {"qty >", "(qty = 1", "name = 'open", "qty = = 2", "nope = 1", "qty = 'x'"}) {
        ds.setFilter(bad);
        EXPECT_THROW(ds.setFiltered(true), DatabaseError) << bad;
        ds.setFiltered(false);
    }
    // Find* search with the filter text while the dataset stays unfiltered.
    ds.setFilter("city = 'Oslo'");
    ASSERT_TRUE(ds.findFirst());
    EXPECT_EQ(ds.fieldByName("name")->asString(), "Smith");
    ASSERT_TRUE(ds.findNext());
    EXPECT_EQ(ds.fieldByName("name")->asString(), "Jones");
    EXPECT_FALSE(ds.findNext());
    ASSERT_TRUE(ds.findLast());
    EXPECT_EQ(ds.fieldByName("name")->asString(), "Jones");
    ASSERT_TRUE(ds.findPrior());
    EXPECT_EQ(ds.fieldByName("name")->asString(), "Smith");
    EXPECT_EQ(ds.recordCount(), 4);
}

TEST(DataSetFilter, PostedRowOutsideTheFilterLeavesTheView) {
    TableDataSet ds(customers());
    ds.open();
    ds.setFilter("city = 'Oslo'");
    ds.setFiltered(true);
    ds.edit();
    ds.fieldByName("city")->setValue("Rome");
    ds.post();
    EXPECT_EQ(names(ds), QStringList({"Jones"}));
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 4);
}

TEST(DataSetCalcFields, ComputedPerRowThroughTheRowContext) {
    auto t = customers();
    auto cities = MemTable::make("city:s20,country:s20");
    cities->key << "city";
    cities->add({"Oslo", "Norway"});
    cities->add({"Bergen", "Norway2"});
    TableDataSet lookupDs(cities);
    lookupDs.open();

    TableDataSet ds(t);
    ds.fieldDefs().update();
    for (int i = 0; i < ds.fieldDefs().count(); ++i) ds.fieldDefs().createField(i, &ds);
    auto* doubled = new Field(FieldType::Integer, &ds);
    doubled->setFieldName("doubled");
    doubled->kind = FieldKind::Calculated;
    doubled->setDataSet(&ds);
    auto* country = new Field(FieldType::String, &ds);
    country->setFieldName("country");
    country->kind = FieldKind::Lookup;
    country->lookupDataSet = &lookupDs;
    country->keyFields = "city";
    country->lookupKeyFields = "city";
    country->lookupResultField = "country";
    country->setDataSet(&ds);

    QStringList seenStates;
    ds.onCalcFields = [&](DataSet& d) {
        seenStates << (d.state() == DataSetState::CalcFields ? "calc" : "other");
        // the row being calculated, not the cursor row
        d.fieldByName("doubled")->setValue(d.fieldByName("qty")->asInteger() * 2);
    };
    ds.open();
    EXPECT_EQ(doubled->asInteger(), 20);
    EXPECT_EQ(country->asString(), "Norway");
    // a grid reads other rows without moving
    EXPECT_EQ(ds.valueAt(2, doubled).toInt(), 60);
    EXPECT_EQ(ds.valueAt(1, country).toString(), "Norway2");
    EXPECT_FALSE(ds.valueAt(3, country).isValid());   // no city: nothing found
    {
        auto ctx = ds.withRowAt(3);
        EXPECT_EQ(ds.fieldByName("name")->asString(), "O'Brien");
        EXPECT_EQ(doubled->asInteger(), 80);
    }
    EXPECT_EQ(ds.fieldByName("name")->asString(), "Smith");
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(std::all_of(seenStates.begin(), seenStates.end(), [](const QString& s) { return s == "calc"; }));
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    // editing recomputes while AutoCalcFields is on; data fields are refused in calc state
    ds.edit();
    ds.fieldByName("qty")->setValue(7);
    EXPECT_EQ(doubled->asInteger(), 14);
    ds.cancel();
    EXPECT_EQ(doubled->asInteger(), 20);
    ds.onCalcFields = [](DataSet& d) { d.fieldByName("qty")->setValue(1); };
    EXPECT_THROW(ds.next(), DatabaseError);
}

TEST(DataSetMasterDetail, DetailFollowsBeforeMasterAfterScrollAndGetsTheKey) {
    auto ct = customers();
    auto orders = MemTable::make("ono:i*,cust:i,item:s20");
    orders->add({1, 1, "a"});
    orders->add({2, 2, "b"});
    orders->add({3, 1, "c"});
    TableDataSet master(ct), detail(orders);
    DataSource src;
    src.setDataSet(&master);
    detail.setMasterSource(&src);
    detail.setMasterFields("id");
    detail.setDetailFields("cust");
    master.open();
    detail.open();
    auto items = [&] {
        QStringList out;
        for (int i = 0; i < detail.recordCount(); ++i)
            out << detail.valueAt(i, detail.fieldByName("item")).toString();
        return out;
    };
    EXPECT_EQ(items(), QStringList({"a", "c"}));
    QStringList seen;
    master.afterScroll = [&](DataSet&) { seen = items(); };
    master.next();
    EXPECT_EQ(seen, QStringList({"b"}));   // already followed inside the master's scroll
    detail.append();
    EXPECT_EQ(detail.fieldByName("cust")->asInteger(), 2);
    detail.fieldByName("item")->setValue("new");
    master.next();   // the master's move posts the detail first
    EXPECT_EQ(orders->rows.size(), 4u);
    EXPECT_EQ(orders->rows.back()[1].toInt(), 2);
    EXPECT_TRUE(detail.isEmpty());   // customer 3 has no orders
    {
        ControlsDisabled off(&master);
        master.first();
        EXPECT_TRUE(detail.isEmpty());   // held back while controls are disabled
    }
    EXPECT_EQ(items(), QStringList({"a", "c"}));
    DataSource detailSrc;
    detailSrc.setDataSet(&detail);
    EXPECT_THROW(master.setMasterSource(&detailSrc), DatabaseError);
}

// Records what a control would see.
class RecordingLink : public FieldDataLink {
public:
    QStringList events;
    RecordingLink() {
        onDataChange = [this] { events << "data:" + (field() ? field()->asString() : QString("-")); };
        onEditingChange = [this] { events << QString("editing:%1").arg(editing()); };
        onActiveChange = [this] { events << QString("active:%1").arg(active()); };
        onUpdateData = [this] {
            events << "update";
            field()->setValue(pending);
        };
    }
    QString pending;
};

TEST(DataLinks, ControlsFollowTheDataSet) {
    auto table = customers();
    TableDataSet ds(table);
    DataSource src;
    QStringList states;
    src.onStateChange = [&](DataSource& s) { states << QString::number(int(s.state())); };
    src.setDataSet(&ds);
    RecordingLink link;
    link.setFieldName("name");
    link.setDataSource(&src);
    ds.open();
    EXPECT_EQ(link.events.takeFirst(), "data:Smith");
    EXPECT_EQ(link.events.takeFirst(), "active:1");
    link.events.clear();

    // first keystroke: edit through the link, then the control writes at post
    EXPECT_TRUE(link.edit());
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    link.pending = "Smyth";
    link.modified();
    ds.post();
    EXPECT_EQ(ds.fieldByName("name")->asString(), "Smyth");
    // edit reloads the controls; post writes the pending value, then reloads again
    EXPECT_EQ(link.events, QStringList({"editing:1", "data:Smith", "update", "editing:0", "data:Smyth"}));
    link.events.clear();

    // a move runs the pending update and posts
    link.edit();
    link.pending = "Smythe";
    link.modified();
    ds.next();
    EXPECT_EQ(table->rows[0][1].toString(), "Smythe");
    ds.prior();
    EXPECT_EQ(ds.fieldByName("name")->asString(), "Smythe");

    // autoEdit off: the link cannot start editing
    src.autoEdit = false;
    EXPECT_FALSE(link.edit());
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    src.autoEdit = true;
    link.setReadOnly(true);
    EXPECT_FALSE(link.edit());
    link.setReadOnly(false);

    // states seen by the source: browse, edit, browse, edit, browse
    EXPECT_EQ(states, QStringList({"1", "2", "1", "2", "1"}));

    // a freed source leaves the link inactive, never dangling
    link.events.clear();
    {
        auto* tmp = new DataSource;
        tmp->setDataSet(&ds);
        RecordingLink other;
        other.setFieldName("qty");
        other.setDataSource(tmp);
        EXPECT_TRUE(other.active());
        delete tmp;
        EXPECT_FALSE(other.active());
        EXPECT_EQ(other.dataSource(), nullptr);
    }
    ds.close();
    EXPECT_FALSE(link.active());
    EXPECT_EQ(link.field(), nullptr);
}

TEST(DataLinks, DisableControlsSendsOneChangeAtTheEnd) {
    TableDataSet ds(customers());
    DataSource src;
    src.setDataSet(&ds);
    RecordingLink link;
    link.setFieldName("name");
    link.setDataSource(&src);
    ds.open();
    link.events.clear();
    {
        ControlsDisabled off(&ds);
        ds.next();
        ds.next();
        ds.edit();
        EXPECT_EQ(src.state(), DataSetState::Browse);   // held back too
        ds.cancel();
    }
    EXPECT_EQ(link.events, QStringList({"data:Jones"}));
}

} // namespace
