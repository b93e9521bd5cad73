/*
 * Lays out radio buttons in columns and keeps itemIndex_ in step with their check marks. New items
 * rebuild the buttons; a rebuild, a resize, a font change or a new column count places them again.
 * A user's press arrives through group_ in buttonClicked, a program's choice through setItemIndex,
 * and both store the index before changed() reports the click.
 */
#include "controls/radiogroup.h"

#include <QFontMetrics>
#include <QRadioButton>
#include <QResizeEvent>

namespace controls {

QList<QRect> radioGroupArrangement(int count, int columns, QSize groupSize, int fontHeight) {
    QList<QRect> out;
    if (count <= 0)
        return out;
    columns = std::clamp(columns, 1, 16);
    const int width = std::max(0, groupSize.width()), height = std::max(0, groupSize.height());
    // Rounded up, so it is at least 1 and can be divided by. Five buttons in 2 columns give 3 per
    // column; at 185 x 107 with font height 16 the buttons are 87 x 28, the top margin is 18, and
    // button 4 lands at (95, 46).
    const int perColumn = (count + columns - 1) / columns;
    const int buttonWidth = std::max(0, width - 10) / columns;
    const int inner = std::max(0, height - fontHeight - 5);
    const int buttonHeight = inner / perColumn;
    const int topMargin = fontHeight + 1 + (inner % perColumn) / 2;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out << QRect((i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin,
                     buttonWidth, buttonHeight);
    return out;
}

CustomRadioGroup::CustomRadioGroup(QWidget* parent) : QGroupBox(parent), base_(this, this) {
    base_.setColorRole(QPalette::Window, clBtnFace);
    setFocusPolicy(Qt::NoFocus);
    resize(sizes::radioGroup);
    group_.setExclusive(true);
    connect(&group_, &QButtonGroup::idClicked, this, [this](int id) { buttonClicked(id); });
}

CustomRadioGroup::~CustomRadioGroup() = default;

void CustomRadioGroup::setItems(const QStringList& items) {
    items_ = items;
    rebuild();
}

void CustomRadioGroup::setColumns(int n) {
    n = std::clamp(n, 1, 16);
    if (n == columns_)
        return;
    columns_ = n;
    arrange();
}

void CustomRadioGroup::setCaption(const QString& text) {
    caption_ = text;
    setTitle(literalAmpersands(text));
}

void CustomRadioGroup::rebuild() {
    const int keep = itemIndex_;
    // A destroyed button leaves group_ by itself, so the ids can start at 0 again and match the
    // item indexes.
    qDeleteAll(buttons_);
    buttons_.clear();
    for (int i = 0; i < int(items_.size()); ++i) {
        auto* b = new QRadioButton(literalAmpersands(items_[i]), this);
        b->setAutoExclusive(false);
        b->setFocusPolicy(base_.tabStop() ? Qt::StrongFocus : Qt::ClickFocus);
        group_.addButton(b, i);
        base_.watch(b);
        b->show();
        buttons_ << b;
    }
    // Going from 5 items to 3 moves index 4 to 2, and no items give -1. No click is raised for
    // this.
    itemIndex_ = std::min(keep, int(buttons_.size()) - 1);
    showIndex(itemIndex_);
    arrange();
}

void CustomRadioGroup::arrange() {
    const QList<QRect> places =
        radioGroupArrangement(int(buttons_.size()), columns_, size(), QFontMetrics(font()).height());
    for (int i = 0; i < int(places.size()); ++i)
        buttons_[i]->setGeometry(places[i]);
}

void CustomRadioGroup::resizeEvent(QResizeEvent* e) {
    QGroupBox::resizeEvent(e);
    arrange();
}

void CustomRadioGroup::showIndex(int i) {
    // An exclusive group does not let its checked button be unchecked, so -1 could not be shown.
    // setChecked() does not emit idClicked, so buttonClicked is not entered.
    group_.setExclusive(false);
    for (int k = 0; k < int(buttons_.size()); ++k)
        buttons_[k]->setChecked(k == i);
    group_.setExclusive(true);
}

void CustomRadioGroup::setItemIndex(int i) {
    i = std::clamp(i, -1, int(buttons_.size()) - 1);
    if (i == itemIndex_)
        return;
    itemIndex_ = i;
    showIndex(i);
    changed();
}

void CustomRadioGroup::changed() {
    click();
}

void CustomRadioGroup::buttonClicked(int i) {
    const int before = itemIndex_;
    const bool ran = base_.run([&] {
        if (!canModify()) {
            // Qt has already checked the pressed button, so a refusal must put the old mark back.
            showIndex(itemIndex_);
            return;
        }
        showIndex(i);
        if (i != itemIndex_) {
            itemIndex_ = i;
            changed();
        }
    });
    // A failure before the index moved restores the old mark; one inside changed() comes later and
    // keeps the new button.
    if (!ran && itemIndex_ == before)
        showIndex(itemIndex_);
}

void CustomRadioGroup::applyTabStop(bool on) {
    for (QRadioButton* b : buttons_)
        b->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace controls
