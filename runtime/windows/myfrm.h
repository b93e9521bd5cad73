#pragma once
// The windows of running cards: the card window (TMyForm) with its record
// panel and button strip, the MDI frame with its tab set and status bar,
// page controls, and what the layout engine measures and places them with.
//
// Controls sit at absolute positions inside panels that have no Qt layout:
// the layout rules of card windows (lines centred on their tallest control,
// label columns, widened table columns) are not what Qt layouts do. Only the
// panels that follow their container (record panel, button strip, a page
// control in its panel, a tab sheet's panel) are aligned, by hand, on resize.
#include "runtime/windows/layout.h"

#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTabWidget>

class QFrame;
class QMdiArea;
class QMdiSubWindow;
class QMenuBar;
class QStatusBar;
class QTabBar;
class TCard;

namespace layout {

// A widget as the layout places it. The widget may go first (the item then
// reads as 0 by 0 and places nothing).
std::unique_ptr<Item> widgetItem(QWidget* widget);

} // namespace layout

// Keeps `child` filling `container` less `margin` on each side whenever the
// container is resized (a client-aligned panel).
void AlignClient(QWidget* container, QWidget* child, int margin);

// A page control. Its sheets' extra size (the control's size minus a
// sheet's) is answered by the style before the control is ever shown, when
// the sheets are not laid out yet.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    // Opaque in its parent's colour, as the platform's page control: what
    // lies below it (labels placed before it) does not show through the
    // tab row beside the tabs.
    explicit TPageControl(QWidget* parent = nullptr) : QTabWidget(parent) { setAutoFillBackground(true); }
    QSize sheetExtra() const;
};

// The window of an SDI, NDI or non-modal card.
class TMyForm : public QDialog {
    Q_OBJECT
public:
    // The strip at the bottom that holds the buttons.
    static constexpr int kButtonPanelHeight = 41;
    // The record panel's margin on each side.
    static constexpr int kRecordMargin = 5;

    explicit TMyForm(QWidget* parent = nullptr);
    ~TMyForm() override;

    // The card whose handlers this window calls; it goes when the card goes.
    QPointer<TCard> Card;
    // The frame's tab set for an NDI window.
    QPointer<QTabBar> TabSet;

    // The panels of one window build; a new build replaces them.
    QFrame* RecordPanel() const { return recordPanel_; }
    QFrame* ButtonPanel() const { return buttonPanel_; }
    void CreatePanels();
    // The strip takes its height at the bottom whether it is shown or not,
    // as it counted when the window was sized; hidden, the record panel
    // reaches the bottom.
    void SetButtonPanelVisible(bool visible);

    // Client size: the window without its frame (and without a menu bar).
    void SetClientSize(int width, int height, bool fixed);
    // The window's menu, above the client area.
    void SetMenu(QMenuBar* menu);

    // The MDI child that holds an NDI window; null for other windows.
    QMdiSubWindow* SubWindow() const;
    // Closes the window, or the MDI child that holds it.
    bool CloseWindow();
    // The tab of the frame's tab set that stands for this window.
    quint64 TabId = 0;

    QSize sizeHint() const override { return size(); }

public slots:
    // Closing with a result asks the card first, then tells it the window
    // closed; a closed NDI window takes its MDI child with it.
    void done(int result) override;
    // An MDI child was activated: its tab is selected, without the tab set
    // acting on the change.
    void WMMDIActivate(QMdiSubWindow* activated);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void alignPanels();
    void closed();
    bool closedTold_ = false;
    QFrame* recordPanel_ = nullptr;
    QFrame* buttonPanel_ = nullptr;
    QPointer<QMenuBar> menu_;
    bool buttonsShown_ = true;
};

// The MDI frame of an "MDI" card: its menu, a tab set over the children, the
// MDI area, and a status bar.
class TMDIFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit TMDIFrame(QWidget* parent = nullptr);
    ~TMDIFrame() override;

    QPointer<TCard> Card;
    QTabBar* TabSet() const { return tabSet_; }
    QMdiArea* MdiArea() const { return mdiArea_; }

    // The frame that shows `tabSet`, if any.
    static TMDIFrame* ofTabSet(QTabBar* tabSet);

    // Tabs stand for MDI children by an id of their own.
    quint64 AddTab(const QString& text, QMdiSubWindow* child);
    int TabIndex(quint64 id) const;  // -1 when the tab is gone
    QMdiSubWindow* TabWindow(int index) const;
    void RemoveTab(quint64 id);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTabBar* tabSet_;
    QMdiArea* mdiArea_;
    QHash<quint64, QPointer<QMdiSubWindow>> tabs_;
    quint64 nextTab_ = 1;
};
