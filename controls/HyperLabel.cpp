#include "controls/HyperLabel.h"

#include <QEnterEvent>

namespace controls {

THyperLabel::THyperLabel(QWidget* parent) : QLabel(parent), base_(this, this) {
    base_.setUpLabel(this);
    oldColor_ = base_.font()->color();
    oldStyle_ = base_.font()->style();
}

THyperLabel::~THyperLabel() = default;

void THyperLabel::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    if (hovered_)
        return;
    base_.run([this] {
        FontObject* f = base_.font();
        hadCursor_ = testAttribute(Qt::WA_SetCursor);
        oldCursor_ = cursor();
        oldStyle_ = f->style();
        oldColor_ = f->color();
        hovered_ = true;
        setCursor(Qt::PointingHandCursor);
        f->setStyle(oldStyle_ | hyperStyle_);
        f->setColor(hyperColor_);
    });
}

void THyperLabel::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    if (!hovered_)
        return;
    base_.run([this] {
        hovered_ = false;
        if (hadCursor_)
            setCursor(oldCursor_);
        else
            unsetCursor();
        base_.font()->setStyle(oldStyle_);
        base_.font()->setColor(oldColor_);
    });
}

} // namespace controls
