#include "platform/db/datasource.h"

#include <algorithm>

namespace db {

DataSource::DataSource(QObject* owner) : QObject(owner) {}

DataSource::~DataSource() {
    // Links first, so that every control sees its source go before the dataset.
    const auto links = links_;
    for (DataLink* l : links) l->setDataSource(nullptr);
    if (dataSet_) dataSet_->detachSource(this);
}

void DataSource::setDataSet(DataSet* ds) {
    if (ds == dataSet_) return;
    // A dataset may not become its own master through this source.
    for (DataSet* m = ds; m; m = m->masterSource() ? m->masterSource()->dataSet() : nullptr) {
        if (m->masterSource() == this) raise(msg::CircularDataLink);
    }
    if (dataSet_) dataSet_->detachSource(this);
    dataSet_ = ds;
    if (ds) ds->attachSource(this);
    updateState();
}

void DataSource::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    updateState();
}

void DataSource::edit() {
    if (autoEdit && state_ == DataSetState::Browse && dataSet_) dataSet_->edit();
}

void DataSource::updateState() {
    const DataSetState s = (enabled_ && dataSet_) ? dataSet_->state() : DataSetState::Inactive;
    if (s == DataSetState::CalcFields) return;   // a temporary state is never shown
    if (s == state_) {
        // A link may still have to follow (a link attached to an open dataset).
        const auto links = links_;
        for (DataLink* l : links) l->updateState();
        return;
    }
    state_ = s;
    const auto links = links_;
    for (DataLink* l : links) l->updateState();
    emit stateChanged();
    if (onStateChange) onStateChange(*this);
}

void DataSource::dataEvent(DataEvent ev, Field* f) {
    if (ev == DataEvent::UpdateState) {
        updateState();
        return;
    }
    if (state_ == DataSetState::Inactive) return;
    const auto links = links_;
    for (DataLink* l : links) {
        if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->dataEvent(ev, f);
    }
    if (ev == DataEvent::FieldChange || ev == DataEvent::RecordChange ||
        ev == DataEvent::DataSetChange || ev == DataEvent::DataSetScroll)
        emit dataChanged(f);
}

void DataSource::addLink(DataLink* l) {
    links_.push_back(l);
}

void DataSource::removeLink(DataLink* l) {
    links_.erase(std::remove(links_.begin(), links_.end(), l), links_.end());
}

DataLink::~DataLink() {
    if (source_) source_->removeLink(this);
}

void DataLink::setDataSource(DataSource* src) {
    if (src == source_) return;
    if (source_) source_->removeLink(this);
    source_ = src;
    if (src) src->addLink(this);
    updateState();
}

void DataLink::setReadOnly(bool on) {
    if (readOnly_ == on) return;
    readOnly_ = on;
    updateState();
}

bool DataLink::edit() {
    if (!readOnly_ && source_) source_->edit();
    return editing_;
}

void DataLink::updateRecord() {
    updating_ = true;
    struct Reset { bool& b; ~Reset() { b = false; } } reset{updating_};
    updateData();
}

int DataLink::activeRecord() const {
    DataSet* ds = dataSet();
    return ds && ds->active() ? 0 : -1;
}

void DataLink::setEditing(bool on) {
    if (editing_ == on) return;
    editing_ = on;
    editingChanged();
}

void DataLink::updateState() {
    const bool nowActive = source_ && source_->state() != DataSetState::Inactive;
    if (nowActive != active_) {
        active_ = nowActive;
        activeChanged();
    }
    const DataSetState s = source_ ? source_->state() : DataSetState::Inactive;
    setEditing(!readOnly_ && (s == DataSetState::Edit || s == DataSetState::Insert ||
                              s == DataSetState::SetKey));
}

void DataLink::dataEvent(DataEvent ev, Field* f) {
    if (!active_) return;
    switch (ev) {
    case DataEvent::FieldChange:
    case DataEvent::RecordChange:
        if (!updating_) recordChanged(f);
        break;
    case DataEvent::DataSetChange: dataSetChanged(); break;
    case DataEvent::DataSetScroll: dataSetScrolled(1); break;
    case DataEvent::LayoutChange: layoutChanged(); break;
    case DataEvent::UpdateRecord: updateRecord(); break;
    case DataEvent::CheckBrowseMode: checkBrowseMode(); break;
    case DataEvent::FocusControl: focusControl(f); break;
    case DataEvent::UpdateState: break;
    }
}

void FieldDataLink::setFieldName(const QString& name) {
    if (fieldName_ == name) return;
    fieldName_ = name;
    updateField();
}

bool FieldDataLink::canModify() const {
    return !readOnly() && field_ && field_->canModify();
}

bool FieldDataLink::edit() {
    if (canModify()) DataLink::edit();
    return fieldEditing_;
}

void FieldDataLink::modified() { modified_ = true; }

void FieldDataLink::reset() {
    recordChanged(nullptr);
}

void FieldDataLink::updateField() {
    Field* f = nullptr;
    if (active() && !fieldName_.isEmpty() && dataSet()) f = dataSet()->findField(fieldName_);
    if (f != field_) {
        field_ = f;
        editingChanged();
        recordChanged(nullptr);
    }
}

void FieldDataLink::activeChanged() {
    updateField();
    if (onActiveChange) onActiveChange();
}

void FieldDataLink::layoutChanged() { updateField(); }

void FieldDataLink::recordChanged(Field* f) {
    if (f == nullptr || f == field_) {
        if (onDataChange) onDataChange();
        modified_ = false;
    }
}

void FieldDataLink::editingChanged() {
    const bool on = DataLink::editing() && canModify();
    if (on == fieldEditing_) return;
    fieldEditing_ = on;
    modified_ = false;
    if (onEditingChange) onEditingChange();
}

void FieldDataLink::updateData() {
    if (modified_) {
        if (field_ && onUpdateData) onUpdateData();
        modified_ = false;
    }
}

} // namespace db
