// Card menus: mainmenu, menuitem, and what a click on an item opens.
#include "runtime/windows/menus.h"

#include "calc/mysys.h"
#include "platform/component/component.h"
#include "platform/net/http.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "runtime/document/DataMod.h"
#include "runtime/document/mywap.h"
#include "runtime/document/runhost.h"
#include "runtime/document/scopeguard.h"
#include "runtime/windows/myfrm.h"
#include "runtime/windows/weblinks.h"

#include <QBuffer>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QUrl>
#include <QWidget>

// ---- TMenuItem -------------------------------------------------------------------------

TMenuItem::TMenuItem(QObject* parent) : QAction(parent) {}

TMenuItem::~TMenuItem() { delete menu_.data(); }

void TMenuItem::SetCaption(const QString& Caption) {
    setText(Caption);
    setSeparator(Caption == u"-");
}

void TMenuItem::SetHint(const QString& Hint) {
    hint_ = Hint;
    // The frame's status bar shows it while the item is highlighted.
    setStatusTip(Hint);
}

void TMenuItem::Add(QAction* Child) {
    if (!menu_) {
        // The popup lives beside the bar or menu that shows this item; the
        // item deletes it when it goes first.
        QWidget* beside = nullptr;
        for (QObject* o : associatedObjects())
            if ((beside = qobject_cast<QWidget*>(o)))
                break;
        menu_ = new QMenu(text(), beside);
        setMenu(menu_);
    }
    menu_->addAction(Child);
}

// ---- the tags ----------------------------------------------------------------------------

namespace {

// The fixed Help menu: caption and target.
struct HelpItem {
    const char* caption;
    const char* target;
};
constexpr HelpItem kHelpItems[] = {
    {"Quindle Help", "Help"},
    {"Quindle Home Page", "Quindle"},
    {"Check for updates", "Updates"},
    {"About", "About"},
};

} // namespace

void TCard::MenuLog(xml::Node Node, const QString& Text) {
    // Neither menu tag takes its line otherwise: the current line stays.
    const int line = FWap->CurrentLine();
    TakeLine(Node);
    FWap->msg(Text);
    FWap->SetCurrentLine(line);
}

TMenuItem* TCard::NewMenuItem(const QString& Name, const QString& Caption, int ImageIndex, QObject* Holder) {
    TMenuItem* item = nullptr;
    if (NEO) {
        item = new TMenuItem();
        if (!Name.isEmpty())
            item->setObjectName(Name);
        // A name the window has already raises, and the item goes.
        component::adopt(NEO, item);
    } else {
        // No window to hold it: it goes with the menu that shows it.
        item = new TMenuItem(Holder);
        item->setObjectName(Name);
    }
    item->SetCaption(Caption);
    item->SetImageIndex(ImageIndex);
    return item;
}

void TCard::_mainmenu(xml::Node Node) {
    // The menu is the window's: a card without one (HTML, print,
    // spreadsheet, text file) has nothing to put it on.
    if (!NEO) {
        MenuLog(Node, QStringLiteral("mainmenu ignored: the card has no window"));
        return;
    }
    auto* bar = new QMenuBar();
    if (auto* frame = qobject_cast<TMDIFrame*>(NEO))
        frame->setMenuBar(bar);
    else if (auto* form = qobject_cast<TMyForm*>(NEO))
        form->SetMenu(bar);
    else
        bar->setParent(NEO);
    FWap->MainMenu = bar;

    ParseBlock(Node);

    TMenuItem* help = NewMenuItem(QString(), QStringLiteral("Help"), 1, bar);
    connect(help, &QAction::triggered, this, [this, help] { FWap->RunEvent([&] { DoMenuClick(help); }); });
    Menu = help;
    bar->addAction(help);
    for (const HelpItem& h : kHelpItems) {
        TMenuItem* item = NewMenuItem(QString(), QLatin1String(h.caption), 1, help);
        item->SetHint(QLatin1String(h.target));
        connect(item, &QAction::triggered, this, [this, item] { FWap->RunEvent([&] { DoMenuClick(item); }); });
        help->Add(item);
    }
}

void TCard::_menuitem(xml::Node Node) {
    QString name, caption, target;
    int index = 0;
    ReadAttributes(Node, NoLine, [&](std::string_view a, const QString& v) {
        if (a == "name")
            name = v;
        else if (a == "caption")
            caption = v;
        else if (a == "imageindex" || a == "level")
            index = rtl::StrToInt(v);
        else if (a == "onclick")
            target = v;
        // hint, href and shortcut are read and have no effect.
    });

    const int layer = MenuItemLayer + 1;
    // Each level keeps its open item in MenuItemArray.
    if (layer >= int(MenuItemArray.size())) {
        MenuLog(Node, QStringLiteral("menuitem nested too deep"));
        return;
    }
    QMenuBar* bar = FWap->MainMenu;
    auto* parent = layer > 1 ? qobject_cast<TMenuItem*>(MenuItemArray[size_t(layer - 1)]) : nullptr;
    if (layer == 1 ? !bar : !parent) {
        MenuLog(Node, QStringLiteral("menuitem ignored: no mainmenu"));
        return;
    }

    TMenuItem* item = NewMenuItem(name, caption, index, layer == 1 ? static_cast<QObject*>(bar) : parent);
    Item = item;
    MenuItemArray[size_t(layer)] = item;
    MenuItemLayer = layer;
    Finally up([this, layer] { MenuItemLayer = layer - 1; });
    if (layer == 1) {
        // Top-level items open nothing; the bar shows their submenus.
        bar->addAction(item);
    } else {
        if (!target.isEmpty()) {
            item->SetHint(target);
            connect(item, &QAction::triggered, this, [this, item] { FWap->RunEvent([&] { DoMenuClick(item); }); });
        }
        Menu = parent;
        parent->Add(item);
    }
    ParseBlock(Node);
}

