// The date edit over a date field, today hooked to 2014-08-05 and the run's
// short date format yyyy/mm/dd.
#include "common/qtprint.h"
#include "controls/DBEditDateTimePicker.h"
#include "platform/db/field.h"
#include "platform/rtl/formatsettings.h"
#include "tests/controls/controlfixture.h"

#include <gtest/gtest.h>

using namespace controls;
using ctltest::Host;
using ctltest::Recorder;
using ctltest::Tables;
using db::DataSetState;

namespace {

const char* const kDateMask = "!9999/99/99;1;_";

struct DateHost : Tables {
    db::Table* t;
    db::DataSource* src;
    Recorder rec;
    Host host;
    TDateTimePickerDBEdit* edit;
    TDBEdit* next;
    db::Field* born;
    DateHost() {
        rtl::FormatSettings::reset();
        exec("CREATE TABLE people (id INTEGER PRIMARY KEY, born DATE, seen DATE)");
        exec("INSERT INTO people VALUES (1, NULL, '2010-01-02')");
        t = open("people");
        src = source(t);
        born = t->fieldByName("born");
        edit = rec.make<TDateTimePickerDBEdit>(&host.window, "born");
        edit->AutoApplyEditMask = true;
        edit->DefaultEditMask = kDateMask;
        edit->setDataSource(src);
        edit->setDataField("born");
        next = rec.make<TDBEdit>(&host.window, "next");
        next->move(10, 40);
    }
    QString stored() { return file.scalar("SELECT born FROM people WHERE id = 1").toString(); }
};

TEST(DateEditGui, TheFirstDigitStartsFromTodayAndTheDigitsOverwriteIt) {
    DateHost d;
    QStringList seenAtChange;
    d.born->onChange = [&](db::Field& f) { seenAtChange << f.asString() + "|" + d.edit->displayText(); };
    QString seenInKeyPress;
    d.edit->OnKeyPress = [&](QObject*, QChar&) {
        if (seenInKeyPress.isEmpty())
            seenInKeyPress = d.born->asString();
    };
    ASSERT_TRUE(d.host.show());
    ASSERT_TRUE(d.edit->hasFocus());
    EXPECT_EQ(d.born->editMask(), kDateMask);
    EXPECT_EQ(d.edit->displayText(), "____/__/__");
    QTest::keyClicks(d.edit, "2015");
    EXPECT_EQ(d.edit->displayText(), "2015/08/05");
    // set before the digit went in, and seen by the key handler already
    EXPECT_EQ(seenAtChange, QStringList({"2014/08/05|2014/08/05"}));
    EXPECT_EQ(seenInKeyPress, "2014/08/05");
    QTest::keyClick(d.edit, Qt::Key_Tab);
    EXPECT_EQ(d.born->asString(), "2015/08/05");
    d.t->post();
    EXPECT_EQ(d.stored(), "2015-08-05");
}

TEST(DateEditGui, OnEnterSeesTheFieldWithoutTheDefaultMask) {
    DateHost d;
    QString maskAtEnter = "unset";
    d.edit->OnEnter = [&](QObject*) { maskAtEnter = d.born->editMask(); };
    ASSERT_TRUE(d.host.show());
    EXPECT_EQ(maskAtEnter, "");
    EXPECT_EQ(d.born->editMask(), kDateMask);
}

TEST(DateEditGui, ALetterChangesNothingAndAnOwnMaskIsKept) {
    DateHost d;
    d.born->setEditMask("!99/99/9999;1;_");
    ASSERT_TRUE(d.host.show());
    EXPECT_EQ(d.born->editMask(), "!99/99/9999;1;_");
    QTest::keyClicks(d.edit, "x");
    EXPECT_TRUE(d.born->isNull());
    EXPECT_EQ(d.edit->displayText(), "__/__/____");
}

TEST(DateEditGui, ClearingWritesNullAndKeepsTheMask) {
    DateHost d;
    d.t->edit();
    d.born->setAsString("2014/01/31");
    ASSERT_TRUE(d.host.show());
    EXPECT_EQ(d.edit->displayText(), "2014/01/31");
    d.edit->selectAll();
    QTest::keyClick(d.edit, Qt::Key_Delete);
    EXPECT_EQ(d.edit->displayText(), "____/__/__");
    QTest::keyClick(d.edit, Qt::Key_Tab);
    EXPECT_TRUE(d.born->isNull());
    EXPECT_EQ(d.edit->inputMask(), "0000/00/00;_");
    EXPECT_EQ(d.rec.trace.filter("exit").size(), 1);
}

TEST(DateEditGui, AnImpossibleDateFailsAndKeepsTheFocus) {
    DateHost d;
    ASSERT_TRUE(d.host.show());
    QTest::keyClicks(d.edit, "20141345");
    EXPECT_EQ(d.edit->displayText(), "2014/13/45");
    d.rec.trace.clear();
    QTest::keyClick(d.edit, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(d.rec.errors(), QStringList({"'2014/13/45' is not a valid date"}));
    EXPECT_TRUE(d.edit->hasFocus());
    EXPECT_TRUE(d.rec.trace.isEmpty());
}

TEST(DateEditGui, TheRuntimesTestsForTheDataEditDoNotMatchIt) {
    TDateTimePickerDBEdit date;
    TDBEdit edit;
    EXPECT_EQ(qobject_cast<TDBEdit*>(&date), nullptr);
    EXPECT_NE(qobject_cast<DataEdit*>(&date), nullptr);
    EXPECT_NE(qobject_cast<TDBEdit*>(&edit), nullptr);
    EXPECT_EQ(qobject_cast<TDateTimePickerDBEdit*>(&edit), nullptr);
}

} // namespace
