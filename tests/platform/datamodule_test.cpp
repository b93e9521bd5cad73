// The data module: names by the component model's rules, datasets and their
// fields findable as components, everything freed with the module.
#include "common/qtprint.h"
#include "platform/db/datamodule.h"
#include "platform/db/datasource.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace db;

namespace {

TEST(DataModule, NamesFollowTheComponentRules) {
    DataModule dm("DMtest1");
    DataSet* orders = dm.create<DataSet>("Orders");
    EXPECT_EQ(dm.find(u"ORDERS"), orders);
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"orders", "A component named orders already exists"},
        {"1abc", "'1abc' is not a valid component name"},
        {"a b", "'a b' is not a valid component name"},
        {"訂單", nullptr},   // letters of any script
        {"", nullptr},       // unnamed components are allowed, more than once
        {"", nullptr},
    };
    for (const Case& c : cases) {
        try {
            DataSet* ds = dm.create<DataSet>(QString::fromUtf8(c.name));
            EXPECT_EQ(c.error, nullptr) << c.name;
            EXPECT_EQ(component::ownerOf(ds), &dm);
        } catch (const component::ComponentError& e) {
            ASSERT_NE(c.error, nullptr) << c.name;
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
        }
    }
    EXPECT_EQ(component::componentCount(&dm), 4);
}

TEST(DataModule, FieldsAreComponentsAndGoWithTheModule) {
    QPointer<DataSet> ds;
    QPointer<Field> name;
    QPointer<DataSource> src;
    {
        DataModule dm("DMtest2");
        ds = dm.create<DataSet>("Cust");
        ds->fieldDefs().add("id", FieldType::Integer);
        ds->fieldDefs().add("name", FieldType::String, 20);
        for (int i = 0; i < ds->fieldDefs().count(); ++i) {
            Field* f = ds->fieldDefs().createField(i, &dm);
            component::setName(f, ds->objectName() + f->fieldName());
        }
        name = qobject_cast<Field*>(dm.find(u"custNAME"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->dataSet(), ds.data());
        src = dm.create<DataSource>("luCust");
        src->setDataSet(ds);
        ds->open();
        ds->append();
        name->setValue("x");
        ds->post();
        EXPECT_EQ(ds->recordCount(), 1);
        EXPECT_EQ(component::findGlobalComponent(u"dmtest2"), &dm);
    }
    EXPECT_TRUE(ds.isNull());
    EXPECT_TRUE(name.isNull());
    EXPECT_TRUE(src.isNull());
}

} // namespace
