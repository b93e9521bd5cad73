// Card menus built offscreen: the main menu's structure, items from other
// cards, what a click opens (decks served from a table, the browser
// recorded), the limits, and what the menus' documents leave behind.
#include "calc/mysys.h"
#include "common/loopback_http_server.h"
#include "common/tls_loopback_server.h"
#include "common/webconfig.h"
#include "platform/db/connection.h"
#include "runtime/cardfixture.h"
#include "runtime/document/DataMod.h"
#include "runtime/run/runsession.h"
#include "runtime/windows/menus.h"
#include "runtime/windows/myfrm.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

// processEvents() leaves deleteLater() requests queued when no event loop runs, so they are sent
// by type. An object freed in one round may queue the delete of another, hence several rounds.
void flushDeletes() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

using cardtest::SessionValues;

const QStringList kSession = {"ip=https://decks.example/app/", "DRIVER=DBX", "FONTNAME=DejaVu Sans",
                              "FONTSIZE=11"};

// Decks served from a table; any other address is not found.
struct DeckServer : testsupport::RecordedWeb {
    DeckServer() { answer = {false, {}, QStringLiteral("HTTP status 404")}; }
};

// A host that records the documents the menus open and counts their frees.
struct MenuHost : cardtest::Windows {
    // Entries turn null when their document is freed, so alive() can count without touching freed
    // objects. The list's size still tells how many documents were ever opened.
    QList<QPointer<TWap>> documents;
    // Shared with the lambdas by value, so a document that is freed after the host still finds a
    // counter to raise.
    std::shared_ptr<int> freed = std::make_shared<int>(0);

    void documentOpened(TWap* d) override {
        documents << d;
        QObject::connect(d, &QObject::destroyed, [freed = freed] { ++*freed; });
    }
    int alive() const {
        int n = 0;
        for (const QPointer<TWap>& d : documents)
            n += !d.isNull();
        return n;
    }
};

// An NDI deck of one window card titled TITLE.
QString windowDeck(const QString& title, const QString& body = QStringLiteral("x<br/>")) {
    // The two-string arg() fills both places in one pass, so a %2 inside the title would not be
    // replaced by the body.
    return QStringLiteral("<wml>\n<card id=\"w\" title=\"%1\">%2</card>\n</wml>").arg(title, body);
}

struct FrameDoc : cardtest::Doc {
    MenuHost menuHost;
    DeckServer server;

    FrameDoc() {
        menuHost.answer = RunHost::Close::LeaveOpen;
        wap.Host = &menuHost;
        wap.Web = server.services();
        wap.FontName = QStringLiteral("DejaVu Sans");
        wap.FontSize = 10;
        // A recognisable value: documents opened from the menu are expected to carry this template
        // over, unlike the font size above, which the session's value replaces.
        wap.FStyle = QStringLiteral("<html>template</html>");
    }
    // The close and the deletes it queues must run here, while menuHost and server still exist.
    // Both are destroyed right after this body, before the base's wap, and opened documents hold a
    // pointer to the host.
    ~FrameDoc() {
        if (QWidget* f = frame())
            f->close();
        flushDeletes();
    }
    // Runs a deck whose first card is an MDI frame holding MENU.
    void run(const QString& menu, const QString& rest = QString()) {
        load(QStringLiteral("<wml>\n<card id=\"f\" type=\"MDI\">\n<mainmenu>\n") + menu +
             QStringLiteral("\n</mainmenu>\n</card>\n") + rest + QStringLiteral("</wml>"));
        wap.Run();
    }
    // Null when the card has no window, as after a run that raised; the destructor relies on that
    // to skip the close.
    TMDIFrame* frame() { return qobject_cast<TMDIFrame*>(card("f")->NEO); }
    // Gives null for a name that is not found, which tests use to show that an item was not built.
    TMenuItem* item(const char* name) {
        return qobject_cast<TMenuItem*>(FindComponentByPath(card("f")->NEO, QString::fromLatin1(name)));
    }
    QTabBar* tabs() { return frame()->TabSet(); }
    // Looks an item up by caption below the top-level item Help and gives null when none matches.
    // A test's menu must not have a top-level item of its own captioned Help without a submenu,
    // because its menu() is used unchecked.
    TMenuItem* helpItem(const char* caption) {
        for (QAction* a : wap.MainMenu->actions())
            if (a->text() == u"Help")
                for (QAction* h : a->menu()->actions())
                    if (h->text() == QLatin1String(caption))
                        return qobject_cast<TMenuItem*>(h);
        return nullptr;
    }
};

QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        out << a->text();
    return out;
}

// mView has a target although it is a top-level item, and mDeep carries hint and href after its
// onclick. Both are there to show which attributes take effect. mOrders alone sets a level.
const char* kMenu =
    "<menuitem name=\"mFile\" caption=\"&amp;File\">\n"
    "  <menuitem name=\"mOrders\" caption=\"Orders\" onclick=\"orders.wml\" level=\"3\"/>\n"
    "  <menuitem name=\"mLine\" caption=\"-\"/>\n"
    "  <menuitem name=\"mMore\" caption=\"More\">\n"
    "    <menuitem name=\"mDeep\" caption=\"Deep\" onclick=\"deep.wml\" hint=\"h\" href=\"x\" shortcut=\"F2\"/>\n"
    "  </menuitem>\n"
    "</menuitem>\n"
    "<menuitem name=\"mView\" caption=\"View\" onclick=\"view.wml\"/>";

