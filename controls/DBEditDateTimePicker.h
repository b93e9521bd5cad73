#pragma once
// The data-aware edit for date fields. On top of the data edit's rules, in
// this order against the shared ones:
// 1. after OnEnter: a linked field without an edit mask gets DefaultEditMask
//    when AutoApplyEditMask is on;
// 2. before OnKeyPress: a digit typed into a null field that may be modified
//    puts the dataset into edit state and sets the field to today's date
//    (no time); the caret goes to the start, so the digits typed overwrite
//    today's date from the left;
// 3. on exit: the record is written as by the data edit. The written text of
//    a masked edit with no position filled is empty already, so the mask
//    never has to come off for the write: the field becomes null and the
//    mask stays.
#include "controls/mydbctrls.h"

namespace controls {

class TDateTimePickerDBEdit : public DataEdit {
    Q_OBJECT
public:
    explicit TDateTimePickerDBEdit(QWidget* parent = nullptr);

    bool AutoApplyEditMask = false;
    QString DefaultEditMask;

protected:
    void afterEnter() override;
    void charBeforeEvent(QChar& key) override;
};

} // namespace controls
