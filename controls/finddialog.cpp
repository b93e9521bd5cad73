/*
 * Asks for a field, a text and a case choice in a modal dialog, then scans the dataset from its
 * first row for a field text that contains the value. Execute only gathers the input and hands it
 * to Search, which also works without the dialog. Search stores its arguments in the properties,
 * and the next Execute fills the dialog from them.
 */
#include "controls/finddialog.h"

#include "platform/db/field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QWidget>

namespace controls {

FindDialog::FindDialog(QObject* owner) : QObject(owner) {}

FindDialog::~FindDialog() = default;

db::DataSet* FindDialog::dataSet() const {
    db::DataSet* ds = source_ ? source_->dataSet() : nullptr;
    return ds && ds->active() ? ds : nullptr;
}

bool FindDialog::Execute() {
    db::DataSet* ds = dataSet();
    if (!ds)
        return false;
    QWidget* owner = qobject_cast<QWidget*>(parent());
    QDialog dialog(owner ? owner->window() : nullptr);
    dialog.setWindowTitle(tr("Find"));
    auto* fields = new QComboBox(&dialog);
    // Each item shows the display name but carries the field name as its data, which is what the
    // preselection and Search work with.
    for (db::Field* f : ds->fields())
        if (f->visible)
            fields->addItem(f->displayName(), f->fieldName());
    // MatchFixedString compares without regard to case. A name that is not in the list leaves the
    // first item current.
    if (const int at = fields->findData(FindByField, Qt::UserRole, Qt::MatchFixedString); at >= 0)
        fields->setCurrentIndex(at);
    auto* value = new QLineEdit(FindValue, &dialog);
    auto* caseInsensitive = new QCheckBox(tr("Case insensitive"), &dialog);
    caseInsensitive->setChecked(FindOption & db::loCaseInsensitive);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(tr("Field"), fields);
    form->addRow(tr("Value"), value);
    form->addRow(caseInsensitive);
    form->addRow(buttons);
    value->setFocus();
    if (dialog.exec() != QDialog::Accepted || fields->currentIndex() < 0)
        return false;
    return Search(fields->currentData().toString(), value->text(), caseInsensitive->isChecked());
}

bool FindDialog::Search(const QString& fieldName, const QString& value, bool caseInsensitive) {
    // Stored before the dataset is tested, so a search that cannot run or finds nothing is
    // remembered too.
    FindByField = fieldName;
    FindValue = value;
    if (caseInsensitive)
        FindOption |= db::loCaseInsensitive;
    else
        FindOption &= ~unsigned(db::loCaseInsensitive);
    db::DataSet* ds = dataSet();
    if (!ds)
        return false;
    const db::Field* field = ds->fieldByName(fieldName);
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int rows = ds->rowCount();
    int found = -1;
    // An empty value is contained in every text, so it finds the first valid row. The row context
    // ends with each pass, so none is held when moveTo runs.
    for (int row = 0; row < rows && found < 0; ++row) {
        const db::DataSet::RowContext at = ds->withRowAt(row);
        if (at.valid() && field->asString().contains(value, cs))
            found = row;
    }
    if (found < 0) {
        services.dialogs->message(tr("Record not found"));
        return false;
    }
    ds->moveTo(found);
    return true;
}

} // namespace controls
