#include "controls/controlbase.h"

#include "controls/fontobject.h"
#include "platform/db/guard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <QtDebug>

namespace controls {

namespace {

// Widgets that are controls of this layer, for the ancestor walk.
QHash<const QWidget*, ControlBase*>& registry() {
    static QHash<const QWidget*, ControlBase*> r;
    return r;
}

} // namespace

Services Services::withDefaults() const {
    Services s = *this;
    if (!s.dialogs)
        s.dialogs = &dialogs::qtService();
    if (!s.run) {
        dialogs::Service* box = s.dialogs;
        s.run = [box](const std::function<void()>& work) {
            return db::guarded(work, [box](const QString& text) { box->error(text); });
        };
    }
    if (!s.beep)
        s.beep = [] { QApplication::beep(); };
    if (!s.today)
        s.today = [] { return QDate::currentDate(); };
    if (!s.log)
        s.log = [](const QString& line) { qWarning().noquote() << line; };
    return s;
}

Control::~Control() = default;

void Control::click() {
    if (OnClick)
        OnClick(controlBase().widget());
}

void Control::dblClick() {
    if (OnDblClick)
        OnDblClick(controlBase().widget());
}

void Control::applyTabStop(bool on) {
    controlBase().widget()->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

ControlBase::ControlBase(QWidget* widget, Control* control)
    : widget_(widget), control_(control), services_(Services{}.withDefaults()) {
    registry().insert(widget, this);
    widget->installEventFilter(this);
    font_ = new FontObject(widget);
}

ControlBase::~ControlBase() {
    registry().remove(widget_);
}

ControlBase* ControlBase::of(const QWidget* w) {
    const auto& r = registry();
    for (; w; w = w->parentWidget()) {
        auto it = r.constFind(w);
        if (it != r.constEnd())
            return it.value();
    }
    return nullptr;
}

QWidget* ControlBase::windowOf(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            return w;
    }
    return nullptr;
}

FocusTracker::FocusTracker(QWidget* window) : QObject(window) {}

FocusTracker* FocusTracker::of(QWidget* window, bool make) {
    if (!window)
        return nullptr;
    auto* t = window->findChild<FocusTracker*>(QString(), Qt::FindDirectChildrenOnly);
    if (!t && make)
        t = new FocusTracker(window);
    return t;
}

void ControlBase::setServices(const Services& s) {
    services_ = s.withDefaults();
    for (const auto& f : followers_)
        if (f)
            f->setServices(services_);
}

void ControlBase::addFollower(ControlBase* part) {
    followers_ << part;
    part->setServices(services_);
}

bool ControlBase::run(const std::function<void()>& work) const {
    return services_.run(work);
}

void ControlBase::beep() const {
    services_.beep();
}

void ControlBase::log(const QString& line) const {
    services_.log(line);
}

QString ControlBase::readQuietly(const std::function<QString()>& read, const void* source) {
    QString text, error;
    bool reported = false;
    const bool ok = db::guarded([&] { text = read(); },
                                [&](const QString& message) {
                                    error = message;
                                    reported = true;
                                });
    const qsizetype at = quietFailing_.indexOf(source);
    if (ok) {
        if (at >= 0)
            quietFailing_.removeAt(at);
        return text;
    }
    if (at < 0) {
        if (reported)
            log(error);
        quietFailing_ << source;
    }
    return {};
}

void ControlBase::watch(QWidget* child) {
    child->installEventFilter(this);
}

void ControlBase::setHint(const QString& text) {
    hint_ = text;
    widget_->setToolTip(showHint_ ? hint_ : QString());
}

void ControlBase::setShowHint(bool on) {
    showHint_ = on;
    widget_->setToolTip(showHint_ ? hint_ : QString());
}

void ControlBase::setTabStop(bool on) {
    tabStop_ = on;
    control_->applyTabStop(on);
}

void ControlBase::setColorRole(QPalette::ColorRole role, TColor initial) {
    colorRole_ = role;
    color_ = initial;
}

void ControlBase::setColor(TColor c) {
    color_ = c;
    QPalette p = widget_->palette();
    const QColor q = ColorToQColor(c);
    if (q.isValid()) {
        p.setColor(QPalette::Active, colorRole_, q);
        p.setColor(QPalette::Inactive, colorRole_, q);
    }
    widget_->setPalette(p);
    if (colorRole_ == QPalette::Window)
        widget_->setAutoFillBackground(true);
}

void ControlBase::setLeft(int x) {
    widget_->move(x, widget_->y());
    control_->resized();
}

void ControlBase::setTop(int y) {
    widget_->move(widget_->x(), y);
    control_->resized();
}

void ControlBase::setWidth(int w) {
    widget_->resize(std::max(0, w), widget_->height());
    control_->resized();
}

void ControlBase::setHeight(int h) {
    widget_->resize(widget_->width(), std::max(0, h));
    control_->resized();
}

bool ControlBase::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        // The widget's own handling first (caret, selection), then the rule.
        static_cast<QObject*>(watched)->event(event);
        focusIn(static_cast<QFocusEvent*>(event)->reason());
        return true;
    case QEvent::FocusOut:
        static_cast<QObject*>(watched)->event(event);
        focusOut();
        return true;
    case QEvent::KeyPress:
        return handleKey(watched, static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        return handleKeyUp(static_cast<QKeyEvent*>(event));
    case QEvent::FontChange:
        if (watched == widget_)
            control_->fontChanged();
        return false;
    case QEvent::Drop:
        return gate(event);
    case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(event);
        return (!im->commitString().isEmpty() || !im->preeditString().isEmpty()) && gate(event);
    }
    case QEvent::MouseButtonRelease: {
        // Also from watched children (the memo's viewport).
        auto* me = static_cast<QMouseEvent*>(event);
        if (clicksOnRelease && me->button() == Qt::LeftButton &&
            widget_->rect().contains(widget_->mapFromGlobal(me->globalPosition().toPoint())))
            run([this] { control_->click(); });
        return false;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            run([this] { control_->dblClick(); });
        return false;
    default:
        return false;
    }
}

