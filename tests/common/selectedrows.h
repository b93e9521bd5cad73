#pragma once
// A stand-in for the data grid's selection of rows: the bookmarks in the
// order of its list.
#include "platform/db/rowselection.h"

#include <QList>
#include <QObject>

namespace qktest {

class SelectedRows : public QObject, public db::RowSelection {
    Q_OBJECT
    Q_INTERFACES(db::RowSelection)
public:
    QList<db::Bookmark> rows;
    int selectedRowCount() const override { return int(rows.size()); }
    db::Bookmark selectedRow(int index) const override { return rows.at(index); }
};

} // namespace qktest
