// Object references handed to decks: numbers from 1 that only name live
// objects the run handed out, never an address.
#include "common/tabledataset.h"
#include "runtime/statements/handles.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

TEST(Handles, NumbersFromOneNameTheirObjectWhileItLives) {
    THandleTable handles;
    auto* a = new QObject;
    QObject b;
    const var::Variant ha = handles.add(a);
    const var::Variant hb = handles.add(&b);
    EXPECT_EQ(ha.type(), var::varInt64);
    EXPECT_EQ(ha.rawInt(), 1);
    EXPECT_EQ(hb.rawInt(), 2);
    EXPECT_EQ(handles.add(a).rawInt(), 1);  // handed out again: the same number
    EXPECT_EQ(handles.object(ha), a);
    // Any integer kind of the same number names it (SetVar narrows a handle
    // into a variable that holds an integer).
    EXPECT_EQ(handles.object(var::Variant(2)), &b);
    EXPECT_EQ(handles.object(var::Variant::fromByte(2)), &b);

    delete a;
    EXPECT_EQ(handles.object(ha), nullptr);
    auto* c = new QObject;  // may take a's address: it gets a number of its own
    EXPECT_EQ(handles.add(c).rawInt(), 3);
    EXPECT_EQ(handles.object(ha), nullptr);
    delete c;
}

TEST(Handles, ForgedNumbersAndOtherValuesNameNothing) {
    THandleTable handles;
    QObject o;
    handles.add(&o);
    const var::Variant values[] = {
        var::Variant(qint64(0)), var::Variant(qint64(-1)), var::Variant(qint64(2)), var::Variant(999999),
        var::Variant(qint64(reinterpret_cast<quintptr>(&o))), var::Variant(1.0), var::Variant("1"),
        var::Variant(true), var::Variant(), var::Variant::null(),
    };
    for (const var::Variant& v : values) {
        EXPECT_EQ(handles.object(v), nullptr) << v.type();
        EXPECT_EQ(handles.fieldDef(v), nullptr) << v.type();
    }
    EXPECT_EQ(handles.add(nullptr).rawInt(), 0);
    EXPECT_EQ(handles.count(), 1);
}

TEST(Handles, AFieldDefinitionIsItsDatasetAndPosition) {
    qktest::TableDataSet ds(qktest::MemTable::make("id:i,name:s20"));
    ds.fieldDefs().update();
    THandleTable handles;
    const var::Variant def = handles.addFieldDef(&ds, 1);
    const var::Variant obj = handles.add(&ds);
    ASSERT_NE(handles.fieldDef(def), nullptr);
    EXPECT_EQ(handles.fieldDef(def)->name, "name");
    EXPECT_NE(def.rawInt(), obj.rawInt());
    // A definition is no object, and an object no definition.
    EXPECT_EQ(handles.object(def), nullptr);
    EXPECT_EQ(handles.fieldDef(obj), nullptr);
    EXPECT_EQ(handles.addFieldDef(&ds, 1).rawInt(), def.rawInt());
    ds.fieldDefs().clear();
    EXPECT_EQ(handles.fieldDef(def), nullptr);  // gone from its dataset
}

} // namespace