QChar keyChar(const QKeyEvent& e) {
    const int key = e.key();
    switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: return QChar(u'\r');
    case Qt::Key_Escape: return QChar(0x1B);
    case Qt::Key_Backspace: return QChar(0x08);
    case Qt::Key_Tab: case Qt::Key_Backtab: return QChar(u'\t');
    default: break;
    }
    const Qt::KeyboardModifiers mods = e.modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    if (ctrl && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(char16_t(key - Qt::Key_A + 1));
    if ((mods & (Qt::AltModifier | Qt::ControlModifier)) == Qt::AltModifier)
        return {};   // Alt+key is a menu key, no character
    const QString text = e.text();
    if (!text.isEmpty() && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7F)
        return text[0];
    return {};
}

bool changesText(const QKeyEvent& e, bool multiLine) {
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
        QKeySequence::Delete, QKeySequence::Backspace, QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
    };
    for (QKeySequence::StandardKey k : editing)
        if (e.matches(k))
            return true;
    switch (e.key()) {
    case Qt::Key_Backspace: case Qt::Key_Delete: return true;
    case Qt::Key_Insert: return e.modifiers() & Qt::ShiftModifier;   // paste
    case Qt::Key_Return: case Qt::Key_Enter: return multiLine;
    case Qt::Key_Tab: return false;
    default: break;
    }
    if (e.modifiers() & Qt::ControlModifier)
        return false;
    const QString text = e.text();
    return !text.isEmpty() && text[0].isPrint();
}

// Re-routes the text-changing actions of a standard edit menu through the
// edit gate; Copy and Select All stay as they are.
namespace {

// Re-routes the text-changing actions of a standard edit menu through the
// edit gate; Copy and Select All stay as they are. perform gets 0 to 4 for
// Undo, Redo, Cut, Paste and Delete.
void gateMenu(QMenu* menu, QWidget* edit, ControlBase& base, const std::function<void(int)>& perform) {
    // The line edit's actions carry no object names; its texts are its own.
    const QString lineTexts[] = {QLineEdit::tr("&Undo"), QLineEdit::tr("&Redo"),
                                 QLineEdit::tr("Cu&t"), QLineEdit::tr("&Paste"),
                                 QLineEdit::tr("Delete")};
    const char* names[] = {"edit-undo", "edit-redo", "edit-cut", "edit-paste", "edit-delete"};
    for (QAction* a : menu->actions()) {
        const QString text = a->text().section(u'\t', 0, 0);
        int kind = -1;
        for (int k = 0; k < 5; ++k)
            if (a->objectName() == QLatin1String(names[k]) || (a->objectName().isEmpty() && text == lineTexts[k]))
                kind = k;
        if (kind < 0)
            continue;
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        QObject::connect(a, &QAction::triggered, edit, [&base, perform, kind] {
            base.run([&] {
                if (base.mayChange())
                    perform(kind);
            });
        });
    }
}

} // namespace

namespace {

template <class Edit>
QMenu* gatedMenu(Edit* edit, ControlBase& base, void (*removeSelected)(Edit*)) {
    QMenu* menu = edit->createStandardContextMenu();
    gateMenu(menu, edit, base, [edit, removeSelected](int kind) {
        switch (kind) {
        case 0: edit->undo(); break;
        case 1: edit->redo(); break;
        case 2: edit->cut(); break;
        case 3: edit->paste(); break;
        default: removeSelected(edit); break;
        }
    });
    return menu;
}

} // namespace

QMenu* ControlBase::editMenu(QLineEdit* edit) {
    return gatedMenu<QLineEdit>(edit, *this, [](QLineEdit* e) { e->del(); });
}

QMenu* ControlBase::editMenu(QPlainTextEdit* edit) {
    return gatedMenu<QPlainTextEdit>(edit, *this, [](QPlainTextEdit* e) { e->textCursor().removeSelectedText(); });
}

void ControlBase::setUpLabel(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFocusPolicy(Qt::NoFocus);
    setColorRole(QPalette::Window, clBtnFace);
    clicksOnRelease = true;
    label->resize(sizes::label);
}

