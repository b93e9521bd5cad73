#pragma once
// A table model over the rows of a dataset, read in place: rows from
// DataSet::rowCount, texts from displayTextAt, titles from display names.
// Nothing is copied and the cursor never moves while the view paints; reads
// go through the showing control's quiet read (a failing calculated field
// shows an empty cell and is logged once).
//
// A change of the dataset that keeps the number of rows repaints; one that
// changes it adds or takes rows at the end (the rows are read by position,
// so where they went does not matter to the view); opening, closing and new
// fields reset the model.
#include "controls/controlbase.h"
#include "platform/db/datasource.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

namespace controls {

class DataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetTableModel(ControlBase* owner, QObject* parent = nullptr);
    ~DataSetTableModel() override;

    db::DataSource* dataSource() const;
    void setDataSource(db::DataSource* src);
    db::DataSet* dataSet() const;
    bool active() const;
    // The columns, fields of the dataset in order.
    QList<db::Field*> fields() const;
    // The columns as set, a gone or missing field as null.
    QList<db::Field*> columnFields() const;
    void setFields(const QList<db::Field*>& fields);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The field's text (AsString) at a row, read in place and quietly.
    QString textAt(int row, db::Field* f) const;
    QString displayTextAt(int row, db::Field* f) const;

    // The row of the dataset's cursor; -1 when closed or empty.
    int currentRow() const;
    db::DataLink& dataLink();
    const db::DataLink& dataLink() const;
    ControlBase* owner() const { return owner_; }

    // What the owner follows beside the model's own signals.
    std::function<void()> onActiveChange, onDataSetChange, onScroll, onLayoutChange;
    // The dataset entered or left edit state; a post wants the owner's
    // pending value (UpdateData); a field of the current record (null: all
    // of it) changed.
    std::function<void()> onEditingChange, onUpdateData;
    std::function<void(db::Field*)> onRecordChange;

protected:
    void reset();

private:
    class Link;
    void rowsChanged();
    int liveRowCount() const;

    ControlBase* owner_;
    std::unique_ptr<Link> link_;
    QList<QPointer<db::Field>> fields_;
    int rows_ = 0;   // the rows the view was told of
};

} // namespace controls
