// copy over SQLite: records appended field by field with the key's value,
// what a failing record leaves, and the busy guard that holds the
// document's windows and timers while it works.
#include "runtime/cardfixture.h"
#include "runtime/data/sqldoc.h"
#include "runtime/windows/myfrm.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using decltest::SqlDoc;

// dst shares id and name with src but has batch where src has qty, so the copies meet a field
// missing on either side. In holes the record with no name sits between two good ones, which lets
// a test see what happens before and after a refusal.
const char* kSchema =
    "CREATE TABLE src (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER);"
    "INSERT INTO src VALUES (1, 'Alice', 5);"
    "INSERT INTO src VALUES (2, 'Bob', 6);"
    "INSERT INTO src VALUES (3, 'Carl', 7);"
    "CREATE TABLE empty (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER);"
    "CREATE TABLE dst (id INTEGER PRIMARY KEY, name VARCHAR(20), batch VARCHAR(10));"
    "CREATE TABLE strict (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, batch VARCHAR(10));"
    "CREATE TABLE holes (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER);"
    "INSERT INTO holes VALUES (1, 'Alice', 1);"
    "INSERT INTO holes VALUES (2, NULL, 2);"
    "INSERT INTO holes VALUES (3, 'Carl', 3)";

const QString kDecls = QStringLiteral(
    "<dbtable name=\"s\" tablename=\"src\"/><dbtable name=\"none\" tablename=\"empty\"/>"
    "<dbtable name=\"d\" tablename=\"dst\"/><dbtable name=\"strict\" tablename=\"strict\"/>"
    "<dbtable name=\"holes\" tablename=\"holes\"/>\n");

// Each row reads id|name|batch, with a NULL shown as nothing between the bars.
struct CopyCase {
    const char* copy;
    QStringList rows;  // of dst, or of strict for copies into it
};

TEST(CopyStatement, AppendsEveryRecordFieldByField) {
    // The key replaces what the source would give: with key name and value $(1+1), the expression
    // yields 2 and every name becomes 2, while batch stays empty. A key that matches no field is
    // ignored, and a missing source or destination copies nothing and logs nothing.
    const CopyCase cases[] = {
        {R"X(<copy source="s" dest="d" key="batch" value="7"/>)X", {"1|Alice|7", "2|Bob|7", "3|Carl|7"}},
        // the key is compared exactly
        {R"X(<copy source="s" dest="d" key="Batch" value="7"/>)X", {"1|Alice|", "2|Bob|", "3|Carl|"}},
        {R"X(<copy source="s" dest="d"/>)X", {"1|Alice|", "2|Bob|", "3|Carl|"}},
        {R"X(<copy source="s" dest="d" key="name" value="$(1+1)"/>)X", {"1|2|", "2|2|", "3|2|"}},
        {R"X(<copy source="nosuch" dest="d"/>)X", {}},
        {R"X(<copy source="s" dest="nosuch"/>)X", {}},
        {R"X(<copy dest="d"/>)X", {}},
        {R"X(<copy source="none" dest="d"/>)X", {}},
        {R"X(<copy source="s" dest="d" cnd="0"/>)X", {}},
    };
    for (const auto& c : cases) {
        SqlDoc doc(QString::fromUtf8(kSchema));
        doc.run(kDecls + QString::fromUtf8(c.copy));
        EXPECT_TRUE(doc.logLines().isEmpty()) << c.copy << doc.logLines().join('\n').toStdString();
        // Read by SQL from the database, so records that were merely appended and not posted would
        // be missing.
        EXPECT_EQ(doc.file.rows("select id, name, batch from dst order by id"), c.rows) << c.copy;
        // the last record is posted: nothing is left pending
        EXPECT_EQ(doc.ds("d")->state(), db::DataSetState::Browse) << c.copy;
    }
}

TEST(CopyStatement, ARecordTheDestinationRejectsEndsTheCopyAndKeepsTheOnesBefore) {
    SqlDoc doc(QString::fromUtf8(kSchema));
    QString error;
    try {
        // Alice is posted, then the second record fails because its name is NULL. Carl would be
        // acceptable but is not tried.
        doc.run(kDecls + QStringLiteral("<copy source=\"holes\" dest=\"strict\" key=\"batch\" value=\"b\"/>"
                                        "<setvar name=\"after\" value=\"1\"/>"));
    } catch (const db::DatabaseError& e) {
        error = e.message;
    }
    EXPECT_EQ(error, "Field 'name' must have a value");
    EXPECT_EQ(doc.var("after"), "");
    // Alice stays, so the copy is not undone as a whole when a later record fails.
    EXPECT_EQ(doc.file.rows("select id, name, batch from strict order by id"), QStringList{"1|Alice|b"});
}

// A document opened in a frame's tab, as a menu opens it, over the file.
struct NdiCopy {
    // Declared first and so destroyed last, because the child document uses its dialogs, log and
    // connection.
    SqlDoc frameDoc{QString::fromUtf8(kSchema)};
    TWap* child = new TWap();
    // The child can be deleted when its window closes. This pointer then turns null, which the raw
    // one beside it does not.
    QPointer<TWap> alive{child};
    int freed = 0;
    QPointer<TMDIFrame> frame;
    QPointer<TMyForm> form;

