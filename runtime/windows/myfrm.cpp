#include "runtime/windows/myfrm.h"

#include "calc/mysys.h"
#include "platform/component/component.h"
#include "runtime/document/mywap.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QVBoxLayout>

// ---- measuring and placing --------------------------------------------------------

namespace layout {

namespace {

class WidgetItem : public Item {
public:
    explicit WidgetItem(QWidget* w) : w_(w) {}
    int width() const override { return w_ ? w_->width() : 0; }
    int height() const override { return w_ ? w_->height() : 0; }
    void setWidth(int width) override {
        if (w_)
            w_->resize(width, w_->height());
    }
    void setPos(int left, int top) override {
        if (w_)
            w_->move(left, top);
    }

private:
    QPointer<QWidget> w_;
};

} // namespace

std::unique_ptr<Item> widgetItem(QWidget* widget) { return std::make_unique<WidgetItem>(widget); }

} // namespace layout

namespace {

class ClientAligner : public QObject {
public:
    ClientAligner(QWidget* container, QWidget* child, int margin)
        : QObject(child), container_(container), child_(child), margin_(margin) {
        container->installEventFilter(this);
        align();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == container_ && event->type() == QEvent::Resize)
            align();
        return false;
    }

private:
    void align() {
        if (container_ && child_)
            child_->setGeometry(container_->rect().marginsRemoved(QMargins(margin_, margin_, margin_, margin_)));
    }
    QPointer<QWidget> container_;
    QPointer<QWidget> child_;
    int margin_;
};

QFrame* plainPanel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setLineWidth(0);
    return panel;
}

} // namespace

void AlignClient(QWidget* container, QWidget* child, int margin) { new ClientAligner(container, child, margin); }

// ---- page control ---------------------------------------------------------------------

QSize TPageControl::sheetExtra() const {
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    return size() - contents.size();
}

// ---- card window ------------------------------------------------------------------------

TMyForm::TMyForm(QWidget* parent) : QDialog(parent) {
    // Unique among the windows, as the platform names a second window of
    // one class.
    QString name = QStringLiteral("MyForm");
    for (int i = 1; component::findGlobalComponent(name); ++i)
        name = QStringLiteral("MyForm_%1").arg(i);
    setObjectName(name);
    component::registerGlobal(this);
    // The card window sees Alt+F4 whichever control has the focus.
    auto* altF4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    altF4->setContext(Qt::WindowShortcut);
    connect(altF4, &QShortcut::activated, this, [this] {
        if (Card)
            Card->FormKeyDown(Qt::Key_F4, Qt::AltModifier);
    });
}

TMyForm::~TMyForm() {
    if (Card)
        Card->WindowDestroyed(this);
    component::unregisterGlobal(this);
    // Controls owned by the window go while it is still a window.
    component::destroyComponents(this);
}

void TMyForm::CreatePanels() {
    recordPanel_ = plainPanel(this);
    buttonPanel_ = plainPanel(this);
    buttonsShown_ = true;
    alignPanels();
    if (isVisible()) {
        recordPanel_->show();
        buttonPanel_->show();
    }
}

void TMyForm::SetButtonPanelVisible(bool visible) {
    buttonsShown_ = visible;
    if (buttonPanel_)
        buttonPanel_->setVisible(visible);
    alignPanels();
}

void TMyForm::SetClientSize(int width, int height, bool fixed) {
    const int menu = menu_ ? menu_->sizeHint().height() : 0;
    if (fixed)
        setFixedSize(width, height + menu);
    else
        resize(width, height + menu);
    if (QMdiSubWindow* sub = SubWindow())
        sub->adjustSize();
    alignPanels();
}

void TMyForm::SetMenu(QMenuBar* menu) {
    if (menu_ && menu_ != menu)
        delete menu_.data();  // a window has one menu
    menu_ = menu;
    if (menu) {
        menu->setParent(this);
        menu->show();
    }
    alignPanels();
}

QMdiSubWindow* TMyForm::SubWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

bool TMyForm::CloseWindow() {
    if (QMdiSubWindow* sub = SubWindow())
        return sub->close();
    return close();
}