// ---- the click ------------------------------------------------------------------------------

namespace {

// Selects the tab whose text is `caption` ignoring case, as the tab list
// compares; false when there is none.
bool selectTab(QTabBar* tabs, const QString& caption) {
    if (!tabs)
        return false;
    for (int i = 0; i < tabs->count(); ++i)
        if (rtl::AnsiCompareText(tabs->tabText(i), caption) == 0) {
            tabs->setCurrentIndex(i);  // shows its child
            return true;
        }
    return false;
}

bool hasWindow(const TWap* doc) {
    for (int i = 0; i < doc->FDeck->Count(); ++i)
        if (doc->FDeck->GetCard(i)->NEO)
            return true;
    return false;
}

// A document whose run raised goes once no window of it is open: at once
// when it showed none, else when the last of them is gone (an NDI window's
// close frees it already; a second deferred delete is harmless).
void freeWhenWindowless(TWap* doc) {
    if (!hasWindow(doc)) {
        delete doc;
        return;
    }
    const QPointer<TWap> alive(doc);
    for (int i = 0; i < doc->FDeck->Count(); ++i)
        if (QWidget* window = doc->FDeck->GetCard(i)->NEO)
            QObject::connect(window, &QObject::destroyed, doc, [alive] {
                if (alive && !hasWindow(alive))
                    alive->deleteLater();
            });
}

} // namespace

void TCard::DoMenuClick(QObject* Sender) {
    auto* item = qobject_cast<TMenuItem*>(Sender);
    if (!item || item->ImageIndex() == -1)
        return;
    const QString caption = item->Caption();
    const QString target = item->Hint();
    const int level = item->ImageIndex();
    // The Help submenu's own item has no target.
    if (target.isEmpty())
        return;
    dialogs::Service& dialogs = FWap->Dialogs ? *FWap->Dialogs : dialogs::qtService();
    if (target == u"Help") {
        weblinks::openHelp(dialogs, FWap->Web);
        return;
    }
    if (target == u"Quindle") {
        weblinks::openHomePage(dialogs, FWap->Web);
        return;
    }
    if (target == u"Updates") {
        weblinks::checkForUpdates(dialogs, FWap->Web);
        return;
    }
    // A deck already open in a tab comes back instead of a second copy; no
    // transfer for it.
    if (selectTab(FWap->TabSet, caption))
        return;
    OpenMenuDeck(caption, target, level);
}

void TCard::OpenMenuDeck(const QString& Caption, const QString& Target, int Level) {
    const strings::StringList& session = SessionList();
    // Raises the conversion error before anything is fetched or made.
    const int fontSize = rtl::StrToInt(session.value(u"FONTSIZE"));
    dialogs::Service& dialogs = FWap->Dialogs ? *FWap->Dialogs : dialogs::qtService();

    QByteArray fetched;
    const bool about = Target == u"About";
    if (!about) {
        // A deck is code: it runs only when it came over a checked connection.
        const QString address = session.value(u"ip") + Target;
        const QUrl url(address, QUrl::StrictMode);
        if (url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || url.host().isEmpty()) {
            dialogs.error(QStringLiteral("Decks are loaded over https only: %1 (set ip in quindle.ini to an https address)")
                              .arg(net::displayUrl(address)));
            return;
        }
        const weblinks::FetchResult got =
            FWap->Web.fetch ? FWap->Web.fetch(address) : weblinks::FetchResult{false, {}, QStringLiteral("no fetch")};
        if (!got.ok) {
            dialogs.error(QStringLiteral("Cannot load the deck %1").arg(net::displayUrl(address)), got.error);
            return;
        }
        fetched = got.body;
    }

    auto doc = std::make_unique<TWap>();
    doc->FCaption = Caption;
    doc->FFormStyle = QStringLiteral("NDI");
    doc->FStyle = FWap->FStyle;
    doc->MainMenu = FWap->MainMenu;
    doc->TabSet = FWap->TabSet;
    doc->FState = Level;
    doc->FDriver = session.value(u"DRIVER");
    doc->FontName = session.value(u"FONTNAME");
    doc->FontSize = fontSize;
    doc->Connection = FWap->Connection;
    doc->FSessionName = QStringLiteral("MySession");
    FWap->ShareServices(*doc);
    // A text that is not a well-formed deck raises here: nothing is opened.
    if (about) {
        doc->LoadFromString(TDM::AboutDeck());
    } else {
        // Fetched bytes are decoded as a deck file is (its declaration, a
        // byte-order mark).
        QBuffer bytes(&fetched);
        bytes.open(QIODevice::ReadOnly);
        doc->LoadFromStream(bytes);
    }

    // Owned from here on by its windows and, for what they leave, by the
    // run's owner; listed before it runs, so that what it shows before an
    // error is accounted for.
    TWap* wap = doc.release();
    if (FWap->Host)
        FWap->Host->documentOpened(wap);
    FWap->FWapes.addObject(Target, wap);
    try {
        wap->Run();
    } catch (...) {
        freeWhenWindowless(wap);
        throw;
    }
}
