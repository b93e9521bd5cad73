// The owner of a run: the document object and the connection stay until the
// run has returned and its last window has closed, and go in that order.
#include "platform/db/connection.h"
#include "runtime/document/mywap.h"
#include "runtime/run/runsession.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window that refuses to close while `refuse` is set (a card window with
// unsaved data whose question was answered Cancel).
class StubbornWindow : public QWidget {
public:
    // Read at the moment of closing, so a test can change its mind between two attempts.
    bool refuse = false;

protected:
    // Ignoring the event makes QWidget::close() return false and leaves the window open, which is
    // how a session learns of the refusal.
    void closeEvent(QCloseEvent* e) override {
        if (refuse)
            e->ignore();
        else
            e->accept();
    }
};

// Builds sessions whose parts report their own destruction to `freed`, so a test can compare the
// whole order as one list. The lambdas capture the fixture; sessions are locals of the test bodies
// and so are destroyed before it.
class RunSessionGui : public ::testing::Test {
protected:
    // A session holding a document object and an open SQLite connection;
    // `freed` records what went, in order.
    std::unique_ptr<RunSession> makeSession(RunHost* outer = nullptr) {
        auto s = std::make_unique<RunSession>(outer);
        // Handed over as a plain pointer through setWap; from then on the session frees it.
        auto* wap = new TWap();
        QObject::connect(wap, &QObject::destroyed, [this] { freed << "wap"; });
        s->setWap(wap);
        QFile f(dir.filePath("run.db"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));  // an empty file is an empty database
        f.close();
        db::Connection::Settings cs;
        cs.database = dir.filePath("run.db");
        auto c = std::make_unique<db::Connection>(cs);
        c->open();
        EXPECT_TRUE(c->connected());
        // Remembered while the connection is open, so that tests can later check that it has left
        // Qt's registry.
        connectionName = c->database().connectionName();
        QObject::connect(c.get(), &QObject::destroyed, [this] {
            freed << "connection";
            // the document object is gone before its connection
            EXPECT_TRUE(freed.contains("wap"));
        });
        s->setConnection(std::move(c));
        // Comes after both objects have gone when a run ends normally; a session that is simply
        // destroyed adds no such entry.
        QObject::connect(s.get(), &RunSession::released, [this] { freed << "released"; });
        return s;
    }
    // The returned pointer is not owned by the caller: the window deletes itself after closing and
    // must not be used once events have been processed. The name is captured as a bare pointer, so
    // pass a literal.
    StubbornWindow* window(const char* name) {
        auto* w = new StubbornWindow;
        w->setObjectName(name);
        w->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(w, &QObject::destroyed, [this, name] { freed << name; });
        w->show();
        return w;
    }
    // Windows that delete themselves on closing do so through a deferred delete, which
    // processEvents alone does not carry out here, so those events are sent explicitly. Several
    // rounds let work posted by one deletion be done in the next.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    QTemporaryDir dir;
    QStringList freed;
    QString connectionName;
};

TEST_F(RunSessionGui, WithoutWindowsTheRunIsFreedWhenItReturns) {
    auto s = makeSession();
    EXPECT_TRUE(s->active());
    EXPECT_TRUE(freed.isEmpty());
    // Everything is freed inside this call, with no event processing needed before the checks.
    s->runReturned();
    EXPECT_FALSE(s->active());
    EXPECT_EQ(freed, QStringList({"wap", "connection", "released"}));
    EXPECT_FALSE(QSqlDatabase::contains(connectionName));
}

TEST_F(RunSessionGui, WindowsLeftOpenKeepTheRunUntilTheLastCloses) {
    auto s = makeSession();
    StubbornWindow* frame = window("frame");
    StubbornWindow* other = window("other");
    // a modal window is inside Run: nothing to keep
    StubbornWindow modal;
    // Lives on the stack and therefore does not get the delete-on-close attribute. Reported as
    // modal, it is not counted: two windows remain below, not three.
    modal.show();
    EXPECT_EQ(s->windowShown(&modal, "m", true), RunHost::Close::LeaveOpen);
    EXPECT_EQ(s->windowShown(frame, "MDI", false), RunHost::Close::LeaveOpen);
    s->windowShown(other, "x", false);
    s->runReturned();
    // Gives any pending deletion the chance to happen, so that finding the session still active
    // means something.
    settle();
    EXPECT_TRUE(s->active());
    EXPECT_EQ(s->openWindows(), 2);
    ASSERT_NE(s->wap(), nullptr);
    ASSERT_NE(s->connection(), nullptr);

    // One of two windows goes. The list then holds just "frame", so neither the document object
    // nor the connection was freed early.
    frame->close();
    settle();
    EXPECT_TRUE(s->active());
    EXPECT_EQ(freed, QStringList({"frame"}));

    other->close();
    settle();
    EXPECT_FALSE(s->active());
    EXPECT_EQ(freed, QStringList({"frame", "other", "wap", "connection", "released"}));
    EXPECT_FALSE(QSqlDatabase::contains(connectionName));
}