TEST(MenusGui, TheFrameCarriesTheMenuInTheOrderAndNestingTheDeckWrites) {
    FrameDoc d;
    d.run(kMenu);
    TMDIFrame* frame = d.frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(d.wap.MainMenu, nullptr);
    EXPECT_EQ(frame->menuBar(), d.wap.MainMenu.data());
    // The deck writes two top-level items; the third, Help, is added behind them. The &amp; of the
    // caption arrives as a plain &.
    EXPECT_EQ(texts(d.wap.MainMenu->actions()), QStringList({"&File", "View", "Help"}));

    TMenuItem* file = d.item("mFile");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->menu(), nullptr);
    EXPECT_EQ(texts(file->menu()->actions()), QStringList({"Orders", "-", "More"}));
    EXPECT_TRUE(d.item("mLine")->isSeparator());
    EXPECT_FALSE(d.item("mOrders")->isSeparator());
    // A third level sits in a submenu of a submenu.
    TMenuItem* deep = d.item("mDeep");
    ASSERT_NE(deep, nullptr);
    ASSERT_NE(d.item("mMore")->menu(), nullptr);
    EXPECT_EQ(d.item("mMore")->menu()->actions(), QList<QAction*>({deep}));
    // The onclick value wins although hint and href are written after it, and it shows up as the
    // status tip too.
    EXPECT_EQ(deep->Hint(), "deep.wml");
    EXPECT_EQ(deep->statusTip(), "deep.wml");
    // The level attribute ends up in ImageIndex, and an item without one reads 0. A document
    // opened by a click gets this number as its FState.
    EXPECT_EQ(d.item("mOrders")->ImageIndex(), 3);
    EXPECT_EQ(deep->ImageIndex(), 0);
    // A top-level item keeps no target.
    EXPECT_EQ(d.item("mView")->Hint(), "");
    // A submenu exists only where there are child items, so a childless item gives null here.
    EXPECT_EQ(d.item("mView")->menu(), nullptr);

    // The fixed Help menu, last.
    QAction* help = d.wap.MainMenu->actions().last();
    ASSERT_NE(qobject_cast<TMenuItem*>(help), nullptr);
    EXPECT_EQ(qobject_cast<TMenuItem*>(help)->ImageIndex(), 1);
    EXPECT_EQ(qobject_cast<TMenuItem*>(help)->Hint(), "");
    ASSERT_NE(help->menu(), nullptr);
    const QList<QAction*> fixed = help->menu()->actions();
    const QStringList captions = {"Quindle Help", "Quindle Home Page", "Check for updates", "About"};
    // The fixed items hold these words in Hint where a deck's items hold an address.
    const QStringList targets = {"Help", "Quindle", "Updates", "About"};
    ASSERT_EQ(fixed.size(), 4);
    for (int i = 0; i < 4; ++i) {
        auto* item = qobject_cast<TMenuItem*>(fixed[i]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Caption(), captions[i]);
        EXPECT_EQ(item->Hint(), targets[i]);
        EXPECT_EQ(item->ImageIndex(), 1);
    }
    // Property statements find the published names.
    QVariant level;
    // The lower-case name finds the same value that ImageIndex() returns.
    ASSERT_TRUE(component::readProperty(d.item("mOrders"), u"imageindex", &level));
    EXPECT_EQ(level.toInt(), 3);
    ASSERT_TRUE(component::writeProperty(deep, u"Hint", QStringLiteral("other.wml")));
    EXPECT_EQ(deep->Hint(), "other.wml");
    EXPECT_TRUE(d.log.lines().isEmpty()) << d.log.lines().join('\n').toStdString();
}

TEST(MenusGui, ImageIndexAndLevelTheLaterWins) {
    struct Case {
        const char* attrs;
        int want;
    };
    // Both attributes set the one ImageIndex, in the order they are written, so the second
    // overwrites the first: imageindex 5 followed by level 7 gives 7. With neither it stays 0, and
    // a negative number is kept as it is.
    const Case cases[] = {
        {"imageindex=\"5\" level=\"7\"", 7},
        {"level=\"7\" imageindex=\"5\"", 5},
        {"", 0},
        {"level=\"-1\"", -1},
    };
    for (const Case& c : cases) {
        FrameDoc d;
        d.run(QStringLiteral("<menuitem caption=\"Top\"><menuitem name=\"m\" caption=\"x\" %1/></menuitem>")
                  .arg(c.attrs));
        ASSERT_NE(d.item("m"), nullptr) << c.attrs;
        EXPECT_EQ(d.item("m")->ImageIndex(), c.want) << c.attrs;
    }
}

TEST(MenusGui, AFailingItemFreesTheHalfBuiltFrame) {
    struct Case {
        const char* menu;
        const char* error;
    };
    // The first menu fails on its number, the second on its names: M collides with m because
    // component names are compared without regard to case. The message quotes the later name.
    const Case cases[] = {
        {"<menuitem caption=\"a\" level=\"x\"/>", "'x' is not a valid integer value"},
        {"<menuitem name=\"m\" caption=\"a\"/><menuitem name=\"M\" caption=\"b\"/>",
         "A component named M already exists"},
    };
    for (const Case& c : cases) {
        FrameDoc d;
        try {
            d.run(c.menu);
            ADD_FAILURE() << c.menu << " did not raise";
        } catch (const std::exception& e) {
            EXPECT_EQ(TWap::ErrorMessage(e), QString::fromLatin1(c.error)) << c.menu;
        }
        // The card must let go of the frame by the time the exception arrives, before any queued
        // delete has run.
        EXPECT_EQ(d.card("f")->NEO, nullptr) << c.menu;
        EXPECT_TRUE(d.menuHost.shown.isEmpty()) << c.menu;
        // Queued deletes run first, so a frame still found among the widgets is one that nothing
        // is going to free.
        flushDeletes();
        for (QWidget* w : QApplication::allWidgets())
            EXPECT_EQ(qobject_cast<TMDIFrame*>(w), nullptr) << c.menu;
        // The document's pointer to the bar has to read null as well, or later items would be
        // added to a bar that went with its frame.
        EXPECT_EQ(d.wap.MainMenu, nullptr) << c.menu;
    }
}