void TMyForm::alignPanels() {
    int top = 0;
    if (menu_) {
        top = menu_->sizeHint().height();
        menu_->setGeometry(0, 0, width(), top);
    }
    const int strip = buttonsShown_ ? kButtonPanelHeight : 0;
    if (buttonPanel_)
        buttonPanel_->setGeometry(0, height() - kButtonPanelHeight, width(), kButtonPanelHeight);
    if (recordPanel_) {
        const int m = kRecordMargin;
        recordPanel_->setGeometry(m, top + m, std::max(0, width() - 2 * m),
                                  std::max(0, height() - top - strip - 2 * m));
    }
}

void TMyForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    alignPanels();
}

void TMyForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    closedTold_ = false;
    if (Card)
        Card->FormShow(this);
}

void TMyForm::closeEvent(QCloseEvent* event) {
    if (isVisible()) {
        QDialog::closeEvent(event);  // through reject() and done()
        return;
    }
    event->accept();
    closed();
}

void TMyForm::done(int result) {
    if (Card && !Card->FormCloseQuery(this))
        return;
    QDialog::done(result);
    closed();
}

void TMyForm::closed() {
    if (closedTold_)
        return;
    closedTold_ = true;
    QPointer<TMyForm> self(this);
    if (Card)
        Card->FormClose(this);
    if (!self)
        return;
    if (QMdiSubWindow* sub = SubWindow(); sub && sub->isVisible())
        sub->close();
}

void TMyForm::keyPressEvent(QKeyEvent* event) {
    if (Card) {
        QPointer<TMyForm> self(this);
        Card->FormKeyDown(event->key(), event->modifiers());
        if (!self)
            return;
    }
    // The card's windows know no default or cancel button: Enter and Escape
    // are the controls' own keys.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TMyForm::WMMDIActivate(QMdiSubWindow* activated) {
    if (!TabSet || !activated)
        return;
    TMDIFrame* frame = TMDIFrame::ofTabSet(TabSet);
    auto* form = qobject_cast<TMyForm*>(activated->widget());
    if (!frame || !form)
        return;
    const int index = frame->TabIndex(form->TabId);
    if (index < 0)
        return;
    const QSignalBlocker quiet(TabSet.data());
    TabSet->setCurrentIndex(index);
}

// ---- MDI frame -----------------------------------------------------------------------------

TMDIFrame::TMDIFrame(QWidget* parent) : QMainWindow(parent) {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabSet_ = new QTabBar(central);
    tabSet_->setExpanding(false);
    mdiArea_ = new QMdiArea(central);
    column->addWidget(tabSet_);
    column->addWidget(mdiArea_, 1);
    setCentralWidget(central);
    // Menu hints show in the status bar, as the frame's hints did.
    statusBar()->showMessage(QStringLiteral("quindle"));
    setWindowTitle(QStringLiteral("Quindle ") + GetVersionString());
}

TMDIFrame::~TMDIFrame() {
    if (Card)
        Card->WindowDestroyed(this);
    // The children go first, while the frame they tell is still whole.
    delete mdiArea_;
    mdiArea_ = nullptr;
}

TMDIFrame* TMDIFrame::ofTabSet(QTabBar* tabSet) {
    return tabSet ? qobject_cast<TMDIFrame*>(tabSet->window()) : nullptr;
}

quint64 TMDIFrame::AddTab(const QString& text, QMdiSubWindow* child) {
    const quint64 id = nextTab_++;
    tabs_.insert(id, child);
    const QSignalBlocker quiet(tabSet_);
    const int index = tabSet_->addTab(text);
    tabSet_->setTabData(index, QVariant::fromValue(id));
    return id;
}

int TMDIFrame::TabIndex(quint64 id) const {
    for (int i = 0; i < tabSet_->count(); ++i)
        if (tabSet_->tabData(i).value<quint64>() == id)
            return i;
    return -1;
}

QMdiSubWindow* TMDIFrame::TabWindow(int index) const {
    if (index < 0 || index >= tabSet_->count())
        return nullptr;
    return tabs_.value(tabSet_->tabData(index).value<quint64>());
}

void TMDIFrame::RemoveTab(quint64 id) {
    tabs_.remove(id);
    const int index = TabIndex(id);
    if (index >= 0) {
        const QSignalBlocker quiet(tabSet_);
        tabSet_->removeTab(index);
    }
}

void TMDIFrame::closeEvent(QCloseEvent* event) {
    if (Card && !Card->FormCloseQuery(this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && Card)
        Card->FormClose(this);
}
