#pragma once
// What every control of this layer shares.
//
// Services: the outside world a control calls (dialogs, the runner of event
// work, beep, today's date, one-line log), with real defaults.
//
// Events: the platform's event properties as std::function members, each
// called with the sender. One key press runs OnKeyDown, the control's
// key-down rules, then (when the key gives a character) OnKeyPress and the
// control's character rules; a key or character set to 0 is swallowed.
//
// Enter and exit follow the window's focused control, as the platform's
// active control does:
// - a control's window is its nearest ancestor that is a window or the widget
//   of a QMdiSubWindow; the control of a focus widget is its nearest
//   ancestor-or-self that is a control of this layer;
// - OnEnter fires when the focus reaches a control from anything else (also
//   from nothing: the first control a window focuses when it is shown);
// - OnExit fires when the focus leaves the control for another widget of the
//   same window, before that control's OnEnter; when the focus went to
//   another window and comes back to another control, the exit runs on its
//   return;
// - a change of active window (a message box, another card window or MDI
//   sheet, the control's own pop-up) raises neither; nor does a hidden or
//   destroyed window.
// Each window has one tracker remembering the control that last entered. A
// control's own exit work (the write of its value) may refuse: the focus goes
// back to it and OnExit does not run, and until then the window's tracker
// holds, so that the control the focus was moving to neither enters nor exits.
//
// Every key, mouse and focus handler runs its work through Services::run: no
// exception leaves a Qt handler. The edit gate (Control::mayChange) also
// holds drops and input-method text back. Texts read for painting go through
// readQuietly: a failure shows an empty text and is logged once.
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/color.h"
#include "platform/rtl/sysutils.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QWidget;

namespace controls {

class FontObject;

// The platform's picture errors ("Bitmap image is not valid", ...).
class EInvalidGraphic : public rtl::Exception {
public:
    using Exception::Exception;
};

struct Services {
    dialogs::Service* dialogs = nullptr;                        // none: dialogs::qtService()
    std::function<bool(const std::function<void()>&)> run;      // answers true when the work ran to its end
    std::function<void()> beep;
    std::function<QDate()> today;
    std::function<void(const QString&)> log;                    // one line

    // Empty members take the real defaults: run is db::guarded reporting
    // through the dialog service's error box, beep the application's, today
    // the system date, log qWarning.
    Services withDefaults() const;
};

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;

// Sizes controls are made at; the tags and the grid use them too.
namespace sizes {
inline constexpr int editWidth = 121;           // edits, the date edit, mask edits
inline constexpr int checkBoxWidth = 97;
inline constexpr QSize memo{185, 89};
inline constexpr QSize radioGroup{185, 105};
inline constexpr QSize label{65, 17};           // the data label, the hyperlink label
inline constexpr QSize lookupCombo{121, 25};
inline constexpr int lookupButton = 17;         // the combo's button holder, square
inline constexpr QSize lookupList{121, 97};
inline constexpr QSize button{75, 25};
inline constexpr QSize speedButton{23, 22};
inline constexpr QSize navigator{241, 25};
inline constexpr QSize dbImage{105, 105};
inline constexpr QSize webImage{100, 100};
} // namespace sizes

class ControlBase;

// The events and the hooks the shared rules call. Every control class of
// the layer derives from it beside its Qt widget class.
class Control {
public:
    virtual ~Control();

    TNotifyEvent OnEnter, OnExit, OnClick, OnDblClick;
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    friend class ControlBase;
    // The control's own work on entering, before OnEnter, and after it.
    virtual void enterControl(Qt::FocusReason reason) {}
    virtual void afterEnter() {}
    // The control's own work on leaving, before OnExit (the write of its
    // value). False or a raise keeps the focus in the control.
    virtual bool exitControl() { return true; }
    // After a refused exit has put the focus back.
    virtual void afterRefocus() {}
    virtual void keyDownRules(int& key, Qt::KeyboardModifiers shift) {}
    // Runs before OnKeyPress; charRules after it.
    virtual void charBeforeEvent(QChar& key) {}
    virtual void charRules(QChar& key) {}
    // The edit gate: whether this key would change the control's value, and
    // whether a change may go in now (a data control asks its link to edit).
    virtual bool changesValue(const QKeyEvent& e) const { return false; }
    virtual bool mayChange() { return true; }
    virtual void fontChanged() {}
    // After Left, Top, Width or Height was set (also on a hidden window,
    // where Qt delivers no resize event until it is shown).
    virtual void resized() {}
    virtual void click();
    virtual void dblClick();
    // TabStop true: Qt::StrongFocus, false: Qt::ClickFocus.
    virtual void applyTabStop(bool on);

    virtual ControlBase& controlBase() = 0;
};

class ControlBase : public QObject {
    Q_OBJECT
public:
    ControlBase(QWidget* widget, Control* control);
    ~ControlBase() override;

    QWidget* widget() const { return widget_; }
    Control* control() const { return control_; }
    // The control of a widget: its nearest ancestor-or-self that is a control
    // of this layer; null for none.
    static ControlBase* of(const QWidget* w);
    // A control's window: its nearest ancestor-or-self that is a window or
    // the widget of a QMdiSubWindow.
    static QWidget* windowOf(QWidget* w);

    const Services& services() const { return services_; }
    void setServices(const Services& s);
    // A part that is a control of its own (the combo's drop-down) takes the
    // same services.
    void addFollower(ControlBase* part);
    // Runs event work through the services; false when it did not finish.
    bool run(const std::function<void()>& work) const;
    void beep() const;
    void log(const QString& line) const;

