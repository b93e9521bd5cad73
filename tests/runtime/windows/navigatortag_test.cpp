// The navigator tag: the pager in HTML output, and the data navigator on a
// card window with its hints, buttons, size, line and services.
#include "common/sqlite_file.h"
#include "controls/mydbctrls.h"
#include "runtime/cardfixture.h"
#include "runtime/windows/myfrm.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using cardtest::deck;
using cardtest::Doc;
using cardtest::raised;
using cardtest::SessionValues;
using controls::TDBNavigator;

// `count` rows registered as "T", open on the third row when there is one;
// every scroll is counted.
struct Rows {
    // Declared before ds because members are initialised in declaration order and ds is built on
    // the table.
    std::shared_ptr<qktest::MemTable> table;
    qktest::TableDataSet ds;
    int scrolls = 0;
    QPointer<TWap> wap;
    Rows(TWap& in, int count)
        : table([count] {
              auto t = qktest::MemTable::make("id:i,name:s20");
              for (int i = 1; i <= count; ++i)
                  t->add({i, QString("n%1").arg(i)});
              return t;
          }()),
          ds(table), wap(&in) {
        // The move to the third row comes before the scroll hooks are set, so scrolls starts at 0
        // whatever the opening position. With fewer than three rows the dataset stays where open()
        // left it.
        ds.open();
        if (count >= 3)
            ds.moveBy(2);
        // Both hooks add to the same counter, so a completed move counts twice; the pager test
        // needs only zero against non-zero.
        ds.afterScroll = [this](db::DataSet&) { ++scrolls; };
        ds.beforeScroll = [this](db::DataSet&) { ++scrolls; };
        in.DataSets.addObject(QStringLiteral("T"), &ds);
    }
    // Takes ds off the document's list before ds itself goes. The QPointer covers the case where
    // the document was freed first, as in the NDI test: wap is then null and there is no list left
    // to touch. The index is looked up again rather than remembered, since other entries may have
    // come or gone.
    ~Rows() {
        if (wap)
            if (const int i = wap->DataSets.indexOfObject(&ds); i >= 0)
                wap->DataSets.remove(i);
    }
};

// Page links from..to, `current` written plain.
QString links(int from, int to, int current) {
    // Pages count from 1, so a current of 0 matches none and every page becomes a link; the cases
    // use that for a page out of range or not given. When to is below from the result is empty.
    QString out;
    for (int k = from; k <= to; ++k)
        out += k == current ? QString("%1\r\n").arg(k) : QString("<a href=\"?pg=%1\">%1</a>\r\n").arg(k);
    return out;
}

