// The navigator's find dialog over a real SQLite table: the search on its
// own, and the modal window driven as a user would.
#include "controls/finddialog.h"
#include "platform/db/field.h"
#include "tests/controls/controlfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using controls::FindDialog;
using ctltest::People;
using ctltest::Recorder;
using ctltest::Tables;

namespace {


// Each case gets its own table, recorder and dialog, so neither the cursor nor the remembered
// search of one case can influence the next.
TEST(FindDialog, TheSearchMovesOnceToTheFirstRowHoldingTheText) {
    struct Case {
        const char* field;
        const char* value;
        bool caseInsensitive;
        const char* found;   // nullptr: not found, the record stays on Dave
    };
    const Case cases[] = {
        {"name", "ob", false, "Bob"},
        {"name", "o", false, "Bob"},   // from the first record, not from the current one
        {"name", "OB", true, "Bob"},
        {"name", "OB", false, nullptr},
        {"city", "ima", false, "Carol"},
        {"name", "zz", true, nullptr},
        {"name", "", false, "Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        People db;
        Recorder rec;
        FindDialog find;
        find.services = rec.services();
        find.setDataSource(db.src);
        // Dave is the last record and holds no "o", so a search running forward from here would
        // miss Bob. Finding him shows that the search begins at the first record.
        db.people->last();
        int scrolls = 0;
        // Hooked up after last(), so that positioning is not counted. A hit must scroll once,
        // straight to the row, and a miss not at all.
        db.people->afterScroll = [&](db::DataSet&) { ++scrolls; };
        EXPECT_EQ(find.Search(c.field, c.value, c.caseInsensitive), c.found != nullptr);
        EXPECT_EQ(db.name(), c.found ? c.found : "Dave");
        EXPECT_EQ(scrolls, c.found ? 1 : 0);
        EXPECT_EQ(rec.errors(), c.found ? QStringList() : QStringList({"Record not found"}));
        // Kept for the navigator's F3.
        EXPECT_EQ(find.FindByField, c.field);
        EXPECT_EQ(find.FindValue, c.value);
        // FindOption is a set of bits, so the one bit is masked out and turned into a bool before
        // the comparison.
        EXPECT_EQ(bool(find.FindOption & db::loCaseInsensitive), c.caseInsensitive);
    }
}

TEST(FindDialog, AFieldTheDatasetLacksRaisesAndNoDatasetFindsNothing) {
    People db;
    FindDialog find;
    find.setDataSource(db.src);
    // A plain try block is used because the message is compared too. ADD_FAILURE is reached only
    // when Search returns instead of raising.
    try {
        find.Search("zz", "x", false);
        ADD_FAILURE() << "no error";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.message, "Field 'zz' not found");
    }
    // A closed dataset counts as having nothing to search: both calls return false and nothing is
    // raised. Execute must not open its window here, since no timer is armed to answer it and the
    // test would hang.
    db.people->close();
    EXPECT_FALSE(find.Search("name", "Ann", false));
    EXPECT_FALSE(find.Execute());   // nothing to search: no window
}

// Answers the next modal dialog with `answer` once it is up.
void whenShown(QTimer& timer, const std::function<void(QDialog*)>& answer) {
    // Execute blocks in the dialog's own event loop, so this has to be called before it; the timer
    // then ticks inside that loop.
    timer.setInterval(10);
    // The answer is captured by value because the caller's temporary std::function is gone when
    // this function returns. The timer is captured by reference and must outlive the dialog.
    QObject::connect(&timer, &QTimer::timeout, [&timer, answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the answer runs, so an answer that spins the event loop cannot be entered
        // a second time.
        timer.stop();
        answer(dialog);
    });
    timer.start();
}

TEST(FindDialogGui, TheWindowAsksForFieldValueAndCase) {
    People db;
    // One field is hidden and one relabelled, so the list should offer "name" and "Town" but no
    // "id".
    db.people->fieldByName("id")->visible = false;
    db.people->fieldByName("city")->setDisplayLabel("Town");
    Recorder rec;
    ctltest::Host host;
    ASSERT_TRUE(host.show());
    auto* find = new FindDialog(&host.window);
    find->services = rec.services();
    find->setDataSource(db.src);
    find->FindOption = db::loCaseInsensitive;
    db.people->last();

    QStringList fields;
    bool checked = false;
    QTimer cancel;
    whenShown(cancel, [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Find");
        EXPECT_EQ(d->parentWidget(), &host.window);
        auto* list = d->findChild<QComboBox*>();
        for (int i = 0; i < list->count(); ++i)
            fields << list->itemText(i);
        checked = d->findChild<QCheckBox*>()->isChecked();
        EXPECT_EQ(d->findChild<QCheckBox*>()->text(), "Case insensitive");
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(find->Execute());
    EXPECT_EQ(fields, QStringList({"name", "Town"}));
    EXPECT_TRUE(checked);
    EXPECT_EQ(db.name(), "Dave");
    // Cancel leaves the remembered search untouched, here still empty.
    EXPECT_TRUE(find->FindByField.isEmpty());

    QTimer ok;
    // Only the value is typed. The field stays at the list's own choice, which the checks below
    // expect to be "name".
    whenShown(ok, [&](QDialog* d) {
        d->findChild<QLineEdit*>()->setText("ob");
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(find->Execute());
    EXPECT_EQ(db.name(), "Bob");
    EXPECT_EQ(find->FindByField, "name");
    EXPECT_EQ(find->FindValue, "ob");

    // Not found: said once, the record stays; the dialog shows the last search.
    QString shownValue, shownField;
    QTimer missing;
    whenShown(missing, [&](QDialog* d) {
        // Read before anything is overwritten, to see what the window was filled with from the
        // previous search.
        shownValue = d->findChild<QLineEdit*>()->text();
        auto* list = d->findChild<QComboBox*>();
        shownField = list->currentText();
        // The list shows labels while FindByField keeps field names: choosing "Town" is remembered
        // as "city".
        list->setCurrentIndex(list->findText("Town"));
        d->findChild<QLineEdit*>()->setText("zz");
        d->findChild<QCheckBox*>()->setChecked(false);
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_FALSE(find->Execute());
    EXPECT_EQ(shownValue, "ob");
    EXPECT_EQ(shownField, "name");
    EXPECT_EQ(db.name(), "Bob");
    // The recorder has run since the start of the test, so the single entry also shows that Cancel
    // and the successful search reported nothing.
    EXPECT_EQ(rec.errors(), QStringList({"Record not found"}));
    EXPECT_EQ(find->FindByField, "city");
    EXPECT_EQ(find->FindValue, "zz");
    EXPECT_EQ(find->FindOption, 0u);
}

} // namespace
