#pragma once
// Data sources and data links: a dataset notifies its data sources, each
// source notifies its links, and every control owns a link. The master side
// of a master-detail pair is a link too, so DisableControls holds it back.
#include "platform/db/dataset.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

namespace db {

class DataLink;

class DataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool AutoEdit MEMBER autoEdit)
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled)

public:
    explicit DataSource(QObject* owner = nullptr);
    ~DataSource() override;   // detaches every link first

    DataSet* dataSet() const { return dataSet_; }
    void setDataSet(DataSet* ds);   // raises "Circular datalinks are not allowed"
    // The dataset's state as this source last saw it (held back while controls are disabled).
    DataSetState state() const { return state_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool autoEdit = true;
    // AutoEdit and browse state: puts the dataset into edit state.
    void edit();
    // Fires on every state change the source sees: open, close, edit, insert, post, cancel.
    std::function<void(DataSource&)> onStateChange;

signals:
    void stateChanged();
    void dataChanged(db::Field* field);

private:
    friend class DataSet;
    friend class DataLink;
    void dataEvent(DataEvent ev, Field* f);
    void updateState();
    void addLink(DataLink* l);
    void removeLink(DataLink* l);

    QPointer<DataSet> dataSet_;
    DataSetState state_ = DataSetState::Inactive;
    bool enabled_ = true;
    std::vector<DataLink*> links_;
};

class DataLink {
public:
    DataLink() = default;
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;
    virtual ~DataLink();

    void setDataSource(DataSource* src);
    DataSource* dataSource() const { return source_; }
    DataSet* dataSet() const { return source_ ? source_->dataSet() : nullptr; }
    bool active() const { return active_; }
    bool editing() const { return editing_; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    // Unless read-only, asks the source to edit; answers editing().
    virtual bool edit();
    // Writes the control's pending value (UpdateData) without reacting to the change.
    void updateRecord();
    // Grids show several rows: the cursor row's place among them.
    int activeRecord() const;
    int bufferCount = 1;

protected:
    virtual void activeChanged() {}
    virtual void dataSetChanged() { recordChanged(nullptr); }
    virtual void dataSetScrolled(int distance) { dataSetChanged(); }
    virtual void recordChanged(Field* f) {}
    virtual void editingChanged() {}
    virtual void layoutChanged() { dataSetChanged(); }
    virtual void updateData() {}
    virtual void checkBrowseMode() {}
    virtual void focusControl(Field* f) {}

private:
    friend class DataSource;
    void dataEvent(DataEvent ev, Field* f);
    void updateState();
    void setEditing(bool on);

    QPointer<DataSource> source_;
    bool active_ = false, editing_ = false, readOnly_ = false, updating_ = false;
};

// Binds one control to one field of a data source.
class FieldDataLink : public DataLink {
public:
    QString fieldName() const { return fieldName_; }
    void setFieldName(const QString& name);
    Field* field() const { return field_; }
    // Editing and the field can be modified.
    bool editing() const { return fieldEditing_; }
    QWidget* control = nullptr;
    bool canModify() const;
    bool isModified() const { return modified_; }
    bool edit() override;
    // The control changed its value.
    void modified();
    // Reloads the value from the field and clears the modified mark.
    void reset();
    std::function<void()> onDataChange, onEditingChange, onUpdateData, onActiveChange;

protected:
    void activeChanged() override;
    void recordChanged(Field* f) override;
    void editingChanged() override;
    void layoutChanged() override;
    void updateData() override;

private:
    void updateField();
    QString fieldName_;
    QPointer<Field> field_;
    bool modified_ = false;
    bool fieldEditing_ = false;
};

// RAII: controls off for the guard's life, whatever happens.
class ControlsDisabled {
public:
    explicit ControlsDisabled(DataSet* ds) : ds_(ds) { if (ds_) ds_->disableControls(); }
    ~ControlsDisabled() { if (ds_) ds_->enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    QPointer<DataSet> ds_;
};

} // namespace db
