// A view's row selection reached through its dataset's tag.
#include "platform/db/dataset.h"
#include "platform/db/rowselection.h"

#include <gtest/gtest.h>

namespace {

class StandIn : public QObject, public db::RowSelection {
    Q_OBJECT
    Q_INTERFACES(db::RowSelection)
public:
    QList<db::Bookmark> rows;
    int selectedRowCount() const override { return int(rows.size()); }
    db::Bookmark selectedRow(int index) const override { return rows.at(index); }
};

TEST(RowSelection, TheTagLeadsToTheViewWhileItLives) {
    db::DataSet ds;
    EXPECT_EQ(db::rowSelectionOf(ds.tag), nullptr);
    auto* view = new StandIn;
    view->rows = {{ds.id(), 4}, {ds.id(), 2}};
    ds.tag = QVariant::fromValue(QPointer<QObject>(view));
    const db::RowSelection* sel = db::rowSelectionOf(ds.tag);
    ASSERT_EQ(sel, static_cast<db::RowSelection*>(view));
    ASSERT_EQ(sel->selectedRowCount(), 2);
    EXPECT_EQ(sel->selectedRow(0).row, 4u);
    EXPECT_EQ(sel->selectedRow(1).row, 2u);
    delete view;
    EXPECT_EQ(db::rowSelectionOf(ds.tag), nullptr);
}

TEST(RowSelection, ATagHoldingSomethingElseHasNone) {
    QObject plain;
    for (const QVariant& tag : {QVariant(7), QVariant(QStringLiteral("grid")),
                                QVariant::fromValue(QPointer<QObject>(&plain)), QVariant::fromValue(&plain)})
        EXPECT_EQ(db::rowSelectionOf(tag), nullptr) << tag.typeName();
}

} // namespace

#include "rowselection_test.moc"