TEST(MenusGui, TopLevelItemsOfOtherCardsGoToTheFrameBar) {
    SessionValues session(kSession);
    FrameDoc d;
    d.server.serve("https://decks.example/app/extra.wml",
                   "<wml>\n<card id=\"n\" title=\"N\"><menuitem name=\"mNdi\" caption=\"FromNdi\"/>x<br/></card>\n</wml>");
    d.run(kMenu,
          "<card id=\"later\" title=\"Later\"><menuitem name=\"mLater\" caption=\"Later\">"
          "<menuitem name=\"mExtra\" caption=\"Extra\" onclick=\"extra.wml\"/></menuitem>x<br/></card>\n"
          "<card id=\"s\" type=\"SUB\"><menuitem caption=\"FromSub\"/></card>\n");
    QMenuBar* bar = d.wap.MainMenu;
    ASSERT_NE(bar, nullptr);

    // A later window card: its item follows Help and leaves with its window.
    TCard* later = d.card("later");
    // With this style the card gets a window of its own outside the frame, yet its top-level item
    // still goes to the frame's bar.
    later->SetMyStyle("XDI");
    EXPECT_TRUE(later->Run(nullptr));
    EXPECT_EQ(texts(bar->actions()), QStringList({"&File", "View", "Help", "Later"}));
    EXPECT_NE(FindComponentByPath(later->NEO, u"mLater"), nullptr);
    // A card without a window: the bar holds its item.
    d.card("s")->Run(nullptr);
    EXPECT_EQ(texts(bar->actions()), QStringList({"&File", "View", "Help", "Later", "FromSub"}));

    // A deck opened from the menu puts its own top-level item on the bar.
    qobject_cast<TMenuItem*>(FindComponentByPath(later->NEO, u"mExtra"))->trigger();
    ASSERT_EQ(d.tabs()->count(), 1);
    EXPECT_EQ(texts(bar->actions()), QStringList({"&File", "View", "Help", "Later", "FromSub", "FromNdi"}));

    auto* ndi = qobject_cast<TMyForm*>(d.frame()->MdiArea()->subWindowList().value(0)->widget());
    ASSERT_NE(ndi, nullptr);
    ndi->CloseWindow();
    later->NEO->close();
    flushDeletes();
    // Later and FromNdi left with their windows. FromSub stays because its card has no window to
    // take it along, so the bar keeps it.
    EXPECT_EQ(texts(bar->actions()), QStringList({"&File", "View", "Help", "FromSub"}));
    EXPECT_EQ(d.tabs()->count(), 0);
    EXPECT_TRUE(d.log.lines().isEmpty()) << d.log.lines().join('\n').toStdString();
}

TEST(MenusGui, LimitsAreLoggedUnderTheElementsOwnLine) {
    // A top-level item without a main menu, nested too deep, a main menu
    // without a window: each logs under its own line, its children do not
    // run, and the deck goes on.
    cardtest::Doc d;
    d.load("<wml>\n<card id=\"c\" type=\"SUB\"><setvar name=\"before\" val=\"1\"/>\n"
           "<menuitem caption=\"a\">\n<setvar name=\"inner\" val=\"1\"/></menuitem>\n"
           "<mainmenu>\n<setvar name=\"inmenu\" val=\"1\"/></mainmenu>\n"
           "<setvar name=\"after\" val=\"1\"/></card>\n</wml>");
    EXPECT_EQ(d.wap.Run(), "");
    EXPECT_EQ(d.log.lines(), QStringList({"000003=menuitem ignored: no mainmenu",
                                          "000005=mainmenu ignored: the card has no window"}));
    // A variable that was never set may read as null or as empty, and either shows that the
    // children of the ignored element did not run.
    EXPECT_TRUE(d.ev().GetVar(u"inner").isNull() || d.ev().GetVar(u"inner").isEmpty());
    EXPECT_TRUE(d.ev().GetVar(u"inmenu").isNull() || d.ev().GetVar(u"inmenu").isEmpty());
    EXPECT_EQ(d.ev().GetVar(u"after").toString(), "1");
}

TEST(MenusGui, NestingStopsAtTheHundredthLevel) {
    FrameDoc d;
    QString menu, ends;
    for (int i = 1; i <= 101; ++i) {
        menu += QStringLiteral("<menuitem name=\"m%1\" caption=\"L%1\">\n").arg(i);
        ends += QStringLiteral("</menuitem>");
    }
    d.run(menu + ends, "");
    // Level 100 opens on line 3 + 100 (the menu's items start on line 4).
    EXPECT_EQ(d.log.lines(), QStringList({"000103=menuitem nested too deep"}));
    ASSERT_NE(d.item("m99"), nullptr);
    EXPECT_EQ(d.item("m100"), nullptr);
    EXPECT_EQ(d.item("m101"), nullptr);
    // The only child of m99 was refused, so m99 must not be left with an empty submenu.
    EXPECT_EQ(d.item("m99")->menu(), nullptr);
    EXPECT_EQ(d.item("m98")->menu()->actions(), QList<QAction*>({d.item("m99")}));
    // The menu is whole above it, Help included.
    EXPECT_EQ(texts(d.wap.MainMenu->actions()), QStringList({"L1", "Help"}));
    // The count is back at 0 even though a level was refused. A leftover would make the limit
    // strike too early in a menu built later by this card.
    EXPECT_EQ(d.card("f")->MenuItemLayer, 0);
}

