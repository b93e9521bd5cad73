#include "platform/forms/framegeometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace forms {

namespace {

QMargins frameOf(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void place(QWidget* window, const QRect& frame, const QMargins& margins) {
    window->resize(frame.size().shrunkBy(margins).expandedTo(QSize(1, 1)));
    // A window's position is its frame's.
    window->move(frame.topLeft());
}

// Watches the window until the window manager has framed it, then fits the
// client into the frame once and goes. A window that is never framed (no
// window manager) keeps its watcher, which costs nothing.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget* window, const QRect& frame, const QMargins& used)
        : QObject(window), frame_(frame), used_(used) {
        window->installEventFilter(this);
    }
    void retarget(const QRect& frame, const QMargins& used) {
        frame_ = frame;
        used_ = used;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Show: case QEvent::Move: case QEvent::Resize: case QEvent::WinIdChange: {
            auto* window = static_cast<QWidget*>(watched);
            const QMargins margins = frameOf(window);
            if (!margins.isNull() && margins != used_) {
                used_ = margins;
                place(window, frame_, margins);
                window->removeEventFilter(this);
                deleteLater();
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QRect frame_;
    QMargins used_;
};

} // namespace

void setFrameGeometry(QWidget* window, const QRect& frame) {
    const QMargins margins = window->isVisible() ? frameOf(window) : QMargins();
    place(window, frame, margins);
    if (!margins.isNull())
        return;
    // A watch set up by an earlier call takes the new frame.
    for (QObject* child : window->children())
        if (auto* watch = dynamic_cast<FrameWatch*>(child)) {
            watch->retarget(frame, margins);
            return;
        }
    new FrameWatch(window, frame, margins);
}

void fitFrameToScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        setFrameGeometry(window, screen->availableGeometry());
}

} // namespace forms