bool ControlBase::mayChange() { return control_->mayChange(); }

bool ControlBase::gate(QEvent* e) {
    bool ok = false;
    run([&] { ok = control_->mayChange(); });
    if (!ok)
        e->ignore();
    return !ok;
}

QString literalAmpersands(const QString& caption) {
    QString s = caption;
    return s.replace(u'&', QStringLiteral("&&"));
}

bool ControlBase::handleKey(QObject* receiver, QKeyEvent* e) {
    if (resending_)
        return false;
    const int key = e->key();
    // Focus moves are the window's, before any control sees the key.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const Qt::KeyboardModifiers shift = e->modifiers();
    bool swallow = false;
    std::unique_ptr<QKeyEvent> replacement;
    const bool ran = run([&] {
        int k = key;
        if (control_->OnKeyDown)
            control_->OnKeyDown(widget_, k, shift);
        if (k == 0) {
            swallow = true;
            return;
        }
        control_->keyDownRules(k, shift);
        if (k == 0) {
            swallow = true;
            return;
        }
        const QChar original = keyChar(*e);
        QChar ch = original;
        if (!ch.isNull()) {
            control_->charBeforeEvent(ch);
            if (!ch.isNull() && control_->OnKeyPress)
                control_->OnKeyPress(widget_, ch);
            if (!ch.isNull())
                control_->charRules(ch);
            if (ch.isNull()) {
                swallow = true;
                return;
            }
        }
        if (ch != original) {
            int newKey = Qt::Key_unknown;
            if (ch == u'\r')
                newKey = Qt::Key_Return;
            else if (ch.unicode() == 0x1B)
                newKey = Qt::Key_Escape;
            else if (ch.unicode() == 0x08)
                newKey = Qt::Key_Backspace;
            else if (ch.unicode() < 0x80 && ch.isLetterOrNumber())
                newKey = ch.toUpper().unicode();
            replacement = std::make_unique<QKeyEvent>(QEvent::KeyPress, newKey,
                                                      shift & ~Qt::ControlModifier, QString(ch));
        } else if (k != key) {
            replacement = std::make_unique<QKeyEvent>(QEvent::KeyPress, k, shift, e->text());
        }
        const QKeyEvent& effective = replacement ? *replacement : *e;
        if (control_->changesValue(effective) && !control_->mayChange())
            swallow = true;
    });
    if (!ran || swallow) {
        e->accept();
        return true;
    }
    if (replacement) {
        resending_ = true;
        QCoreApplication::sendEvent(receiver, replacement.get());
        resending_ = false;
        e->setAccepted(replacement->isAccepted());
        return true;
    }
    return false;
}

bool ControlBase::handleKeyUp(QKeyEvent* e) {
    if (resending_ || !control_->OnKeyUp)
        return false;
    bool swallow = false;
    const bool ran = run([&] {
        int k = e->key();
        control_->OnKeyUp(widget_, k, e->modifiers());
        swallow = k == 0;
    });
    if (!ran || swallow) {
        e->accept();
        return true;
    }
    return false;
}

void ControlBase::focusIn(Qt::FocusReason reason) {
    QWidget* window = windowOf(widget_);
    if (!window || !window->isVisible())
        return;
    FocusTracker* t = FocusTracker::of(window, true);
    if (t->holding || t->entered == widget_)
        return;
    if (t->entered) {
        ControlBase* previous = of(t->entered);
        if (previous && previous->widget_ == t->entered && !previous->exitNow(t))
            return;
    }
    enterNow(t, reason);
}

void ControlBase::focusOut() {
    QWidget* window = windowOf(widget_);
    if (!window || !window->isVisible())
        return;
    FocusTracker* t = FocusTracker::of(window, false);
    if (!t || t->holding || t->entered != widget_)
        return;
    QWidget* now = QApplication::focusWidget();
    // Another window took the focus: the window keeps its focused control.
    if (!now || windowOf(now) != window || of(now) == this)
        return;
    exitNow(t);
}

void ControlBase::enterNow(FocusTracker* t, Qt::FocusReason reason) {
    t->entered = widget_;
    run([&] {
        control_->enterControl(reason);
        if (control_->OnEnter)
            control_->OnEnter(widget_);
        control_->afterEnter();
    });
}

bool ControlBase::exitNow(FocusTracker* t) {
    t->holding = true;
    bool done = false;
    run([&] { done = control_->exitControl(); });
    if (!done) {
        refocusLater();
        return false;
    }
    t->entered = nullptr;
    run([&] {
        if (control_->OnExit)
            control_->OnExit(widget_);
    });
    t->holding = false;
    return true;
}

void ControlBase::refocusLater() {
    FocusTracker* t = FocusTracker::of(windowOf(widget_), true);
    t->holding = true;
    QPointer<ControlBase> self(this);
    QTimer::singleShot(0, t, [t, self] {
        if (self) {
            self->widget_->setFocus(Qt::OtherFocusReason);
            self->run([&] { self->control_->afterRefocus(); });
        }
        t->holding = false;
    });
}

} // namespace controls