TEST(MenusGui, ClicksThatOpenNothing) {
    SessionValues session(kSession);
    FrameDoc d;
    // Three ways to have nothing to open: mTop is a top-level item and keeps no target, mOff has a
    // target but a negative ImageIndex, and mNone has no onclick at all.
    d.run("<menuitem name=\"mTop\" caption=\"Top\" onclick=\"top.wml\">"
          "<menuitem name=\"mOff\" caption=\"Off\" onclick=\"off.wml\" imageindex=\"-1\"/>"
          "<menuitem name=\"mNone\" caption=\"None\"/></menuitem>");
    for (const char* name : {"mTop", "mOff", "mNone"})
        d.item(name)->trigger();
    d.wap.MainMenu->actions().last()->trigger();  // the Help submenu itself
    EXPECT_TRUE(d.server.fetched.isEmpty());
    EXPECT_TRUE(d.server.opened.isEmpty());
    EXPECT_TRUE(d.dialogs.transcript().isEmpty());
    EXPECT_EQ(d.tabs()->count(), 0);
    EXPECT_TRUE(d.menuHost.documents.isEmpty());
}

TEST(MenusGui, AboutOpensATabAtLevelOneAndASecondClickSelectsIt) {
    SessionValues session(kSession);
    FrameDoc d;
    d.run(kMenu);
    d.helpItem("About")->trigger();
    ASSERT_EQ(d.tabs()->count(), 1);
    EXPECT_EQ(d.tabs()->tabText(0), "About");
    ASSERT_EQ(d.menuHost.documents.size(), 1);
    TWap* about = d.menuHost.documents[0];
    // The 1 comes from the ImageIndex that the fixed Help items carry.
    EXPECT_EQ(about->FState, 1);
    EXPECT_EQ(about->FDeck->GetCard(0)->Name(), "about");
    EXPECT_EQ(d.wap.FWapes.count(), 1);
    // FWapes lists the opened documents by the item's target, with the document itself as the
    // entry's object.
    EXPECT_EQ(d.wap.FWapes[0], "About");
    EXPECT_EQ(d.wap.FWapes.object(0), about);
    // The About document does not come over the web, so no address was asked for.
    EXPECT_TRUE(d.server.fetched.isEmpty());

    // Another tab in between, then About again: its tab comes back.
    d.server.serve("https://decks.example/app/view.wml", windowDeck("V"));
    d.item("mOrders")->trigger();  // not served: refused, no tab
    // The same item works once its address is served, so the refused click left nothing behind
    // that blocks a second try.
    d.server.serve("https://decks.example/app/orders.wml", windowDeck("Orders"));
    d.item("mOrders")->trigger();
    ASSERT_EQ(d.tabs()->count(), 2);
    EXPECT_EQ(d.tabs()->currentIndex(), 1);
    d.helpItem("About")->trigger();
    EXPECT_EQ(d.tabs()->count(), 2);
    EXPECT_EQ(d.tabs()->currentIndex(), 0);
    // About and Orders make two. Neither the refused click nor the second About reached
    // documentOpened().
    EXPECT_EQ(d.menuHost.documents.size(), 2);
    // Selecting the tab has to bring its window to the front as well, not just move the mark in
    // the tab bar.
    EXPECT_EQ(d.frame()->MdiArea()->activeSubWindow(), d.frame()->TabWindow(0));
}

