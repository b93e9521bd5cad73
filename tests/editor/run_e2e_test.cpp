// The Run command end to end in the editor offscreen: the deck in the
// current tab, its settings file, the output pane's lines keyed by source
// line (whatever the file's line ends), the result pane, and the run's
// connection.
#include "common/mariadb_server.h"
#include "editor/outputpane.h"
#include "editor_fixture.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextBlock>

using editortest::EditorFixture;

namespace {

class RunCommandE2E : public EditorFixture {
protected:
    QStringList outputLines() const {
        const QString text = form->Memo1()->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    // Opens the deck written to the temporary folder and runs it.
    void openAndRun(const QByteArray& deck) {
        ASSERT_TRUE(testsupport::writeFile(path("deck.wml"), deck));
        ASSERT_TRUE(form->LoadDocument(path("deck.wml")));
        trigger("FileRunCmd");
    }
    // Something an earlier run left in both panes.
    void earlierRun() {
        form->Memo1()->add("000001", "earlier");
        form->Memo2()->setPlainText("earlier result");
    }
};

// Line 4 holds an expression that fails; line 5 writes HTML.
QByteArray deckFailingOnLine4(const char* eol) {
    QByteArray d;
    for (const char* line : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<wml>", "<card id=\"a\" type=\"sub\">",
                             "<setvar name=\"x\" value=\"$(1+)\"/>", "<![CDATA[y=$(6*7)]]>", "</card>", "</wml>"})
        d += QByteArray(line) + eol;
    return d;
}

TEST_F(RunCommandE2E, ResultPaneAndLogLineKeyedBySourceLineForEveryKindOfLineEnd) {
    start();
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        const std::string what = QByteArray(eol).toHex().toStdString();
        answers();
        earlierRun();
        ASSERT_TRUE(testsupport::writeFile(path("quindle.ini"), "DRIVER=DBX\r\n"));
        openAndRun(deckFailingOnLine4(eol));
        EXPECT_EQ(form->Memo2()->toPlainText(), "<font color=\"#ff0000\">@</font>y=42") << what;
        const QStringList lines = outputLines();
        ASSERT_EQ(lines.size(), 1) << what << " " << lines.join(" | ").toStdString();
        EXPECT_TRUE(lines[0].startsWith("000004=") && lines[0].size() > 7) << lines[0].toStdString();
        EXPECT_TRUE(dlg.transcript().isEmpty()) << asked().join(" | ").toStdString();
        EXPECT_EQ(form->ActiveRun(), nullptr);

        // the log line takes the editor to line 4
        form->show();
        QCoreApplication::processEvents();
        const QRect r = form->Memo1()->cursorRect(QTextCursor(form->Memo1()->document()->firstBlock()));
        QTest::mouseClick(form->Memo1()->viewport(), Qt::LeftButton, {}, r.center() + QPoint(2, 0));
        int line = -1, index = -1;
        form->Editor()->getCursorPosition(&line, &index);
        EXPECT_EQ(line, 3) << what;
        form->hide();
    }
}

TEST_F(RunCommandE2E, WithoutSettingsFileNothingReachesThePanes) {
    start();
    earlierRun();
    openAndRun(deckFailingOnLine4("\n"));
    EXPECT_EQ(outputLines(), QStringList({"000001=earlier"}));
    EXPECT_EQ(form->Memo2()->toPlainText(), "earlier result");
    EXPECT_TRUE(dlg.transcript().isEmpty()) << asked().join(" | ").toStdString();
}

TEST_F(RunCommandE2E, ErrorRaisedOutOfTheRunIsLoggedAndShownOnce) {
    start();
    earlierRun();
    ASSERT_TRUE(testsupport::writeFile(path("quindle.ini"), "DRIVER=DBX\n"));
    openAndRun("<wml>\n<card id=\"a\" type=\"sub\"/>\n\n<card title=\"no id\"/>\n</wml>\n");
    EXPECT_EQ(outputLines(), QStringList({"000004=card without id"}));
    EXPECT_EQ(form->Memo2()->toPlainText(), "earlier result");
    EXPECT_EQ(asked(), QStringList({"error: card without id"}));
}

