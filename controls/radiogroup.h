#pragma once
// The radio group base: a titled box of radio buttons made from Items,
// arranged in Columns (1..16), one of them selected (ItemIndex, -1 for
// none). Shared by the data-aware group and the plain one. The group is one
// control for the focus rule: moving between its own buttons raises nothing.
#include "controls/controlbase.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QRect>
#include <QStringList>

class QRadioButton;

namespace controls {

// Where each of count buttons goes in a group of the given size, column by
// column: per column = ceil(count / columns); button width = (width - 10)
// div columns; I = height - font height - 5; button height = I div per
// column; top margin = font height + 1 + (I mod per column) div 2; button i at
// ((i div per column) x width + 8, (i mod per column) x height + top margin).
// A negative size counts as 0; no buttons: nothing is placed.
QList<QRect> radioGroupArrangement(int count, int columns, QSize groupSize, int fontHeight);

class CustomRadioGroup : public QGroupBox, public Control {
    Q_OBJECT
public:
    explicit CustomRadioGroup(QWidget* parent = nullptr);
    ~CustomRadioGroup() override;

    QStringList items() const { return items_; }
    void setItems(const QStringList& items);
    int columns() const { return columns_; }
    void setColumns(int n);
    int itemIndex() const { return itemIndex_; }
    // Selects button i (-1: none); a change counts as a click of the group.
    void setItemIndex(int i);
    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    int buttonCount() const { return int(buttons_.size()); }
    QRadioButton* button(int i) const { return buttons_.value(i); }

    QK_CONTROL_PROPERTIES
public:

protected:
    // A button the user pressed: false refuses and keeps the old button.
    virtual bool canModify() { return true; }
    // The selection moved (by the user or by setItemIndex): the platform's Click.
    virtual void changed();
    // Checks button i alone, or none; no click.
    void showIndex(int i);

    void applyTabStop(bool on) override;
    void fontChanged() override { arrange(); }
    void resized() override { arrange(); }
    void resizeEvent(QResizeEvent* e) override;

    ControlBase base_;

private:
    void rebuild();
    void arrange();
    void buttonClicked(int i);

    QStringList items_;
    QString caption_;
    int columns_ = 1;
    int itemIndex_ = -1;
    QList<QRadioButton*> buttons_;
    QButtonGroup group_;
};

} // namespace controls