TEST(MenusGui, ADeckItemOpensItsDeckWithTheItemsLevelAndTheRunsSettings) {
    SessionValues session(kSession);
    FrameDoc d;
    // Default settings are enough, because the test compares only the address: the opened document
    // must use this very connection.
    db::Connection connection{db::Connection::Settings{}};
    d.wap.Connection = &connection;
    d.server.serve("https://decks.example/app/orders.wml", windowDeck("Order entry", "Order:<br/>"));
    d.server.serve("https://decks.example/app/deep.wml", windowDeck("Deep"));
    d.run(kMenu);

    d.item("mOrders")->trigger();
    EXPECT_EQ(d.server.fetched, QStringList({"https://decks.example/app/orders.wml"}));
    ASSERT_EQ(d.tabs()->count(), 1);
    EXPECT_EQ(d.tabs()->tabText(0), "Orders");
    ASSERT_EQ(d.menuHost.documents.size(), 1);
    TWap* doc = d.menuHost.documents[0];
    EXPECT_EQ(doc->FCaption, "Orders");
    EXPECT_EQ(doc->FFormStyle, "NDI");
    // This is the level="3" of mOrders, while mDeep further down has no level and gives 0.
    EXPECT_EQ(doc->FState, 3);
    EXPECT_EQ(doc->FDriver, "DBX");
    EXPECT_EQ(doc->FontName, "DejaVu Sans");
    // The session's 11, not the 10 of the document that owns the menu.
    EXPECT_EQ(doc->FontSize, 11);
    EXPECT_EQ(doc->Connection, &connection);
    EXPECT_EQ(doc->FSessionName, "MySession");
    EXPECT_EQ(doc->FStyle, "<html>template</html>");
    EXPECT_EQ(doc->MainMenu, d.wap.MainMenu);
    EXPECT_EQ(doc->TabSet, d.wap.TabSet);
    EXPECT_EQ(doc->Dialogs, &d.dialogs);
    EXPECT_EQ(doc->Host, &d.menuHost);
    // Not set, as for every document a menu opens: no log, no file name.
    EXPECT_EQ(doc->FLogMessage, nullptr);
    EXPECT_EQ(doc->FFileName, "");
    // The entry is listed under the onclick text, not under the full address or the caption.
    EXPECT_EQ(d.wap.FWapes.indexOf(u"orders.wml"), 0);
    auto* form = qobject_cast<TMyForm*>(d.frame()->TabWindow(0)->widget());
    ASSERT_NE(form, nullptr);
    // The window takes its title from the deck's card, while the tab above shows the caption of
    // the menu item.
    EXPECT_EQ(form->windowTitle(), "Order entry");
    EXPECT_EQ(form->Card->Wap(), doc);

    d.item("mDeep")->trigger();
    ASSERT_EQ(d.tabs()->count(), 2);
    EXPECT_EQ(d.menuHost.documents[1]->FState, 0);
    // Again, and with the tab's text in other case: no transfer, no copy.
    d.item("mOrders")->trigger();
    EXPECT_EQ(d.tabs()->currentIndex(), 0);
    d.tabs()->setTabText(1, "DEEP");
    d.item("mDeep")->trigger();
    EXPECT_EQ(d.tabs()->currentIndex(), 1);
    // Four clicks on two decks made two transfers; the repeated clicks only selected tabs.
    EXPECT_EQ(d.server.fetched.size(), 2);
    EXPECT_EQ(d.tabs()->count(), 2);
    EXPECT_EQ(d.menuHost.documents.size(), 2);
    EXPECT_TRUE(d.dialogs.transcript().isEmpty());
}

TEST(MenusGui, ADeckThatCannotBeOpenedLeavesNothing) {
    struct Case {
        const char* name;
        QStringList session;
        weblinks::FetchResult answer;
        QString dialog;  // "kind: text | detail"
        int fetches;
    };
    const QString address = QStringLiteral("https://decks.example/app/orders.wml");
    // The count at the end of each row tells how far the click got. A bad font size or an address
    // without https stops it before any transfer, a failed or malformed deck after one. With the
    // query in ip, orders.wml is appended to that query and vanishes with it, and the user name
    // and password are left out of the message too.
    const Case cases[] = {
        {"font size", {"ip=https://decks.example/app/", "FONTSIZE=x"}, {true, "<wml/>", {}},
         "error: 'x' is not a valid integer value | ", 0},
        {"failed fetch", kSession, {false, {}, "HTTP status 500"},
         "error: Cannot load the deck " + address + " | HTTP status 500", 1},
        {"plain http", {"ip=http://decks.example/app/", "FONTSIZE=10"}, {true, "<wml/>", {}},
         "error: Decks are loaded over https only: http://decks.example/app/orders.wml "
         "(set ip in quindle.ini to an https address) | ",
         0},
        {"secrets hidden", {"ip=http://u:pw@decks.example/app/?k=1&f=", "FONTSIZE=10"}, {true, "<wml/>", {}},
         "error: Decks are loaded over https only: http://decks.example/app/ "
         "(set ip in quindle.ini to an https address) | ",
         0},
        {"no ip", {"FONTSIZE=10"}, {true, "<wml/>", {}},
         "error: Decks are loaded over https only: orders.wml (set ip in quindle.ini to an https address) | ", 0},
        {"not well-formed", kSession, {true, "<wml>\n<card id=\"a\">\n</wml>", {}},
         "error: 3:3: Start-end tags mismatch | ", 1},
    };
    for (const Case& c : cases) {
        SessionValues session(c.session);
        FrameDoc d;
        d.run(kMenu);
        // Set directly instead of through serve(), so that a row can also supply a failed answer.
        d.server.served[address] = c.answer;
        d.item("mOrders")->trigger();
        QStringList dialogs;
        for (const auto& e : d.dialogs.transcript())
            dialogs << dialogs::kindName(e.request.kind) + ": " + e.request.text + " | " + e.request.detail;
        // Comparing the whole list also shows that a click raises exactly one dialog.
        EXPECT_EQ(dialogs, QStringList({c.dialog})) << c.name;
        EXPECT_EQ(d.server.fetched.size(), c.fetches) << c.name;
        EXPECT_EQ(d.tabs()->count(), 0) << c.name;
        // The host must not hear of a document whose deck could not be loaded, and below, FWapes
        // must get no entry for it.
        EXPECT_TRUE(d.menuHost.documents.isEmpty()) << c.name;
        EXPECT_EQ(d.wap.FWapes.count(), 0) << c.name;
        // The frame goes on working.
        EXPECT_TRUE(d.frame()->isVisible()) << c.name;
    }
}

