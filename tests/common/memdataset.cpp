#include "common/memdataset.h"

#include "platform/component/component.h"

namespace testsupport {

MemField::MemField(MemDataSet* owner, int index, QString fieldName, db::FieldType type)
    : db::Field(owner), m_owner(owner), m_index(index), m_fieldName(std::move(fieldName)), m_type(type) {
    setObjectName(owner->objectName() + m_fieldName);
}

bool MemField::isNull() const { return m_owner->cell(m_index).isNull(); }

var::Variant MemField::value() const {
    // Text comes back in the string kind the field's type gives, as from the layer.
    var::Variant v = m_owner->cell(m_index);
    if (v.isString()) {
        switch (m_type) {
        case db::FieldType::String: case db::FieldType::FixedChar: case db::FieldType::Memo:
            return var::Variant::fromString(v.rawString(), var::varString);
        case db::FieldType::WideString: case db::FieldType::FixedWideChar: case db::FieldType::WideMemo:
            return var::Variant::fromString(v.rawString(), var::varOleStr);
        default: break;
        }
    }
    return v;
}

MemDataSet::MemDataSet(const QString& name, QObject* parent) : TestDataSet(parent) {
    setObjectName(name);
}

MemField* MemDataSet::addField(const QString& fieldName, db::FieldType type) {
    auto* f = new MemField(this, int(m_fields.size()), fieldName, type);
    m_fields.push_back(f);
    return f;
}

void MemDataSet::addRow(std::vector<var::Variant> values) {
    values.resize(m_fields.size(), var::Variant::null());
    m_rows.push_back(std::move(values));
}

void MemDataSet::setRecNo(int row) { m_row = row; }

db::Field* MemDataSet::field(int index) const {
    if (index < 0 || index >= int(m_fields.size())) return nullptr;
    return m_fields[size_t(index)];
}

db::Field* MemDataSet::findField(QStringView name) const {
    for (MemField* f : m_fields)
        if (QStringView(f->fieldName()).compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

var::Variant MemDataSet::cell(int column) const {
    if (m_rows.empty() || m_row < 0 || m_row >= int(m_rows.size())) return var::Variant::null();
    return m_rows[size_t(m_row)][size_t(column)];
}

LayerDataSet::LayerDataSet(const QString& name, QObject* parent) : TestDataSet(parent) {
    setObjectName(name);
}

db::Field* LayerDataSet::addField(const QString& fieldName, db::FieldType type) {
    const bool text = type == db::FieldType::String || type == db::FieldType::WideString;
    fieldDefs().add(fieldName, type, text ? 40 : 0);
    db::Field* f = fieldDefs().createField(fieldDefs().count() - 1, this);
    component::setName(f, objectName() + fieldName);
    return f;
}

void LayerDataSet::addRow(std::vector<var::Variant> values) {
    if (!active()) open();
    append();
    for (size_t i = 0; i < values.size() && int(i) < fieldCount(); ++i)
        if (!values[i].isEmpty()) field(int(i))->setValue(values[i]);
    post();
    first();
}

void LayerDataSet::setRecNo(int row) {
    if (row <= 0) first();
    else if (row >= recordCount() - 1) last();
    else moveTo(row);
}

bool LayerDataSet::setState(db::DataSetState s) {
    switch (s) {
    case db::DataSetState::Inactive: close(); return true;
    case db::DataSetState::Browse: open(); cancel(); return true;
    case db::DataSetState::Edit: open(); cancel(); edit(); return true;
    case db::DataSetState::Insert: open(); cancel(); append(); return true;
    default: return false;   // set-key and calc states are not reached from outside
    }
}

} // namespace testsupport
