#pragma once
// The rows a user selected in a view of a dataset (the data grid's
// multi-selection), as a report reads them: how many, and the bookmark of
// each in the order of the list. A view that offers it stores a guarded
// pointer to itself in its dataset's tag:
//     ds.tag = QVariant::fromValue(QPointer<QObject>(view));
// and a reader takes it back with rowSelectionOf, which answers null for a
// tag that holds something else or a view that was freed.
#include "platform/db/dbtypes.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace db {

class RowSelection {
public:
    virtual ~RowSelection() = default;
    virtual int selectedRowCount() const = 0;
    // Index from 0 to selectedRowCount() - 1, in the list's order.
    virtual Bookmark selectedRow(int index) const = 0;
};

} // namespace db

#define QK_ROW_SELECTION_IID "org.quindlekit.db.RowSelection"
Q_DECLARE_INTERFACE(db::RowSelection, QK_ROW_SELECTION_IID)

namespace db {

// The selection a dataset's tag leads to; null when none.
inline RowSelection* rowSelectionOf(const QVariant& tag) {
    // A guarded pointer reads as the object, or null once it is freed.
    return qobject_cast<RowSelection*>(tag.value<QObject*>());
}

} // namespace db