TEST(MenusGui, TheRealFetchTakesDecksOverCheckedHttpsOnly) {
    testsupport::LoopbackHttpServer plain;
    // The plain server holds a good deck, so the refusal can only come from the address and not
    // from a missing page.
    plain.route("/app/orders.wml", testsupport::CannedResponse::ok(windowDeck("Orders").toUtf8()));
    testsupport::TlsLoopbackServer untrusted;
    // A port of 0 means the server did not start, and the certificate case would then fail for the
    // wrong reason.
    ASSERT_NE(untrusted.port(), 0);
    struct Case {
        QString ip;
        QString text;
        bool certificate;  // the detail names the certificate
    };
    const Case cases[] = {
        {plain.url("/app/"),
         "Decks are loaded over https only: " + plain.url("/app/orders.wml") +
             " (set ip in quindle.ini to an https address)",
         false},
        {untrusted.url("/app/"), "Cannot load the deck " + untrusted.url("/app/orders.wml"), true},
    };
    for (const Case& c : cases) {
        SessionValues session({"ip=" + c.ip, "FONTSIZE=10"});
        FrameDoc d;
        // Replaces the recorded services from the constructor, so this test makes real requests to
        // the loopback servers.
        d.wap.Web = weblinks::Services::real();
        d.run(kMenu);
        d.item("mOrders")->trigger();
        ASSERT_EQ(d.dialogs.transcript().size(), 1) << c.ip.toStdString();
        const dialogs::Request& shown = d.dialogs.transcript()[0].request;
        EXPECT_EQ(shown.kind, dialogs::Kind::Error);
        EXPECT_EQ(shown.text, c.text);
        // The wording of a TLS error belongs to the library, so only the word itself is looked
        // for, in either case.
        EXPECT_EQ(shown.detail.contains("certificate", Qt::CaseInsensitive), c.certificate)
            << shown.detail.toStdString();
        EXPECT_EQ(d.tabs()->count(), 0);
        EXPECT_TRUE(d.menuHost.documents.isEmpty());
    }
    // The plain address is refused before a connection is made. With the untrusted one a
    // connection may start, but it must end before any request is sent.
    EXPECT_EQ(plain.connections(), 0);
    EXPECT_EQ(untrusted.requests(), 0);
}

TEST(MenusGui, ADeckWhoseRunRaises) {
    SessionValues session(kSession);
    // Raising after its window is up: one error, the tab stays and works,
    // and its close frees the document once.
    {
        FrameDoc d;
        // The first card opens its window, then the card boom raises on its width, so the error
        // arrives while the tab is already there.
        d.server.serve("https://decks.example/app/orders.wml",
                       "<wml>\n<g><card id=\"w\" title=\"W\">Still here<br/></card></g>\n"
                       "<card id=\"boom\" type=\"SUB\" width=\"x\"/>\n</wml>");
        d.run(kMenu);
        d.item("mOrders")->trigger();
        EXPECT_EQ(d.shown(), QStringList({"error: 'x' is not a valid integer value"}));
        ASSERT_EQ(d.tabs()->count(), 1);
        ASSERT_EQ(d.menuHost.documents.size(), 1);
        // Runs queued deletes first: a document wrongly marked for deletion after the error would
        // be gone by the next check.
        flushDeletes();
        EXPECT_EQ(d.menuHost.alive(), 1);
        auto* form = qobject_cast<TMyForm*>(d.frame()->TabWindow(0)->widget());
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Card->Name(), "w");
        // A second click selects it, as for any open tab.
        d.item("mOrders")->trigger();
        EXPECT_EQ(d.server.fetched.size(), 1);
        form->CloseWindow();
        flushDeletes();
        EXPECT_EQ(*d.menuHost.freed, 1);
        EXPECT_EQ(d.tabs()->count(), 0);
        // The entry stays in the list after its document is freed, so the count does not drop.
        EXPECT_EQ(d.wap.FWapes.count(), 1);
        EXPECT_EQ(d.wap.FWapes.object(0), nullptr);  // the entry of a freed document reads as missing
    }
    // Raising before any window: the document goes at once.
    {
        FrameDoc d;
        // Here the bad width sits on the window card itself, so the error comes before a window
        // exists.
        d.server.serve("https://decks.example/app/orders.wml", "<wml>\n<card id=\"w\" width=\"x\">x<br/></card>\n</wml>");
        d.run(kMenu);
        d.item("mOrders")->trigger();
        EXPECT_EQ(d.shown(), QStringList({"error: 'x' is not a valid integer value"}));
        EXPECT_EQ(d.tabs()->count(), 0);
        // Checked before flushDeletes(), so the document must be freed by the time the click
        // returns. The same count after the flush shows that no second delete was queued.
        EXPECT_EQ(*d.menuHost.freed, 1);
        EXPECT_EQ(d.menuHost.alive(), 0);
        flushDeletes();
        EXPECT_EQ(*d.menuHost.freed, 1);
    }
}

TEST(MenusGui, HelpItemsGoThroughTheWebLinks) {
    // The pages of the settings reach the document's browser; an empty
    // setting says which key to set, and nothing is fetched for it.
    ASSERT_TRUE(testsupport::writeWebSettings({"HelpPage=https://help.example/support/", "HomePage=http://home.example/",
                                               "UpdateInfo="}));
    FrameDoc d;
    d.run(kMenu);
    d.helpItem("Quindle Help")->trigger();
    d.helpItem("Quindle Home Page")->trigger();
    d.helpItem("Check for updates")->trigger();
    // Comes straight after the clicks, with no ASSERT in between that could return early and leave
    // these settings to the tests that follow.
    testsupport::removeWebSettings();
    // The home page opens over plain http: unlike decks, these pages are not held to https.
    EXPECT_EQ(d.server.opened, QList<QUrl>({QUrl("https://help.example/support/"), QUrl("http://home.example/")}));
    EXPECT_EQ(d.shown(), QStringList({"message: No web address is set for this item (Web/UpdateInfo in quindlekit.conf)"}));
    EXPECT_TRUE(d.server.fetched.isEmpty());
    EXPECT_EQ(d.tabs()->count(), 0);
    EXPECT_TRUE(d.menuHost.documents.isEmpty());
}

