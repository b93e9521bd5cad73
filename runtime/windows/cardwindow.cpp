// The native card window: building it in its style, the two layout passes,
// sizing, the button strip, showing it, and its handlers.
#include "runtime/document/mywap.h"

#include "platform/forms/framegeometry.h"
#include "runtime/windows/myfrm.h"
#include "runtime/document/runhost.h"
#include "runtime/document/scopeguard.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

namespace {

// The modal result of an OK button, and of Cancel.
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

} // namespace

// The card lets go of its window: panels, pen and buttons go with it.
void TCard::ForgetWindow() {
    NEO = nullptr;
    RecordPanel = nullptr;
    ButtonPanel = nullptr;
    PageControl = nullptr;
    TabSheet = nullptr;
    Pen.reset();
    FBtnList.clear();
}

void TCard::FreeWindow() {
    QWidget* window = NEO;
    ForgetWindow();
    if (auto* form = qobject_cast<TMyForm*>(window); form && form->Card == this) {
        form->Card = nullptr;
        if (TMDIFrame* frame = TMDIFrame::ofTabSet(form->TabSet))
            frame->RemoveTab(form->TabId);
        if (QMdiSubWindow* sub = form->SubWindow())
            delete sub;  // with the form inside it
        else
            delete form;
    } else if (auto* frame = qobject_cast<TMDIFrame*>(window); frame && frame->Card == this) {
        frame->Card = nullptr;
        if (FWap && FWap->TabSet == frame->TabSet()) {
            FWap->TabSet = nullptr;
            FWap->StatusBar = nullptr;
        }
        delete frame;
    }
}

void TCard::WindowDestroyed(QWidget* Window) {
    if (NEO != Window)
        return;
    ForgetWindow();
    if (qobject_cast<TMDIFrame*>(Window)) {
        if (FWap) {
            FWap->TabSet = nullptr;
            FWap->StatusBar = nullptr;
        }
    } else if (FMyStyle == u"NDI" && FWap) {
        FWap->deleteLater();
    }
}

void TCard::ParseBR() {
    if (!WindowTag("br"))
        return;
    Pen.ParseBR(*Measurer, FLabelFont);
}

bool TCard::WindowTag(const char* tag) {
    if (RecordPanel && NEO)
        return true;
    // An MDI frame holds its menu and statements only; a card whose window
    // is gone has nothing to place controls on.
    if (FWap)
        FWap->msg(QStringLiteral("%1 ignored: the card has no window for controls").arg(QLatin1String(tag)));
    return false;
}

bool TCard::ParseForm(xml::Node Node) {
    if (FMyStyle == u"MDI")
        return ParseFrame(Node);

    Pen.reset();
    FBtnList.clear();
    const bool ndi = FMyStyle == u"NDI";
    auto* form = qobject_cast<TMyForm*>(NEO);
    TMDIFrame* frame = nullptr;
    // Whatever fails from here on frees the half-built window.
    try {
        FBuilding = true;
        const Finally built([this] { FBuilding = false; });
        if (!form) {
            form = new TMyForm();
            NEO = form;
            form->Card = this;
            if (ndi && (frame = TMDIFrame::ofTabSet(FWap->TabSet))) {
                QMdiSubWindow* sub = frame->MdiArea()->addSubWindow(form);
                sub->setAttribute(Qt::WA_DeleteOnClose);
                form->TabSet = FWap->TabSet;
                QObject::connect(frame->MdiArea(), &QMdiArea::subWindowActivated, form, &TMyForm::WMMDIActivate);
            }
            form->setWindowTitle(FCaption);
            form->setFont(CardFont(FWap->FontName, FWap->FontSize));
        }
        form->Card = this;
        if (frame) {
            form->TabId = frame->AddTab(FWap->FCaption, form->SubWindow());
            const QSignalBlocker quiet(frame->TabSet());
            frame->TabSet()->setCurrentIndex(frame->TabSet()->count() - 1);
        }
        form->CreatePanels();
        RecordPanel = form->RecordPanel();
        ButtonPanel = form->ButtonPanel();
        PW = 2 * TMyForm::kRecordMargin;
        PH = 2 * TMyForm::kRecordMargin + TMyForm::kButtonPanelHeight;

        // Tag pass.
        ParseBlock(Node);
        Pen.finish();
        const int maxWidth = std::max(Pen.maxWidth, Pen.DX);
        const int maxHeight = std::max(Pen.maxHeight, Pen.DY);
        if (IsExit) {
            delete FTimer;
            FTimer = nullptr;
            FreeWindow();
            return false;
        }

        std::vector<int> widths;
        for (QWidget* b : FBtnList)
            widths.push_back(b ? b->width() : 0);
        if (widths.empty())
            form->SetButtonPanelVisible(false);
        const layout::WindowSizing size =
            layout::sizeWindow(maxWidth, maxHeight, widths, frmWidth, PW, PH, Pen.FW, Pen.FH);
        // An MDI child can be resized; the other windows have a dialog border.
        form->SetClientSize(size.clientWidth, frmHeight > 0 ? frmHeight : size.clientHeight, !ndi);
        const std::vector<int> lefts = layout::buttonLefts(widths, size.clientWidth);
        for (int i = 0; i < FBtnList.count(); ++i)
            if (QWidget* b = FBtnList[i])
                b->move(lefts[size_t(i)], b->y());

        // Layout pass.
        layout::LayoutPass(*Measurer, FLabelFont).run(Pen.markers, size.maxWidth);
        AlignLoneCharts();

        DoEvent(FName + QStringLiteral("onenterforward"));
    } catch (...) {
        FreeWindow();
        throw;
    }

    RunHost* host = FWap->Host;
    const QString caption = form->windowTitle();
    if (FMyStyle == u"SDI") {
        QPointer<TMyForm> modal(form);
        if (host)
            QTimer::singleShot(0, form, [modal, host, caption] {
                if (!modal)
                    return;
                switch (host->windowShown(modal, caption, true)) {
                case RunHost::Close::Ok: modal->done(mrOk); break;
                case RunHost::Close::Cancel: modal->done(mrCancel); break;
                case RunHost::Close::LeaveOpen: break;
                }
            });
        const int result = form->exec();
        delete FTimer;
        FTimer = nullptr;
        // The modal window is freed here; its close handler only let go of it.
        if (modal)
            NEO = modal;
        FreeWindow();
        return result == mrOk;
    }
    if (QMdiSubWindow* sub = form->SubWindow())
        sub->show();
    else
        form->show();
    if (host)
        host->windowShown(form, caption, false);
    return true;
}