TEST_F(RunSessionGui, ClosingTheWindowsOfARunStopsAtOneThatRefuses) {
    auto s = makeSession();
    StubbornWindow* frame = window("frame");
    StubbornWindow* child = window("child");
    // Registers the window directly, without asking for an answer as windowShown does.
    s->keepWindow(frame);
    s->keepWindow(child);
    s->runReturned();
    frame->refuse = true;
    // The child, kept last, closes although the frame, kept first, refuses. The refusal leaves the
    // session whole, so closing can be tried again.
    EXPECT_FALSE(s->closeWindows());  // the child closed, the frame refused
    settle();
    EXPECT_TRUE(s->active());
    EXPECT_EQ(freed, QStringList({"child"}));
    frame->refuse = false;
    EXPECT_TRUE(s->closeWindows());
    settle();
    EXPECT_EQ(freed, QStringList({"child", "frame", "wap", "connection", "released"}));
}

TEST_F(RunSessionGui, WindowsClosedBeforeRunReturnsDoNotHoldIt) {
    auto s = makeSession();
    StubbornWindow* w = window("w");
    s->windowShown(w, "x", false);
    // The session must forget a window that closes while Run is still going on, or it would wait
    // for it forever after the return.
    w->close();
    settle();
    EXPECT_TRUE(s->active());  // Run has not returned yet
    s->runReturned();
    EXPECT_FALSE(s->active());
}

TEST_F(RunSessionGui, DroppingAnActiveSessionClosesItsWindowsThenFreesInOrder) {
    auto s = makeSession();
    StubbornWindow* w = window("w");
    // Closing alone no longer deletes this window, so its entry in the list shows that the session
    // deletes what it still keeps.
    w->setAttribute(Qt::WA_DeleteOnClose, false);  // closed, still there
    s->keepWindow(w);
    s->runReturned();
    // The destructor does the whole work at once: window, document object, connection. No
    // "released" follows.
    s.reset();
    EXPECT_EQ(freed, QStringList({"w", "wap", "connection"}));
}

TEST_F(RunSessionGui, DocumentObjectFreedElsewhereIsNotFreedAgain) {
    auto s = makeSession();
    QPointer<TWap> wap = s->wap();
    // The session must notice this by itself: wap() turns null, and "wap" appears once in the
    // final list because nothing is deleted twice.
    delete wap.data();
    EXPECT_EQ(s->wap(), nullptr);
    s->runReturned();
    EXPECT_EQ(freed, QStringList({"wap", "connection", "released"}));
}

// Its answers differ from those of a session without a host (Ok, a path, true), so a forwarded
// answer can be told from a default one.
class RecordingHost : public RunHost {
public:
    Close windowShown(QWidget*, const QString& caption, bool) override {
        seen << "window " + caption;
        return Close::Ok;
    }
    void workbookSaved(const QString& path) override { seen << "workbook " + path; }
    QString printFile(const QString& card) override { return "/tmp/" + card + ".pdf"; }
    void printed(const QString& path, int pages) override { seen << QString("printed %1 %2").arg(path).arg(pages); }
    bool previewed(int pages) override {
        seen << QString("preview %1").arg(pages);
        return true;
    }
    QStringList seen;
};

TEST_F(RunSessionGui, AnswersLikeTheHostItWrapsOrLikeAUser) {
    // Declared before the session that points to it, so it outlives the session.
    RecordingHost outer;
    auto wrapped = makeSession(&outer);
    RunSession alone;
    StubbornWindow* w = window("w");
    EXPECT_EQ(wrapped->windowShown(w, "A", false), RunHost::Close::Ok);
    EXPECT_EQ(wrapped->printFile("c"), "/tmp/c.pdf");
    EXPECT_TRUE(wrapped->previewed(3));
    wrapped->printed("p.pdf", 2);
    wrapped->workbookSaved("b.xlsx");
    // printFile is missing from the list because the host answers it without recording it; its
    // returned path is what shows the forwarding.
    EXPECT_EQ(outer.seen, QStringList({"window A", "preview 3", "printed p.pdf 2", "workbook b.xlsx"}));
    EXPECT_EQ(alone.printFile("c"), QString());  // the printer chosen as usual
    EXPECT_FALSE(alone.previewed(3));            // the preview is shown
}

} // namespace
