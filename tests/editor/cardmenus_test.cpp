// A run whose frame carries a card menu, from the editor's window: the decks
// its items open come through the window's own fetch, and closing the
// editor frees them, then the run's document, each once; while one of them
// is busy the editor stays open.
#include "calc/mysys.h"
#include "common/webconfig.h"
#include "editor_fixture.h"
#include "runtime/document/mywap.h"
#include "runtime/run/runsession.h"
#include "runtime/windows/menus.h"
#include "runtime/windows/myfrm.h"

#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

using editortest::EditorFixture;

namespace {

// Brings a run to the point both tests start from: a frame card on screen whose menu opens a deck
// fetched from the web. The tests open documents from that menu, close the editor and read in
// freed who was destroyed, and in what order.
class CardMenusGui : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        web.answer = {false, {}, QStringLiteral("HTTP status 404")};
        web.serve("https://decks.example/orders.wml",
                  "<wml>\n<card id=\"o\" title=\"Orders\">Order:<br/></card>\n</wml>");
        // The web services go in before the run exists, so the deck a menu item opens is answered
        // by the recorder and not by a network.
        form->setWebServices(web.services());
        start();
        // The ip value is the base for relative deck names: the item's onclick is only orders.wml,
        // and the first test expects the fetched address to be this base followed by that name.
        ASSERT_TRUE(testsupport::writeFile(path("quindle.ini"), "DRIVER=DBX\r\nip=https://decks.example/\r\n"));
        ASSERT_TRUE(testsupport::writeFile(
            path("frame.wml"), "<wml>\n<card id=\"f\" type=\"MDI\"><mainmenu><menuitem caption=\"Decks\">"
                               "<menuitem name=\"mOrders\" caption=\"Orders\" onclick=\"orders.wml\"/>"
                               "</menuitem></mainmenu></card>\n</wml>"));
        ASSERT_TRUE(form->LoadDocument(path("frame.wml")));
        trigger("FileRunCmd");
        ASSERT_NE(form->ActiveRun(), nullptr);
        run = form->ActiveRun()->wap();
        ASSERT_NE(run, nullptr);
        frame = qobject_cast<TMDIFrame*>(run->FDeck->GetCard(0)->NEO);
        ASSERT_NE(frame, nullptr);
        QObject::connect(run, &QObject::destroyed, [this] { freed << "run"; });
    }
    // Looks one level below the menu bar and compares captions exactly. A caption that is not
    // there triggers nothing, which openBoth notices by its count.
    void click(const QString& caption) {
        for (QAction* top : run->MainMenu->actions())
            if (top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->text() == caption)
                        a->trigger();
    }
    // Opens the deck item and About; their documents record their frees.
    void openBoth() {
        // Orders goes first so that it takes index 0 of FWapes, the entry the busy test holds.
        click("Orders");
        click("About");
        ASSERT_EQ(run->FWapes.count(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString name = run->FWapes[i];
            // The name is captured by value because the signal comes while the document is being
            // destroyed, long after this loop has ended.
            QObject::connect(run->FWapes.object(i), &QObject::destroyed, [this, name] { freed << name; });
        }
    }
    testsupport::RecordedWeb web;
    TWap* run = nullptr;
    // A QPointer turns null when the frame is destroyed, so the tests can still ask about it after
    // the close; run is a plain pointer and must not be used by then.
    QPointer<TMDIFrame> frame;
    QStringList freed;
};

TEST_F(CardMenusGui, ClosingTheEditorFreesTheMenuDocumentsThenTheRun) {
    openBoth();
    EXPECT_EQ(web.fetched, QStringList({"https://decks.example/orders.wml"}));
    EXPECT_EQ(frame->TabSet()->count(), 2);
    EXPECT_EQ(frame->TabSet()->tabText(0), "Orders");
    EXPECT_EQ(frame->TabSet()->tabText(1), "About");
    EXPECT_TRUE(dlg.transcript().isEmpty()) << asked().join(" | ").toStdString();

    EXPECT_TRUE(form->close());
    // Objects released with deleteLater go only when their DeferredDelete event is delivered.
    // processEvents called outside an event loop does not promise that, so these events are sent
    // explicitly first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(freed.size(), 3);
    EXPECT_TRUE(freed.contains("orders.wml") && freed.contains("About"));
    // The two menu documents may go in either order, but the run has to be third. value(2) gives
    // an empty string when the list is shorter, so a missing entry fails here without an abort.
    EXPECT_EQ(freed.value(2), "run");
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(form->ActiveRun(), nullptr);
}

TEST_F(CardMenusGui, TheEditorStaysOpenWhileAMenuDocumentIsBusy) {
    openBoth();
    {
        // The scope object keeps the first document busy until the inner block ends, so the close
        // after the block meets the same documents with nothing busy.
        const TWap::BusyScope busy(qobject_cast<TWap*>(run->FWapes.object(0)));
        EXPECT_FALSE(form->close());
        QCoreApplication::processEvents();
        EXPECT_FALSE(frame.isNull());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_NE(form->ActiveRun(), nullptr);
        EXPECT_FALSE(freed.contains("orders.wml"));
        EXPECT_FALSE(freed.contains("run"));
    }
    EXPECT_TRUE(form->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(freed.size(), 3);
    EXPECT_EQ(freed.value(2), "run");
    // One entry for the deck, in a list of three, shows that the refused close left no second free
    // behind.
    EXPECT_EQ(freed.count("orders.wml"), 1);
    EXPECT_TRUE(frame.isNull());
}

} // namespace
