#include "common/tabledataset.h"
#include "runtime/document/mywap.h"

#include <gtest/gtest.h>

namespace {

using dialogs::Choice;

struct ApplyCase {
    const char* what;
    bool edit;           // put the dataset into edit state first
    bool apply;
    QList<Choice> answers;
    bool want;           // the answer
    int questions;       // dialogs shown
    db::DataSetState after;
    const char* stored;  // the name in the table afterwards
};

TEST(WapApplyUpdates, SettlesPendingEditsAsAskedOrAsGiven) {
    const ApplyCase cases[] = {
        {"browse state: no question", false, false, {}, true, 0, db::DataSetState::Browse, "old"},
        {"edit, apply: posted", true, true, {}, true, 0, db::DataSetState::Browse, "new"},
        {"edit, Yes: cancelled", true, false, {Choice::Yes}, true, 1, db::DataSetState::Browse, "old"},
        {"edit, Cancel: kept", true, false, {Choice::Cancel}, false, 1, db::DataSetState::Edit, "old"},
    };
    for (const auto& c : cases) {
        auto table = qktest::MemTable::make("id:i*,name:s20");
        table->add({1, "old"});
        qktest::TableDataSet ds(table);
        ds.open();
        if (c.edit) {
            ds.edit();
            ds.fieldByName("name")->setValue(var::Variant(QStringLiteral("new")));
        }
        TWap wap;
        dialogs::ScriptedService dlg(c.answers);
        wap.Dialogs = &dlg;
        EXPECT_EQ(wap.DataSetApplyUpdates(&ds, c.apply), c.want) << c.what;
        EXPECT_EQ(dlg.transcript().size(), c.questions) << c.what;
        if (c.questions) {
            EXPECT_EQ(dlg.transcript()[0].request.kind, dialogs::Kind::YesCancel);
            EXPECT_EQ(dlg.transcript()[0].request.text, QString::fromUtf8("資料尚未儲存, 是否離開?"));
        }
        EXPECT_EQ(ds.state(), c.after) << c.what;
        EXPECT_EQ(table->rows[0][1].toString(), c.stored) << c.what;
    }
}

} // namespace