// The expected links follow a window of at most twenty pages that begins ten before the current
// one and is pushed back inside 1..last. With 100 pages, page 50 gives 40..59, page 95 would begin
// at 85 but is held at 81 so that 100 ends the window, and page 5 begins at 1.
TEST(NavigatorTag, ThePagerCountsWithoutMovingTheDataset) {
    struct Case {
        int count;
        const char* attrs;
        QString html;
    };
    // The page count rounds up: 150 rows at ten a page make 15 pages, 151 make 16. A page beyond
    // the end is still printed as given, 9 of 5, but marks no link. The last row shows that
    // expressions in attributes are evaluated before they are read as numbers: $(5*2) is 10 and
    // $(49+1) is 50.
    const Case cases[] = {
        {1000, "line=\"10\" page=\"50\"", "[共 1000 筆資料, 頁 50 之 100] " + links(40, 59, 50)},
        {1000, "line=\"10\" page=\"95\"", "[共 1000 筆資料, 頁 95 之 100] " + links(81, 100, 95)},
        {1000, "line=\"10\" page=\"5\"", "[共 1000 筆資料, 頁 5 之 100] " + links(1, 20, 5)},
        {1000, "line=\"1\" page=\"1000\"", "[共 1000 筆資料, 頁 1000 之 1000] " + links(981, 1000, 1000)},
        {5, "line=\"10\" page=\"1\"", "[共 5 筆資料, 頁 1 之 1] 1\r\n"},
        {150, "line=\"10\" page=\"5\"", "[共 150 筆資料, 頁 5 之 15] " + links(1, 15, 5)},
        {150, "line=\"10\" page=\"6\"", "[共 150 筆資料, 頁 6 之 15] " + links(1, 15, 6)},
        {151, "line=\"10\" page=\"16\"", "[共 151 筆資料, 頁 16 之 16] " + links(1, 16, 16)},
        {50, "line=\"10\" page=\"9\"", "[共 50 筆資料, 頁 9 之 5] " + links(1, 5, 0)},
        {30, "line=\"10\"", "[共 30 筆資料, 頁 0 之 3] " + links(1, 3, 0)},
        {0, "line=\"10\" page=\"1\"", "[共 0 筆資料, 頁 1 之 0] "},
        {1000, "line=\"$(5*2)\" page=\"$(49+1)\"", "[共 1000 筆資料, 頁 50 之 100] " + links(40, 59, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + c.attrs);
        Doc doc;
        Rows rows(doc.wap, c.count);
        // Comparing the record number alone would miss a pager that walks the rows and then
        // returns; the scroll count checked below catches that too.
        const int recNo = rows.ds.recNo();
        // The x and y around the tag pin down where its output begins and ends.
        doc.load(deck(QString("x<navigator dataset=\"T\" %1/>y").arg(c.attrs)));
        doc.wap.Run();
        EXPECT_EQ(doc.wap.HTML, "x" + c.html + "y");
        EXPECT_EQ(rows.ds.recNo(), recNo);
        EXPECT_EQ(rows.scrolls, 0);
        EXPECT_TRUE(doc.log.lines().isEmpty());
    }
}

// Three outcomes are told apart: a line that is missing, zero or negative is logged and the run
// goes on; a dataset that is missing or unknown is passed over without a log entry; text that is
// no number, or a closed dataset, ends the run with an error.
TEST(NavigatorTag, WhatWritesNothingAndWhatEndsTheRun) {
    struct Case {
        const char* body;
        const char* error;   // the error that ends the run; "" none
        QStringList log;
    };
    const QString noLine = QStringLiteral("000002=navigator: line must be a positive number");
    // The pair of "Nope" rows shows the order of the checks: with line="10" the unknown dataset is
    // passed over, yet line="ten" still raises, so the number is converted before the unknown name
    // can end the tag.
    const Case cases[] = {
        {"<navigator dataset=\"T\" page=\"1\"/>", "", {noLine}},
        {"<navigator dataset=\"T\" line=\"0\" page=\"1\"/>", "", {noLine}},
        {"<dbnavigator dataset=\"T\" line=\"-10\" page=\"1\"/>", "", {noLine}},
        {"<navigator line=\"10\" page=\"1\"/>", "", {}},
        {"<navigator dataset=\"Nope\" line=\"10\" page=\"1\"/>", "", {}},
        {"<navigator dataset=\"T\" line=\"10\" page=\"x\"/>",
         "Could not convert variant of type (UnicodeString) into type (Integer)", {}},
        {"<navigator dataset=\"Nope\" line=\"ten\"/>",
         "Could not convert variant of type (UnicodeString) into type (Integer)", {}},
        {"<navigator dataset=\"Closed\" line=\"10\" page=\"1\"/>",
         "Cannot perform this operation on a closed dataset", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Doc doc;
        Rows rows(doc.wap, 12);
        // Shares the table with rows but is not opened, so only its state differs from "T".
        qktest::TableDataSet closed(rows.table);
        doc.wap.DataSets.addObject(QStringLiteral("Closed"), &closed);
        doc.load(deck(QString("a<br/>") + c.body + "b"));
        EXPECT_EQ(raised([&] { doc.wap.Run(); }), c.error);
        // A non-empty error means the run stopped at the tag: the text before it stays in the
        // output and the "b" after it is not written.
        EXPECT_EQ(doc.wap.HTML, *c.error ? "a<br/>" : "a<br/>b");
        EXPECT_EQ(doc.log.lines(), c.log);
        // closed is destroyed before doc, so its entry must leave the list first or the list would
        // hold a dangling pointer.
        doc.wap.DataSets.remove(doc.wap.DataSets.indexOfObject(&closed));
    }
}

// ---- on a card window --------------------------------------------------------------------

struct WindowDoc : Doc {
    // The base Doc is constructed first, so wap exists when rows registers with it, and rows is
    // destroyed while wap is still there.
    Rows rows{wap, 4};
    WindowDoc() {
        // Rows opens on the third record; the window tests start from the first, where the First
        // button is disabled and Next leads to record 2.
        rows.ds.first();
        windows.answer = RunHost::Close::Ok;
        wap.FontName = QStringLiteral("DejaVu Sans");
        wap.FontSize = 10;
    }
    // Runs the body inside a data source over "T"; `look` sees the window
    // and its one navigator while the window is up.
    void run(const QString& body, const std::function<void(TMyForm*, TDBNavigator*)>& look) {
        // Without this flag a window that failed to appear would let the test pass, as none of the
        // checks inside look would run. It is set before the ASSERT, which leaves only the lambda
        // when it fails.
        bool looked = false;
        windows.look = [&](QWidget* window) {
            looked = true;
            const QList<TDBNavigator*> bars = window->findChildren<TDBNavigator*>();
            ASSERT_EQ(bars.size(), 1);
            look(qobject_cast<TMyForm*>(window), bars[0]);
        };
        load(deck("<datasource name=\"s\" dataset=\"T\">" + body + "</datasource>", "title=\"People\""));
        wap.Run();
        EXPECT_TRUE(looked);
    }
};

QStringList tooltips(const TDBNavigator* nav) {
    QStringList out;
    for (int i = 0; i < TDBNavigator::ButtonCount; ++i)
        out << nav->button(TDBNavigator::TNavigateBtn(i))->toolTip();
    return out;
}

TEST(NavigatorTagGui, HintsInTheSessionsLanguage) {
    // The order is that of the button numbers, since tooltips() reads the buttons from 0 upwards
    // and is compared with the same list.
    const QStringList english = {"First", "Prior", "Next", "Last", "Insert", "Delete",
                                 "Edit", "Post", "Cancel", "Refresh", "Apply", "Find"};
    struct Case {
        QStringList session;
        QStringList hints;
    };
    // The value must match exactly: "TW" in capitals falls back to English, as does a session
    // without a language.
    const Case cases[] = {
        {{"LANGUAGE=tw"},
         {"首筆", "上筆", "下筆", "末筆", "新增", "刪除", "編輯", "儲存", "取消", "更新", "要求", "尋找"}},
        {{"LANGUAGE=cn"},
         {"首笔", "上笔", "下笔", "末笔", "新增", "删除", "编辑", "储存", "取消", "更新", "要求", "寻找"}},
        {{"language=en"}, english},
        {{"LANGUAGE=TW"}, english},
        {{"ip=x"}, english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session.join(' ').toStdString());
        SessionValues session(c.session);
        WindowDoc doc;
        doc.run("<navigator/>", [&](TMyForm*, TDBNavigator* nav) {
            EXPECT_EQ(nav->hints(), c.hints);
            EXPECT_EQ(tooltips(nav), c.hints);
        });
    }
}

TEST(NavigatorTagGui, ElevenButtonsOrTwelveUnderDbx) {
    for (const char* driver : {"", "MYDAC", "DBX"}) {
        SCOPED_TRACE(driver);
        WindowDoc doc;
        doc.wap.FDriver = QString::fromLatin1(driver);
        const bool dbx = doc.wap.FDriver == "DBX";
        doc.run("<navigator/>", [&](TMyForm*, TDBNavigator* nav) {
            // One bit per button: 0xFFF has all twelve, and 0xBFF lacks bit 10, the apply-updates
            // button.
            EXPECT_EQ(nav->visibleButtons(), TDBNavigator::TNavButtonSet::fromInt(dbx ? 0xFFF : 0xBFF));
            EXPECT_EQ(nav->button(TDBNavigator::nbApplyUpdates)->isVisible(), dbx);
            EXPECT_TRUE(nav->button(TDBNavigator::nbCancelUpdates)->isVisible());
            // Both widths divide evenly among the visible buttons: 11 of 50 make 550, 12 of 46
            // make 552.
            EXPECT_EQ(nav->size(), QSize(dbx ? 552 : 550, 40));
        });
    }
}

TEST(NavigatorTagGui, TheBarOnItsLineBoundToTheCardsSource) {
    WindowDoc doc;
    // The tag's own datasource attribute names something else, yet the bar is expected on "s", the
    // source that encloses it.
    doc.run("<navigator datasource=\"other\"/>", [&](TMyForm* form, TDBNavigator* nav) {
        TCard* c = doc.card("c");
        // SP packs the line's height and width into one number, height * 10000 + width: 40 and 550
        // give 400550.
        EXPECT_EQ(c->Pen.markers.lines(), QStringList({"SP=400550", "NAVIGATOR="}));
        EXPECT_EQ(nav->parentWidget(), form->RecordPanel());
        EXPECT_EQ(nav->geometry(), QRect(0, 0, 550, 40));
        const int s = doc.wap.DataSources.indexOf(QStringLiteral("s"));
        ASSERT_GE(s, 0);
        EXPECT_EQ(nav->dataSource(), doc.wap.DataSources.object(s));
        EXPECT_EQ(nav->dataSource()->dataSet(), &doc.rows.ds);
        EXPECT_TRUE(nav->objectName().isEmpty());
        EXPECT_TRUE(nav->flat());
        EXPECT_TRUE(nav->showHint());
        EXPECT_TRUE(nav->isVisible());
        EXPECT_FALSE(nav->button(TDBNavigator::nbFirst)->isEnabled());   // on the first record
        EXPECT_TRUE(nav->button(TDBNavigator::nbNext)->isEnabled());
        QTest::mouseClick(nav->button(TDBNavigator::nbNext), Qt::LeftButton);
        EXPECT_EQ(doc.rows.ds.recNo(), 2);
    });

    // A label after the bar continues the line to its right.
    WindowDoc after;
    after.run("<navigator/>Name:", [&](TMyForm* form, TDBNavigator* nav) {
        QLabel* label = form->RecordPanel()->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        // The label adds its width to the line while the bar's 40 remains the height, and the
        // label is centred in that height.
        EXPECT_EQ(after.card("c")->Pen.markers.lines(),
                  QStringList({QString("SP=%1").arg(40 * 10000 + 550 + label->width()), "NAVIGATOR=", "LABEL="}));
        EXPECT_EQ(label->x(), 550);
        EXPECT_EQ(label->y(), (40 - label->height()) / 2);
        EXPECT_EQ(nav->geometry(), QRect(0, 0, 550, 40));
    });
    EXPECT_TRUE(after.log.lines().isEmpty());
}

TEST(NavigatorTagGui, WithoutADataSourceTheBarHasNone) {
    WindowDoc doc;
    bool looked = false;
    doc.windows.look = [&](QWidget* window) {
        looked = true;
        auto* nav = window->findChild<TDBNavigator*>();
        ASSERT_NE(nav, nullptr);
        EXPECT_EQ(nav->dataSource(), nullptr);
        for (int i = 0; i < TDBNavigator::ButtonCount; ++i)
            EXPECT_FALSE(nav->button(TDBNavigator::TNavigateBtn(i))->isEnabled()) << i;
    };
    // The deck is loaded directly, not through WindowDoc::run, which would wrap the tag in a data
    // source.
    doc.load(deck("<navigator/>", "title=\"People\""));
    doc.wap.Run();
    EXPECT_TRUE(looked);
    EXPECT_TRUE(doc.log.lines().isEmpty());
}

TEST(NavigatorTagGui, AnMdiFrameLogsTheBarAndIgnoresIt) {
    Doc doc;
    doc.load(deck("<navigator/>", "type=\"MDI\""));
    doc.wap.Run();
    EXPECT_EQ(doc.log.lines(), QStringList({"000002=navigator ignored: the card has no window for controls"}));
    ASSERT_NE(doc.card("c")->NEO, nullptr);
    EXPECT_TRUE(doc.card("c")->NEO->findChildren<TDBNavigator*>().isEmpty());
    doc.card("c")->NEO->close();
    // Deferred deletions wait for an event loop, so they are delivered by hand while doc still
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The bar reports through the document: its errors are logged and shown
// once, the delete guard's refusal says nothing.
TEST(NavigatorTagGui, TheDocumentsServicesAndTheDeleteGuard) {
    // Declared before doc so that the connection lent to the document outlives it.
    qktest::SqliteFile file;
    file.exec("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL)");
    file.exec("INSERT INTO people VALUES (1, 'Ann')");
    file.exec("INSERT INTO people VALUES (2, 'Bob')");
    Doc doc;
    doc.wap.Connection = file.conn.get();
    doc.wap.FState = 0;
    doc.windows.answer = RunHost::Close::Ok;
    doc.windows.look = [&](QWidget* window) {
        auto* nav = window->findChild<TDBNavigator*>();
        ASSERT_NE(nav, nullptr);
        QTest::mouseClick(nav->button(TDBNavigator::nbDelete), Qt::LeftButton);
        EXPECT_EQ(doc.shown(), QStringList({"okcancel: Delete record?"}));
        EXPECT_TRUE(doc.log.lines().isEmpty());
        EXPECT_EQ(file.scalar("SELECT count(*) FROM people").toInt(), 2);

        db::DataSet* ds = nav->dataSource()->dataSet();
        // Clearing a NOT NULL column makes the post fail. The current line is set to 9 so the log
        // entry can be recognised by its 000009 prefix.
        ds->edit();
        ds->fieldByName("name")->clear();
        doc.wap.SetCurrentLine(9);
        QTest::mouseClick(nav->button(TDBNavigator::nbPost), Qt::LeftButton);
        EXPECT_EQ(doc.shown(), QStringList({"okcancel: Delete record?", "error: Field 'name' must have a value"}));
        EXPECT_EQ(doc.log.lines(), QStringList({"000009=Field 'name' must have a value"}));
        // Drops the failed edit so that the window does not close with a record still being
        // edited.
        ds->cancel();
    };
    doc.load(deck("\n<dbtable name=\"people\" tablename=\"people\">\n"
                  "<onevent type=\"beforedelete\"><setvar name=\"ran\" value=\"1\"/></onevent>\n"
                  "</dbtable>\n<datasource name=\"s\" dataset=\"people\"><navigator/></datasource>",
                  "title=\"People\""));
    doc.wap.Run();
    EXPECT_EQ(doc.windows.shown, QStringList({"People modal"}));
    EXPECT_EQ(file.scalar("SELECT count(*) FROM people").toInt(), 2);
    // The beforedelete script would have set ran to 1; an empty value shows that it did not run
    // for the refused delete.
    EXPECT_EQ(var::VarToStr(doc.ev().GetVar(u"ran")), "");
}

// Closing an NDI window frees the card's data sources before the window:
// the bar lets go of its source, then goes with the window and the document.
TEST(NavigatorTagGui, AnNdiWindowWithTheBarClosesCleanly) {
    cardtest::MdiFrame mdi;
    ASSERT_NE(mdi.frame, nullptr);
    TWap* child = mdi.newDocument();
    // Guarded pointers turn null when their object is destroyed, which lets the test check for
    // deletion without touching freed memory.
    const QPointer<TWap> alive(child);
    Rows rows(*child, 4);
    child->LoadFromString(deck("<datasource name=\"s\" dataset=\"T\"><navigator/></datasource>", "title=\"People\""));
    child->Run();
    TMyForm* form = mdi.onlyForm();
    ASSERT_NE(form, nullptr);
    const QPointer<TDBNavigator> nav = form->findChild<TDBNavigator*>();
    ASSERT_FALSE(nav.isNull());
    QTest::mouseClick(nav->button(TDBNavigator::nbLast), Qt::LeftButton);
    EXPECT_EQ(rows.ds.recNo(), 4);

    form->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(nav.isNull());
    // Moving the dataset notifies whatever is still attached, so a bar or source left bound to it
    // would be reached here after being freed.
    rows.ds.first();   // nothing left listens
    mdi.frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mdi.doc.shown().isEmpty());
}

} // namespace