// Nesting a hundred thousand levels deep ends the run with its message and
// leaves the editor and another tab's unsaved text as they were.
TEST_F(RunCommandE2E, DeepNestingEndsTheRunNotTheEditor) {
    struct Case {
        const char* what;
        QByteArray deck;
        QStringList log;
        QStringList shown;
    };
    auto nested = [](const QByteArray& open, const QByteArray& close, int n) {
        return "<wml>\n<card id=\"a\" type=\"sub\">\n" + (open + '\n').repeated(n) + close.repeated(n) +
               "\n</card>\n</wml>\n";
    };
    const Case cases[] = {
        {"elements", nested("<q>", "</q>", 100000), {}, {"error: " + path("deck.wml") + ":5001:1: Elements nested too deep"}},
        {"statements", nested("<b>", "</b>", 600), {"000503=statements nested too deep"},
         {"error: statements nested too deep"}},
        {"an expression",
         "<wml>\n<card id=\"a\" type=\"sub\">\n<x v=\"$(" + QByteArray(100000, '(') + "1" + QByteArray(100000, ')') +
             ")\"/>\n</card>\n</wml>\n",
         {"000003=Expression nested too deep"}, {}},
    };
    start();
    trigger("FileNewCmd");
    DocumentPanel* unsaved = form->DockPanel();
    unsaved->view()->setText("unsaved work");
    ASSERT_TRUE(testsupport::writeFile(path("quindle.ini"), "DRIVER=DBX\n"));
    for (const Case& c : cases) {
        answers();
        openAndRun(c.deck);
        EXPECT_EQ(outputLines(), c.log) << c.what;
        EXPECT_EQ(asked(), c.shown) << c.what;
        EXPECT_EQ(form->ActiveRun(), nullptr) << c.what;
    }
    ASSERT_TRUE(form->Panels().contains(unsaved));
    EXPECT_EQ(unsaved->view()->text(), "unsaved work");
    EXPECT_TRUE(unsaved->view()->isModified());
}

TEST_F(RunCommandE2E, NewDocumentTakesTheSettingsFileOfTheCurrentDirectory) {
    start();
    trigger("FileNewCmd");
    form->Editor()->setText("<wml><card id=\"a\" type=\"sub\"/></wml>");
    ASSERT_TRUE(testsupport::writeFile(path("quindle.ini"), "DRIVER=DBX\nFONTSIZE=abc\n"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    earlierRun();
    trigger("FileRunCmd");
    QDir::setCurrent(before);
    EXPECT_EQ(outputLines(), QStringList({"000000='abc' is not a valid integer value"}));
    EXPECT_EQ(asked(), QStringList({"error: 'abc' is not a valid integer value"}));
    EXPECT_EQ(SessionList().value(u"FONTSIZE"), "abc");
}

TEST_F(RunCommandE2E, NoDocumentNoRun) {
    start();
    form->Editor()->setModified(false);
    form->Documents()->tabCloseRequested(0);
    ASSERT_EQ(form->Editor(), nullptr);
    ASSERT_TRUE(testsupport::writeFile(path("quindle.ini"), "DATABASE=missing.db\n"));
    trigger("FileRunCmd");
    EXPECT_TRUE(dlg.transcript().isEmpty());
    EXPECT_TRUE(SessionList().toStringList().isEmpty());
}

struct DriverCase {
    const char* what;
    QByteArray ini;
    bool engineError;
};

TEST_F(RunCommandE2E, ConnectionByDriverAndTheDatabaseEngineError) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "e2e-shop");
        db.setDatabaseName(path("shop.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table items(id integer primary key, name text)"));
        ASSERT_TRUE(q.exec("insert into items values(1, '茶')"));
    }
    QSqlDatabase::removeDatabase("e2e-shop");
    const QByteArray secret = "pw;S3cr}et";
    const DriverCase cases[] = {
        {"SQLite file beside the deck", "DATABASE=shop.db\nUSERNAME=u\nPASSWORD=" + secret + "\n", false},
        {"no connection", "DRIVER=DBX\n", false},
        {"missing SQLite file", "DATABASE=missing.db\nPASSWORD=" + secret + "\n", true},
        {"refused SQL Server", "DRIVER=MSDAC\nSERVER=127.0.0.1,1\nUSERNAME=sa\nPASSWORD=" + secret + "\n", true},
    };
    start();
    for (const auto& c : cases) {
        answers();
        earlierRun();
        ASSERT_TRUE(testsupport::writeFile(path("quindle.ini"), c.ini));
        openAndRun("<wml>\n<card id=\"a\" type=\"sub\"/>\n</wml>\n");
        // the output pane was cleared by the settings file; the run went on,
        // and its empty result left the result pane as it was
        EXPECT_EQ(outputLines(), QStringList()) << c.what;
        EXPECT_EQ(form->Memo2()->toPlainText(), "earlier result") << c.what;
        if (c.engineError) {
            ASSERT_EQ(dlg.transcript().size(), 1) << c.what;
            const dialogs::Request& box = dlg.transcript()[0].request;
            EXPECT_EQ(box.kind, dialogs::Kind::Error) << c.what;
            EXPECT_EQ(box.text, "Database Engine Error") << c.what;
            EXPECT_FALSE(box.detail.isEmpty()) << c.what;
            EXPECT_FALSE(box.detail.contains(QString::fromUtf8(secret))) << c.what;
        } else {
            EXPECT_TRUE(dlg.transcript().isEmpty()) << asked().join(" | ").toStdString();
        }
        EXPECT_FALSE(form->Memo1()->toPlainText().contains(QString::fromUtf8(secret))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(path("missing.db"))) << c.what;
        EXPECT_EQ(QSqlDatabase::connectionNames(), QStringList()) << c.what;
    }
}

