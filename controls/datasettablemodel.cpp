/*
 * Serves the rows of a dataset to Qt views through a nested data link whose notifications become
 * model signals and then optional owner callbacks. The row count given to views is the cached
 * rows_, which changes only between a begin and an end signal, while cell texts are read live from
 * the dataset. Cache and dataset can differ for a moment, so each text read checks its row against
 * the dataset's own count. The model is brought up to date before a callback runs, so an owner's
 * handler sees the new rows.
 */
#include "controls/datasettablemodel.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"

namespace controls {

class DataSetTableModel::Link : public db::DataLink {
public:
    explicit Link(DataSetTableModel* m) : model_(m) {}

protected:
    void activeChanged() override {
        model_->reset();
        if (model_->onActiveChange)
            model_->onActiveChange();
    }
    void dataSetChanged() override {
        model_->rowsChanged();
        if (model_->onDataSetChange)
            model_->onDataSetChange();
    }
    void dataSetScrolled(int) override {
        // The rows are the same; only the cursor moved.
        if (model_->onScroll)
            model_->onScroll();
    }
    void recordChanged(db::Field* f) override {
        db::DataSet* ds = dataSet();
        // The cursor row is checked against rows_, not the dataset's count: index() gives valid
        // indexes only for rows already announced to the view. With no dataset or no current row
        // nothing is emitted, but the callback still runs.
        const int row = ds ? ds->currentRow() : -1;
        if (row >= 0 && row < model_->rowCount() && model_->columnCount() > 0)
            emit model_->dataChanged(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
        if (model_->onRecordChange)
            model_->onRecordChange(f);
    }
    void layoutChanged() override {
        model_->reset();
        if (model_->onLayoutChange)
            model_->onLayoutChange();
    }
    void editingChanged() override {
        if (model_->onEditingChange)
            model_->onEditingChange();
    }
    void updateData() override {
        if (model_->onUpdateData)
            model_->onUpdateData();
    }

private:
    DataSetTableModel* model_;
};

DataSetTableModel::DataSetTableModel(ControlBase* owner, QObject* parent)
    : QAbstractTableModel(parent), owner_(owner), link_(std::make_unique<Link>(this)) {}

DataSetTableModel::~DataSetTableModel() = default;

db::DataSource* DataSetTableModel::dataSource() const { return link_->dataSource(); }

void DataSetTableModel::setDataSource(db::DataSource* src) { link_->setDataSource(src); }

db::DataSet* DataSetTableModel::dataSet() const { return link_->dataSet(); }

bool DataSetTableModel::active() const { return link_->active(); }

// Null entries are dropped, so a position here need not be the model's column: with columns A, a
// destroyed field and C, C is at 1 here but at 2 in columnFields() and in the view.
QList<db::Field*> DataSetTableModel::fields() const {
    QList<db::Field*> out;
    for (const auto& f : fields_)
        if (f)
            out << f;
    return out;
}

QList<db::Field*> DataSetTableModel::columnFields() const {
    QList<db::Field*> out;
    for (const auto& f : fields_)
        out << f.data();
    return out;
}

// The row count is refreshed inside the same reset, so views get new columns and rows together. A
// field destroyed later turns its QPointer null, and its column stays with empty cells and an
// empty title.
void DataSetTableModel::setFields(const QList<db::Field*>& fields) {
    beginResetModel();
    rows_ = liveRowCount();
    fields_.clear();
    for (db::Field* f : fields)
        fields_ << f;
    endResetModel();
}

void DataSetTableModel::reset() {
    beginResetModel();
    rows_ = liveRowCount();
    endResetModel();
}

int DataSetTableModel::liveRowCount() const {
    if (!link_->active())
        return 0;
    db::DataSet* ds = link_->dataSet();
    return ds ? ds->rowCount() : 0;
}

// Only the tail is announced: going from 5 rows to 8 inserts 5 to 7, going from 5 to 3 removes 3
// and 4. rows_ must change between the begin and end calls, because views ask rowCount() again at
// the end.
void DataSetTableModel::rowsChanged() {
    const int now = liveRowCount();
    if (now > rows_) {
        beginInsertRows({}, rows_, now - 1);
        rows_ = now;
        endInsertRows();
    } else if (now < rows_) {
        beginRemoveRows({}, now, rows_ - 1);
        rows_ = now;
        endRemoveRows();
    }
    // Any row may hold a different record after the change, so every cell is repainted, also when
    // the count stayed the same.
    if (rows_ > 0 && !fields_.isEmpty())
        emit dataChanged(index(0, 0), index(rows_ - 1, int(fields_.size()) - 1));
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DataSetTableModel::currentRow() const {
    db::DataSet* ds = link_->active() ? link_->dataSet() : nullptr;
    return ds ? ds->currentRow() : -1;
}

db::DataLink& DataSetTableModel::dataLink() { return *link_; }

const db::DataLink& DataSetTableModel::dataLink() const { return *link_; }

int DataSetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fields_.size());
}

QString DataSetTableModel::displayTextAt(int row, db::Field* f) const {
    db::DataSet* ds = link_->dataSet();
    if (!f || !ds || !link_->active() || row < 0 || row >= ds->rowCount())
        return {};
    return owner_->readQuietly([&] { return ds->displayTextAt(row, f); }, f);
}

QString DataSetTableModel::textAt(int row, db::Field* f) const {
    db::DataSet* ds = link_->dataSet();
    if (!f || !ds || !link_->active() || row < 0 || row >= ds->rowCount())
        return {};
    return owner_->readQuietly([&] {
        // The row context has to stay alive while the field is read, since asString() takes no
        // row. An invalid context gives an empty text.
        auto ctx = ds->withRowAt(row);
        return ctx.valid() ? f->asString() : QString();
    }, f);
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= fields_.size())
        return {};
    return displayTextAt(index.row(), fields_[index.column()]);
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= fields_.size())
        return {};
    db::Field* f = fields_[section];
    return f ? f->displayName() : QString();
}

} // namespace controls
