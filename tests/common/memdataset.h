#pragma once
// An in-memory dataset for tests: fixed columns, rows of values, a cursor and a
// settable state. Enough for code that reads datasets through db::DataSet.
#include "platform/db/dataset.h"

#include <vector>

namespace testsupport {

class MemDataSet;

class MemField : public db::Field {
    Q_OBJECT
public:
    MemField(MemDataSet* owner, int index, QString fieldName, db::FieldType type);

    QString fieldName() const override { return m_fieldName; }
    QString displayLabel() const override { return m_displayLabel; }
    void setDisplayLabel(const QString& label) { m_displayLabel = label; }
    db::FieldType dataType() const override { return m_type; }
    bool isNull() const override;
    var::Variant value() const override;

private:
    MemDataSet* m_owner;
    int m_index;
    QString m_fieldName;
    QString m_displayLabel;
    db::FieldType m_type;
};

class MemDataSet : public db::DataSet {
    Q_OBJECT
public:
    explicit MemDataSet(const QString& name, QObject* parent = nullptr);

    // Adds a column; the field component is named name + fieldName.
    MemField* addField(const QString& fieldName, db::FieldType type);
    // Appends a row; Null values are null fields. Missing trailing values are Null.
    void addRow(std::vector<var::Variant> values);
    void setState(db::DataSetState s) { m_state = s; }
    // Moves the cursor to row (0-based); BOF/EOF follow the platform's rule of
    // a fresh position: BOF on the first row, EOF on the last.
    void setRecNo(int row);

    db::DataSetState state() const override { return m_state; }
    int recordCount() const override { return int(m_rows.size()); }
    bool bof() const override { return m_rows.empty() || m_row == 0; }
    bool eof() const override { return m_rows.empty() || m_row == int(m_rows.size()) - 1; }
    int fieldCount() const override { return int(m_fields.size()); }
    db::Field* field(int index) const override;
    db::Field* findField(QStringView name) const override;

    var::Variant cell(int column) const;

private:
    std::vector<MemField*> m_fields;
    std::vector<std::vector<var::Variant>> m_rows;
    int m_row = 0;
    db::DataSetState m_state = db::DataSetState::Browse;
};

} // namespace testsupport
