#include "common/memdataset.h"

namespace testsupport {

MemField::MemField(MemDataSet* owner, int index, QString fieldName, db::FieldType type)
    : db::Field(owner), m_owner(owner), m_index(index), m_fieldName(std::move(fieldName)), m_type(type) {
    setObjectName(owner->objectName() + m_fieldName);
}

bool MemField::isNull() const { return m_owner->cell(m_index).isNull(); }

var::Variant MemField::value() const { return m_owner->cell(m_index); }

MemDataSet::MemDataSet(const QString& name, QObject* parent) : db::DataSet(parent) {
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

} // namespace testsupport