TEST(MenusGui, AMenuOnAWindowOutsideAFrame) {
    // The bar sits above the client area, and a deck it opens gets a window
    // of its own.
    SessionValues session(kSession);
    cardtest::Doc d;
    MenuHost host;
    DeckServer server;
    d.wap.Host = &host;
    d.wap.Web = server.services();
    // This style gives the card a window of its own, with no frame or MDI area around it.
    d.wap.FFormStyle = QStringLiteral("XDI");
    server.serve("https://decks.example/app/a.wml", windowDeck("Alone"));
    d.load(cardtest::deck("<mainmenu><menuitem caption=\"Go\"><menuitem name=\"mA\" caption=\"A\" onclick=\"a.wml\"/>"
                          "</menuitem></mainmenu>x<br/>",
                          "title=\"W\" width=\"300\" height=\"200\""));
    d.wap.Run();
    auto* form = qobject_cast<TMyForm*>(d.card("c")->NEO);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(d.wap.MainMenu, nullptr);
    EXPECT_EQ(d.wap.MainMenu->parentWidget(), form);
    const int bar = d.wap.MainMenu->sizeHint().height();
    // The card's 300 by 200 is kept for the client area and the bar is added on top. With a bar 22
    // high the window is 222 high and the record panel starts at 27.
    EXPECT_EQ(form->size(), QSize(300, 200 + bar));
    EXPECT_EQ(form->RecordPanel()->geometry().top(), bar + 5);

    qobject_cast<TMenuItem*>(FindComponentByPath(form, u"mA"))->trigger();
    ASSERT_EQ(host.documents.size(), 1);
    auto* alone = qobject_cast<TMyForm*>(host.documents[0]->FDeck->GetCard(0)->NEO);
    ASSERT_NE(alone, nullptr);
    // Without an MDI area there is no subwindow to sit in, so the opened card is a window by
    // itself.
    EXPECT_EQ(alone->SubWindow(), nullptr);
    EXPECT_TRUE(alone->isVisible());
    alone->close();
    flushDeletes();
    // Closing the opened window frees its document alone; the window that carries the menu is
    // still up.
    EXPECT_EQ(*host.freed, 1);
    // The host and the server were declared after d and are destroyed before it, so the window
    // that uses them is closed while they exist.
    form->close();
    flushDeletes();
}

// A run as the Run command leaves it: its document and connection held by
// the run's owner, a frame with two deck items up. `freed` records what goes,
// in order.
struct OwnedRun {
    dialogs::ScriptedService dialogs;
    MemoryLogSink log;
    DeckServer server;
    QStringList freed;
    std::unique_ptr<RunSession> session = std::make_unique<RunSession>();
    int releases = 0;
    // The session takes this over in setWap(), so the pointer dangles once the run is released.
    // After that, tests may look only at freed, releases and the session.
    TWap* wap = new TWap();

    OwnedRun() {
        QObject::connect(session.get(), &RunSession::released, [this] { ++releases; });
        auto connection = std::make_unique<db::Connection>(db::Connection::Settings{});
        QObject::connect(connection.get(), &QObject::destroyed, [this] { freed << "connection"; });
        QObject::connect(wap, &QObject::destroyed, [this] { freed << "run"; });
        // Taken before the move below, which leaves the local pointer empty.
        wap->Connection = connection.get();
        session->setConnection(std::move(connection));
        session->setWap(wap);
        wap->Host = session.get();
        wap->Dialogs = &dialogs;
        wap->FLogMessage = &log;
        wap->Web = server.services();
        server.serve("https://decks.example/app/a.wml", windowDeck("A"));
        server.serve("https://decks.example/app/b.wml", windowDeck("B"));
        wap->LoadFromString("<wml>\n<card id=\"f\" type=\"MDI\"><mainmenu><menuitem caption=\"Decks\">"
                            "<menuitem name=\"mA\" caption=\"A\" onclick=\"a.wml\"/>"
                            "<menuitem name=\"mB\" caption=\"B\" onclick=\"b.wml\"/>"
                            "</menuitem></mainmenu></card>\n</wml>");
        wap->Run();
        session->runReturned();
    }
    ~OwnedRun() {
        // The destroyed and released handlers write to members of this struct, so the session and
        // all it queued for deletion must go before those members do.
        session.reset();
        flushDeletes();
    }
    TMDIFrame* frame() const { return qobject_cast<TMDIFrame*>(wap->FDeck->GetCard(0)->NEO); }
    void click(const char* name) {
        qobject_cast<TMenuItem*>(FindComponentByPath(frame(), QString::fromLatin1(name)))->trigger();
    }
    // Opens both decks; their documents record their frees as "A" and "B".
    void openBoth() {
        click("mA");
        click("mB");
        for (int i = 0; i < wap->FWapes.count(); ++i) {
            // The first letter of the target in upper case: a.wml is recorded as A.
            const QString name = wap->FWapes[i].left(1).toUpper();
            QObject::connect(wap->FWapes.object(i), &QObject::destroyed, [this, name] { freed << name; });
        }
    }
    // doc() and form() count differently. FWapes keeps the entry of a freed document, while tabs
    // move up when one closes: after A is closed, B is doc(1) but form(0).
    TWap* doc(int i) const { return qobject_cast<TWap*>(wap->FWapes.object(i)); }
    TMyForm* form(int tab) const { return qobject_cast<TMyForm*>(frame()->TabWindow(tab)->widget()); }
};