    NdiCopy() {
        // Ids 4 to 500 join the three rows of the schema, making 500 records, enough work for the
        // copy to process events along the way.
        frameDoc.file.exec("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                           "INSERT INTO src SELECT i, 'row ' || i, i FROM n");
        frameDoc.formStyle = QStringLiteral("SDI");
        frameDoc.beforeRun = [](TWap& wap) {
            wap.FontName = QStringLiteral("DejaVu Sans");
            wap.FontSize = 10;
        };
        frameDoc.run(QString(), QStringLiteral("type=\"MDI\" title=\"Frame\""));
        frame = qobject_cast<TMDIFrame*>(frameDoc.card()->NEO);
        // The slot captures this, so the fixture has to stay where it was built for as long as the
        // child lives.
        QObject::connect(child, &QObject::destroyed, [this] { ++freed; });
        child->Dialogs = &frameDoc.dialogs;
        child->FLogMessage = frameDoc.log.get();
        child->Connection = frameDoc.file.conn.get();
        child->FFormStyle = QStringLiteral("NDI");
        child->FCaption = QStringLiteral("Copy");
        child->TabSet = frameDoc.wap->TabSet;
        child->FontName = QStringLiteral("DejaVu Sans");
        child->FontSize = 10;
        // The timer runs card t, which adds 1 to ticks. The function stores ticks in during
        // straight after the copy, so during tells how many ticks got through while it worked.
        const QString deck = QStringLiteral(
            "<wml>\n"
            "<card id=\"c\" title=\"Copy\" ontimer=\"#t\"><dbtable name=\"s\" tablename=\"src\"/>"
            "<dbtable name=\"d\" tablename=\"dst\"/><setvar name=\"ticks\" val=\"0\"/><timer value=\"1\"/>\n"
            "<function id=\"copy\">\n<copy source=\"s\" dest=\"d\"/><setvar name=\"during\" value=\"ticks\"/></function>"
            "x<br/></card>\n"
            "<card id=\"t\" type=\"SUB\"><setvar name=\"ticks\" value=\"ticks+1\"/></card>\n"
            "</wml>");
        child->LoadFromString(deck);
        child->Parse(deck);
        child->Run();
        // form stays null unless the frame holds exactly one window, so the tests assert it before
        // use.
        if (frame && frame->MdiArea()->subWindowList().size() == 1)
            form = qobject_cast<TMyForm*>(frame->MdiArea()->subWindowList()[0]->widget());
    }
    // Windows are closed first and their deferred deletions delivered. If the child went with its
    // window, alive is null and the delete does nothing; otherwise it is freed here.
    ~NdiCopy() {
        if (form)
            form->close();
        if (frame)
            frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete alive.data();
    }
    TCard* card() const { return child->FDeck->GetCard(0); }
};

TEST(CopyStatementGui, WhileItCopiesTheDocumentKeepsItsWindowsAndSkipsItsTimers) {
    NdiCopy n;
    ASSERT_TRUE(n.frame);
    ASSERT_TRUE(n.form);
    bool stayed = false;
    // A timer of zero fires the next time events are processed. Go does not return before the copy
    // is done, so that happens inside the copy.
    QTimer::singleShot(0, qApp, [&] {
        // In the copy's own pump: closing the window and its frame is refused.
        n.form->close();
        n.frame->close();
        stayed = n.form && n.form->isVisible() && n.frame && n.frame->isVisible();
        // Waiting here processes events too, so a timer that was not held back would have time to
        // run card t.
        QTest::qWait(400);  // several ticks of the 100 ms timer
    });
    n.card()->Go("@copy");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(n.frameDoc.file.scalar("select count(*) from dst").toInt(), 500);
    // Still 0, although the wait was long enough for several ticks.
    EXPECT_EQ(n.child->Evaluator->GetVar(u"during").toString(), "0");
    ASSERT_FALSE(n.frameDoc.logLines().isEmpty());
    EXPECT_EQ(n.frameDoc.logLines()[0], "000004=c stays open while its card is busy");
    EXPECT_TRUE(n.form && n.form->isVisible());
    EXPECT_TRUE(n.frame && n.frame->isVisible());

    // Afterwards the windows close as before, and the document goes once.
    n.form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One destruction, and not two, shows that the refused close did not leave a second deletion
    // waiting.
    EXPECT_EQ(n.freed, 1);
    EXPECT_FALSE(n.alive);
    n.frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(n.frame && n.frame->isVisible());
}

TEST(CopyStatementGui, EveryPumpOfTheCopyLetsUserInputWait) {
    NdiCopy n;
    ASSERT_TRUE(n.form);
    QList<QEventLoop::ProcessEventsFlags> pumps;
    // The recorder stands in for the real pump and just notes the flags, so no events are
    // processed through it.
    n.child->EventPump = [&](QEventLoop::ProcessEventsFlags flags) { pumps << flags; };
    n.card()->Go("@copy");
    EXPECT_EQ(n.frameDoc.file.scalar("select count(*) from dst").toInt(), 500);
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(pumps.isEmpty());
    for (QEventLoop::ProcessEventsFlags f : pumps)
        EXPECT_EQ(f, QEventLoop::ExcludeUserInputEvents);
    // The busy count is back to zero, so windows and timers are no longer held after the copy.
    EXPECT_EQ(n.child->BusyCount, 0);
}

} // namespace