bool TCard::ParseFrame(xml::Node Node) {
    auto* frame = new TMDIFrame();
    NEO = frame;
    frame->Card = this;
    try {
        FBuilding = true;
        const Finally built([this] { FBuilding = false; });
        // The menu comes from the card's mainmenu, during the statements.
        FWap->TabSet = frame->TabSet();
        QObject::connect(frame->TabSet(), &QTabBar::currentChanged, this, &TCard::TabSetChange);
        FWap->StatusBar = frame->statusBar();
        ParseBlock(Node);
        // The screen's size for the whole frame, title bar included.
        forms::fitFrameToScreen(frame);
    } catch (...) {
        FreeWindow();
        throw;
    }
    frame->show();
    if (FWap->Host)
        FWap->Host->windowShown(frame, frame->windowTitle(), false);
    return false;
}

// ---- handlers ------------------------------------------------------------------------------

void TCard::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
    if (Key != Qt::Key_F4 || !(Shift & Qt::AltModifier) || !NEO)
        return;
    if (auto* form = qobject_cast<TMyForm*>(NEO))
        form->CloseWindow();
    else
        NEO->close();
}

void TCard::FormShow(QWidget*) {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool TCard::FormCloseQuery(QWidget* Sender) {
    // A loop that pumps events works on the document: its windows stay. A
    // frame holds the windows of the documents its menus opened, and its
    // close would take them along.
    bool busy = FWap && FWap->BusyCount > 0;
    if (auto* frame = qobject_cast<TMDIFrame*>(Sender); frame && !busy)
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
            if (auto* form = qobject_cast<TMyForm*>(sub->widget()); form && form->Card && form->Card->FWap)
                busy = busy || form->Card->FWap->BusyCount > 0;
    if (!busy)
        return true;
    if (FWap)
        FWap->msg(FName + QStringLiteral(" stays open while its card is busy"));
    return false;
}

void TCard::FormClose(QWidget* Sender) {
    if (auto* frame = qobject_cast<TMDIFrame*>(Sender)) {
        const QList<QMdiSubWindow*> children = frame->MdiArea()->subWindowList();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            children[i]->close();
        if (NEO == frame) {
            frame->Card = nullptr;
            NEO = nullptr;
            if (FWap->TabSet == frame->TabSet()) {
                FWap->TabSet = nullptr;
                FWap->StatusBar = nullptr;
            }
            frame->deleteLater();
        }
        return;
    }
    auto* form = qobject_cast<TMyForm*>(Sender);
    if (!form || NEO != form)
        return;
    if (FMyStyle == u"SDI") {
        NEO = nullptr;  // the modal loop frees the window
        return;
    }
    const bool ndi = FMyStyle == u"NDI";
    if (ndi)
        FWap->RunEvent([this] { CloseTables(); });
    // The window goes after its close; its controls and this build's lists
    // with it.
    form->Card = nullptr;
    if (TMDIFrame* frame = TMDIFrame::ofTabSet(form->TabSet))
        frame->RemoveTab(form->TabId);
    // Before the document below: the controls go before the data they show.
    if (QMdiSubWindow* sub = form->SubWindow())
        sub->deleteLater();
    else
        form->deleteLater();
    Pen.reset();
    FBtnList.clear();
    NEO = nullptr;
    RecordPanel = nullptr;
    ButtonPanel = nullptr;
    PageControl = nullptr;
    TabSheet = nullptr;
    if (ndi)
        FWap->deleteLater();  // frees the deck and this card: nothing here touches them after
}

void TCard::TabSetChange(int NewTab) {
    auto* frame = qobject_cast<TMDIFrame*>(NEO);
    if (!frame)
        return;
    if (QMdiSubWindow* child = frame->TabWindow(NewTab))
        frame->MdiArea()->setActiveSubWindow(child);
}