TEST(MenusGui, TheRunsOwnerFreesMenuDocumentsBeforeItsOwnDocumentAndTheConnection) {
    SessionValues values(kSession);
    OwnedRun run;
    run.openBoth();
    ASSERT_EQ(run.frame()->TabSet()->count(), 2);
    // The run's own document is not counted here, while its frame is counted among the windows:
    // the frame and two decks make three.
    EXPECT_EQ(run.session->openDocuments(), 2);
    EXPECT_EQ(run.session->openWindows(), 3);

    // A tab closed: its document goes; the other keeps working.
    run.form(0)->CloseWindow();
    flushDeletes();
    EXPECT_EQ(run.freed, QStringList({"A"}));
    EXPECT_EQ(run.session->openDocuments(), 1);
    ASSERT_EQ(run.frame()->TabSet()->count(), 1);
    EXPECT_TRUE(run.form(0)->isVisible());
    EXPECT_EQ(run.form(0)->Card->Wap(), run.doc(1));
    run.click("mA");  // opens again
    EXPECT_EQ(run.frame()->TabSet()->count(), 2);
    // The reopened deck gets a new entry behind the old two, so it is number 2. It needs a handler
    // of its own, since openBoth() knew only the first document.
    QObject::connect(run.doc(2), &QObject::destroyed, [&] { run.freed << "A2"; });

    // The frame closed: the rest, then the run's document, then the connection.
    run.frame()->close();
    flushDeletes();
    EXPECT_EQ(run.freed.size(), 5);
    EXPECT_EQ(run.freed.mid(0, 1), QStringList({"A"}));
    // B and A2 may go in either order; what matters is that both go before the run's document, and
    // that one before the connection, which they all use.
    EXPECT_TRUE(run.freed.mid(1, 2).contains("B") && run.freed.mid(1, 2).contains("A2"));
    EXPECT_EQ(run.freed.mid(3), QStringList({"run", "connection"}));
    EXPECT_EQ(run.releases, 1);
    EXPECT_FALSE(run.session->active());
}

TEST(MenusGui, ReleasingTheRunWithMenuDocumentsOpenFreesEachOnce) {
    // As when the editor closes: the owner closes the windows, last first.
    SessionValues values(kSession);
    OwnedRun run;
    run.openBoth();
    EXPECT_TRUE(run.session->closeWindows());
    flushDeletes();
    EXPECT_EQ(run.freed.size(), 4);
    // The two deck documents fill the first two places in either order, and a total of four shows
    // that none was freed twice.
    EXPECT_EQ(run.freed.mid(2), QStringList({"run", "connection"}));
    EXPECT_EQ(run.releases, 1);
}

TEST(MenusGui, TheFrameStaysWhileAMenuDocumentIsBusy) {
    SessionValues values(kSession);
    OwnedRun run;
    run.openBoth();
    {
        // Marks the first document as busy until the end of this block, so both ways of closing
        // below meet a card that must not go.
        const TWap::BusyScope busy(run.doc(0));
        EXPECT_EQ(run.doc(0)->BusyCount, 1);
        EXPECT_FALSE(run.frame()->close());
        EXPECT_FALSE(run.session->closeWindows());
        // Run before looking at the windows, so a delete queued by a refused close would show up
        // here.
        flushDeletes();
        EXPECT_TRUE(run.frame()->isVisible());
        EXPECT_TRUE(run.form(0)->isVisible());
        EXPECT_TRUE(run.log.lines().contains(TWap::LineKey(run.wap->CurrentLine()) +
                                             "=f stays open while its card is busy"))
            << run.log.lines().join('\n').toStdString();
        EXPECT_TRUE(run.session->active());
        // The other document is not busy: its tab may close ("B", last
        // shown, went with the owner's close above).
        EXPECT_EQ(run.freed, QStringList({"B"}));
    }
    // The document came through the refused closes unharmed and still belongs to its tab. With the
    // scope ended its count is 0, so the next close goes through.
    EXPECT_EQ(run.doc(0), run.form(0)->Card->Wap());
    EXPECT_EQ(run.doc(0)->BusyCount, 0);
    EXPECT_TRUE(run.session->closeWindows());
    flushDeletes();
    // B went during the refused close and is not repeated. The rest follows in order, with the
    // connection last.
    EXPECT_EQ(run.freed, QStringList({"B", "A", "run", "connection"}));
    EXPECT_EQ(run.releases, 1);
}

TEST(MenusGui, FramePicture) {
    FrameDoc d;
    d.run(kMenu);
    TMDIFrame* frame = d.frame();
    ASSERT_NE(frame, nullptr);
    frame->resize(640, 480);
    QCoreApplication::processEvents();
    const QImage bar = d.wap.MainMenu->grab().toImage();
    ASSERT_FALSE(bar.isNull());
    EXPECT_GT(d.wap.MainMenu->height(), 0);
    // The captions were drawn: not every pixel has the background's colour.
    const QRgb background = bar.pixel(bar.width() - 1, bar.height() / 2);
    int other = 0;
    for (int y = 0; y < bar.height(); ++y)
        for (int x = 0; x < bar.width(); ++x)
            other += bar.pixel(x, y) != background;
    // Each differing pixel counts as 1, and a bar of one flat colour would give 0.
    EXPECT_GT(other, 30);
    EXPECT_FALSE(frame->grab().toImage().isNull());
}

} // namespace
