#include "controls/DBEditDateTimePicker.h"

#include "platform/db/field.h"

namespace controls {

TDateTimePickerDBEdit::TDateTimePickerDBEdit(QWidget* parent) : DataEdit(parent) {}

void TDateTimePickerDBEdit::afterEnter() {
    db::Field* f = field();
    if (f && f->editMask().isEmpty() && AutoApplyEditMask)
        f->setEditMask(DefaultEditMask);
}

void TDateTimePickerDBEdit::charBeforeEvent(QChar& key) {
    db::Field* f = field();
    if (!f || !link_.canModify() || !f->isNull() || key < u'0' || key > u'9')
        return;
    link_.edit();
    f->setAsDateTime(db::storage::toDateTime(base_.services().today()));
    deselect();
    setCursorPosition(0);
}

} // namespace controls
