// Controls are bound by property name, as the input tags bind them.
#include "calc/mysys.h"
#include "common/qtprint.h"
#include "common/sqlite_file.h"
#include "common/tabledataset.h"
#include "controls/DBEditDateTimePicker.h"
#include "controls/HyperLabel.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "platform/component/component.h"
#include "platform/db/datasource.h"
#include "runtime/cardfixture.h"
#include "runtime/windows/myfrm.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

TEST(ControlBindingGui, DataSourceAndDataFieldByNameOnEveryDataControl) {
    auto table = qktest::MemTable::make("name:s20,code:s10");
    table->add({"Smith", "B"});
    qktest::TableDataSet ds(table);
    ds.open();
    db::DataSource src;
    src.setDataSet(&ds);
    auto codes = qktest::MemTable::make("code:s10");
    codes->add({"B"});
    qktest::TableDataSet codeSet(codes);
    codeSet.open();
    db::DataSource codeSrc;
    codeSrc.setDataSet(&codeSet);

    struct Case {
        const char* cls;
        std::function<QWidget*()> make;
        std::function<db::Field*(QWidget*)> field;
    } cases[] = {
        {"TDBEdit", [] { return new controls::TDBEdit; },
         [](QWidget* w) { return static_cast<controls::TDBEdit*>(w)->field(); }},
        {"TDBText", [] { return new controls::TDBText; },
         [](QWidget* w) { return static_cast<controls::TDBText*>(w)->field(); }},
        {"TDBCheckBox", [] { return new controls::TDBCheckBox; },
         [](QWidget* w) { return static_cast<controls::TDBCheckBox*>(w)->field(); }},
        {"TDBRadioGroup", [] { return new controls::TDBRadioGroup; },
         [](QWidget* w) { return static_cast<controls::TDBRadioGroup*>(w)->field(); }},
        {"TDBMemo", [] { return new controls::TDBMemo; },
         [](QWidget* w) { return static_cast<controls::TDBMemo*>(w)->field(); }},
        {"TDateTimePickerDBEdit", [] { return new controls::TDateTimePickerDBEdit; },
         [](QWidget* w) { return static_cast<controls::TDateTimePickerDBEdit*>(w)->field(); }},
        {"TDBLookupCombo",
         [&] {
             auto* c = new controls::TDBLookupCombo;
             c->setLookupSource(&codeSrc);
             c->setLookupField("code");
             return c;
         },
         [](QWidget* w) { return static_cast<controls::TDBLookupCombo*>(w)->field(); }},
        {"TDBLookupList",
         [&] {
             auto* l = new controls::TDBLookupList;
             l->setLookupSource(&codeSrc);
             l->setLookupField("code");
             return l;
         },
         [](QWidget* w) { return static_cast<controls::TDBLookupList*>(w)->field(); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> w(c.make());
        EXPECT_TRUE(SetDataSource(w.get(), &src)) << c.cls;
        const bool lookup = qstrncmp(c.cls, "TDBLookup", 9) == 0;   // keyed on the code
        EXPECT_TRUE(SetDataField(w.get(), lookup ? QStringLiteral("code") : QStringLiteral("name")))
            << c.cls;
        ASSERT_NE(c.field(w.get()), nullptr) << c.cls;
        EXPECT_EQ(c.field(w.get())->dataSet(), &ds) << c.cls;
        // A source of the wrong kind is refused, nothing changes.
        QObject notASource;
        EXPECT_FALSE(SetDataSource(w.get(), &notASource)) << c.cls;
        EXPECT_EQ(w->property("DataSource").value<QObject*>(), &src) << c.cls;
    }
    // The hyperlink label has no data source to bind.
    controls::THyperLabel link;
    EXPECT_FALSE(SetDataSource(&link, &src));
}

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Closing an NDI window frees the card's tables and its lookup's data source
// before the window and its controls go: the combo must let go of both.
TEST(ControlBindingGui, AnNdiWindowWithALookupComboClosesCleanly) {
    cardtest::Doc frameDoc;
    frameDoc.windows.answer = RunHost::Close::Ok;
    frameDoc.load(cardtest::deck("", "type=\"MDI\""));
    frameDoc.wap.Run();
    auto* frame = qobject_cast<TMDIFrame*>(frameDoc.card("c")->NEO);
    ASSERT_NE(frame, nullptr);

    qktest::SqliteFile file;
    file.exec("CREATE TABLE codes (code VARCHAR(10) PRIMARY KEY)");
    file.exec("INSERT INTO codes VALUES ('ABC')");
    file.exec("INSERT INTO codes VALUES ('B')");
    file.exec("CREATE TABLE orders (id INTEGER PRIMARY KEY, code VARCHAR(10))");
    file.exec("INSERT INTO orders VALUES (1, 'B')");

    QPointer<TWap> wap = new TWap();
    wap->Dialogs = &frameDoc.dialogs;
    wap->FFormStyle = QStringLiteral("NDI");
    wap->TabSet = frameDoc.wap.TabSet;
    wap->Connection = file.conn.get();
    wap->LoadFromString(cardtest::deck(
        "<dbtable name=\"orders\" tablename=\"orders\"/><datasource name=\"so\" dataset=\"orders\"/>x<br/>",
        "title=\"Orders\""));
    wap->Run();
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    auto* form = qobject_cast<TMyForm*>(frame->MdiArea()->subWindowList()[0]->widget());
    ASSERT_NE(form, nullptr);
    TCard* card = form->Card;
    db::DataSource* lookup = card->MyLookup("codes;code");
    ASSERT_NE(lookup, nullptr);
    const int so = wap->DataSources.indexOf(u"so");
    ASSERT_GE(so, 0);
    auto* orders = qobject_cast<db::DataSource*>(wap->DataSources.object(so));
    ASSERT_NE(orders, nullptr);

    auto* combo = new controls::TDBLookupCombo(form->RecordPanel());
    combo->setObjectName("code");
    component::insertComponent(form, combo);
    combo->setServices(wap->ControlServices());
    ASSERT_TRUE(SetDataSource(combo, orders));
    ASSERT_TRUE(SetDataField(combo, "code"));
    combo->setLookupSource(lookup);
    combo->setLookupField("code");
    int closeUps = 0;
    combo->OnCloseUp = [&](QObject*) { ++closeUps; };
    combo->show();
    EXPECT_EQ(combo->text(), "B");
    combo->DropDown();
    EXPECT_TRUE(combo->listVisible());
    const QPointer<controls::TDBLookupCombo> alive(combo);

    form->CloseWindow();
    flushDeletes();
    flushDeletes();
    EXPECT_TRUE(wap.isNull());
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(frameDoc.shown().isEmpty()) << frameDoc.shown().join('\n').toStdString();
    frame->close();
    flushDeletes();
}

} // namespace
