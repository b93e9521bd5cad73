// A view's row selection reached through its dataset's tag.
#include "common/selectedrows.h"
#include "platform/db/dataset.h"

#include <gtest/gtest.h>

namespace {

using StandIn = qktest::SelectedRows;

// The tag holds a QPointer, which turns null when the view is deleted, so a lookup after that
// gives null and no dangling pointer.
TEST(RowSelection, TheTagLeadsToTheViewWhileItLives) {
    db::DataSet ds;
    EXPECT_EQ(db::rowSelectionOf(ds.tag), nullptr);
    auto* view = new StandIn;
    view->rows = {{ds.id(), 4}, {ds.id(), 2}};
    ds.tag = QVariant::fromValue(QPointer<QObject>(view));
    const db::RowSelection* sel = db::rowSelectionOf(ds.tag);
    // Cast first, since the RowSelection part may lie at another address than the object itself.
    ASSERT_EQ(sel, static_cast<db::RowSelection*>(view));
    ASSERT_EQ(sel->selectedRowCount(), 2);
    EXPECT_EQ(sel->selectedRow(0).row, 4u);
    EXPECT_EQ(sel->selectedRow(1).row, 2u);
    delete view;
    EXPECT_EQ(db::rowSelectionOf(ds.tag), nullptr);
}

// The plain QObject is alive but offers no row selection, so a valid pointer alone is not enough.
TEST(RowSelection, ATagHoldingSomethingElseHasNone) {
    QObject plain;
    for (const QVariant& tag : {QVariant(7), QVariant(QStringLiteral("grid")),
                                QVariant::fromValue(QPointer<QObject>(&plain)), QVariant::fromValue(&plain)})
        EXPECT_EQ(db::rowSelectionOf(tag), nullptr) << tag.typeName();
}

} // namespace
