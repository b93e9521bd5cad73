#pragma once
// How every control tag makes its control on the card window.
#include "platform/component/component.h"

#include <QString>
#include <QWidget>

#include <utility>

// A control of the card window: made with `args` and its Qt parent, named
// (a name the window refuses raises, and the control is gone), owned by the
// window, shown at once when the window is up already.
template <class W, class... Args>
W* newControl(QWidget* window, QWidget* parent, const QString& name, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)..., parent);
    try {
        if (!name.isEmpty())
            w->setObjectName(name);
        component::insertComponent(window, w);
    } catch (...) {
        delete w;
        throw;
    }
    if (window->isVisible())
        w->show();
    return w;
}