// DRIVER=MYDAC through the settings file, against the MariaDB server the
// tests start: the deck's table opens on the run's connection and Unicode
// text comes back as it was stored.
TEST_F(RunCommandE2E, MariaDbBySettingsReadsUnicodeBack) {
    QK_REQUIRE_MARIADB(server);
    const QString db = server.createDatabase();
    ASSERT_EQ(server.rootExec("CREATE TABLE " + db + ".items (id INT PRIMARY KEY, name VARCHAR(20));\n"
                              "INSERT INTO " + db + ".items VALUES (1, '\u8336\u8449 caf\u00e9'), (2, 'x')"),
              QString());
    const QByteArray secret = "Secr;et}";
    ASSERT_TRUE(testsupport::writeFile(path("quindle.ini"),
                                       QString("DRIVER=MYDAC\nSERVER=127.0.0.1:%1\nDATABASE=%2\nUSERNAME=root\n"
                                               "PASSWORD=\nUNICODE=1\n")
                                           .arg(server.port())
                                           .arg(db)
                                           .toUtf8()));
    start();
    answers();
    openAndRun("<wml>\n<card id=\"a\" type=\"sub\">\n<dbtable name=\"items\" tablename=\"items\"/>\n"
               "<![CDATA[$(items.COUNT) rows, first $items.name]]>\n</card>\n</wml>\n");
    EXPECT_TRUE(dlg.transcript().isEmpty()) << asked().join(" | ").toStdString();
    EXPECT_EQ(outputLines(), QStringList());
    EXPECT_EQ(form->Memo2()->toPlainText(), QString::fromUtf8("2 rows, first \u8336\u8449 caf\u00e9"));

    // the same settings with a wrong password: the engine error, and the
    // password nowhere
    ASSERT_EQ(server.rootExec("CREATE USER 'e2e_" + db + "'@'127.0.0.1' IDENTIFIED BY 'right'"), QString());
    ASSERT_TRUE(testsupport::writeFile(path("quindle.ini"),
                                       QString("DRIVER=MYDAC\nSERVER=127.0.0.1:%1\nDATABASE=%2\nUSERNAME=e2e_%2\n"
                                               "PASSWORD=%3\n")
                                           .arg(server.port())
                                           .arg(db, QString::fromUtf8(secret))
                                           .toUtf8()));
    answers();
    trigger("FileRunCmd");
    ASSERT_EQ(dlg.transcript().size(), 1) << asked().join(" | ").toStdString();
    const dialogs::Request& box = dlg.transcript()[0].request;
    EXPECT_EQ(box.text, "Database Engine Error");
    EXPECT_FALSE(box.detail.contains(QString::fromUtf8(secret))) << box.detail.toStdString();
    EXPECT_FALSE(form->Memo1()->toPlainText().contains(QString::fromUtf8(secret)));
    EXPECT_FALSE(form->Memo2()->toPlainText().contains(QString::fromUtf8(secret)));
}

TEST_F(RunCommandE2E, WelcomeDeckRunsOverTheSampleDatabase) {
    const QString folder = QStringLiteral(QK_SOURCE_DIR "/examples");
    {
        // the database the build made from examples/*.sql
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sample");
        db.setDatabaseName(folder + "/quindle.db");
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("select count(*), max(case when id = 2 then purpose end) from tags"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 5);
        EXPECT_EQ(q.value(1).toString(), "a query over the run's database");
    }
    QSqlDatabase::removeDatabase("sample");
    start({folder + "/welcome.wml"});
    EXPECT_EQ(tabTexts(), QStringList({"welcome.wml", "quindle1.wml"}));
    form->Documents()->setCurrentIndex(0);
    earlierRun();
    trigger("FileRunCmd");
    EXPECT_TRUE(dlg.transcript().isEmpty()) << asked().join(" | ").toStdString();
    EXPECT_EQ(outputLines(), QStringList());
    const QString html = form->Memo2()->toPlainText();
    EXPECT_TRUE(html.startsWith("<h1>Welcome to QuindleKit</h1>\n<p>This deck ran on ")) << html.toStdString();
    EXPECT_TRUE(html.contains(" for the user admin.</p>")) << html.toStdString();
    EXPECT_TRUE(html.contains("6 times 7 is 42.</p>")) << html.toStdString();
    EXPECT_TRUE(html.contains("holds 5 tags; the first is\n<b>card</b>: a window, a report or a page.</p>"))
        << html.toStdString();
    EXPECT_EQ(SessionList().value(u"DATABASE"), "quindle.db");
    EXPECT_EQ(SessionList().value(u"EditMask"), "!9999/99/99;1;");
}

} // namespace
