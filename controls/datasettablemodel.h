#pragma once
// A table model over the rows of a dataset, read in place: rows from
// DataSet::rowCount, texts from displayTextAt, titles from display names.
// Nothing is copied and the cursor never moves while the view paints; reads
// go through the showing control's quiet read (a failing calculated field
// shows an empty cell and is logged once).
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
    void setFields(const QList<db::Field*>& fields);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The field's text (AsString) at a row, read in place and quietly.
    QString textAt(int row, db::Field* f) const;
    QString displayTextAt(int row, db::Field* f) const;

    // What the owner follows beside the model's own signals.
    std::function<void()> onActiveChange, onDataSetChange, onScroll, onLayoutChange;

private:
    class Link;
    void reset();

    ControlBase* owner_;
    std::unique_ptr<Link> link_;
    QList<QPointer<db::Field>> fields_;
};

} // namespace controls