    // A text read for painting or a model: a failure gives the empty text;
    // the first failure is logged, later ones stay silent until a read of the
    // same source succeeds again. No dialog opens. source tells apart what
    // one control reads (a list's columns): a failing calculated column is
    // logged once however many good columns are read between.
    QString readQuietly(const std::function<QString()>& read, const void* source = nullptr);

    // Routes the focus and key events of a child widget through this control
    // (the radio group's buttons).
    void watch(QWidget* child);
    // Left release inside the widget fires OnClick (edits, labels).
    bool clicksOnRelease = false;

    // Published properties shared by every control.
    QString hint() const { return hint_; }
    void setHint(const QString& text);
    bool showHint() const { return showHint_; }
    void setShowHint(bool on);
    bool tabStop() const { return tabStop_; }
    void setTabStop(bool on);
    TColor color() const { return color_; }
    void setColor(TColor c);
    // The palette role Color paints (Base for edits, Window for the others).
    void setColorRole(QPalette::ColorRole role, TColor initial);
    FontObject* font() const { return font_; }
    void setLeft(int x);
    void setTop(int y);
    void setWidth(int w);
    void setHeight(int h);

    // Puts the focus back into the control after the current event, then
    // lets the window's tracker go.
    void refocusLater();

    // The standard menu of an edit with its text-changing actions (Undo,
    // Redo, Cut, Paste, Delete) behind the edit gate; the caller owns it.
    QMenu* editMenu(QLineEdit* edit);
    QMenu* editMenu(QPlainTextEdit* edit);
    // A label of the layer: plain text at the top left, no focus, the
    // button face, clicked on release, 65 x 17.
    void setUpLabel(QLabel* label);
    // The control's edit gate, for the layer's own helpers.
    bool mayChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A drop or input-method text the gate refuses is ignored (true).
    bool gate(QEvent* e);
    bool handleKey(QObject* receiver, QKeyEvent* e);
    bool handleKeyUp(QKeyEvent* e);
    void focusIn(Qt::FocusReason reason);
    void focusOut();
    void enterNow(class FocusTracker* t, Qt::FocusReason reason);
    bool exitNow(class FocusTracker* t);

    QWidget* widget_;
    Control* control_;
    Services services_;
    FontObject* font_ = nullptr;
    QString hint_;
    bool showHint_ = false;
    bool tabStop_ = true;
    TColor color_ = clWindow;
    QPalette::ColorRole colorRole_ = QPalette::Base;
    QList<const void*> quietFailing_;
    bool resending_ = false;
    QList<QPointer<ControlBase>> followers_;
};

// The window-wide record of the control that last entered; one per window,
// made on first use as a child of the window.
class FocusTracker : public QObject {
    Q_OBJECT
public:
    explicit FocusTracker(QWidget* window);
    static FocusTracker* of(QWidget* window, bool make);
    QPointer<QWidget> entered;
    bool holding = false;
};

// The character of a key press as the platform gives it: "\r" for Return and
// Enter, 0x1B for Escape, 0x08 for Backspace, Ctrl+letter the control
// character, else the first printable character of the text; 0 for none.
QChar keyChar(const QKeyEvent& e);
// Whether a key press would change the text of a line edit (multiLine: of a
// plain-text edit, where Return and Enter break the line).
bool changesText(const QKeyEvent& e, bool multiLine);
// "&" shows as itself in captions of buttons and group titles.
QString literalAmpersands(const QString& caption);

} // namespace controls

// The accessors behind the properties every control publishes. Each class
// that holds a ControlBase base_ puts this in its body and declares the
// Q_PROPERTY lines itself (moc expands no macros):
//   Q_PROPERTY(int Left READ x WRITE setLeft)
//   Q_PROPERTY(int Top READ y WRITE setTop)
//   Q_PROPERTY(int Width READ width WRITE setWidth)
//   Q_PROPERTY(int Height READ height WRITE setHeight)
//   Q_PROPERTY(QString Hint READ hint WRITE setHint)
//   Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
//   Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
//   Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
//   Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
//   Q_PROPERTY(TColor Color READ color WRITE setColor)
//   Q_PROPERTY(controls::FontObject* Font READ fontObject CONSTANT)
#define QK_CONTROL_PROPERTIES                                                        \
public:                                                                              \
    void setLeft(int v) { base_.setLeft(v); }                                        \
    void setTop(int v) { base_.setTop(v); }                                          \
    void setWidth(int v) { base_.setWidth(v); }                                      \
    void setHeight(int v) { base_.setHeight(v); }                                    \
    bool visibleFlag() const { return !isHidden(); }                                 \
    QString hint() const { return base_.hint(); }                                    \
    void setHint(const QString& t) { base_.setHint(t); }                             \
    bool showHint() const { return base_.showHint(); }                               \
    void setShowHint(bool on) { base_.setShowHint(on); }                             \
    bool tabStop() const { return base_.tabStop(); }                                 \
    void setTabStop(bool on) { base_.setTabStop(on); }                               \
    TColor color() const { return base_.color(); }                                   \
    void setColor(TColor c) { base_.setColor(c); }                                   \
    controls::FontObject* fontObject() const { return base_.font(); }               \
    const controls::Services& services() const { return base_.services(); }         \
    void setServices(const controls::Services& s) { base_.setServices(s); }          \
    controls::ControlBase& controlBase() override { return base_; }                  \
                                                                                     \
private:
