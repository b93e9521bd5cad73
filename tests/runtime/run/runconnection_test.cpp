// The run's connection by DRIVER, the "Database Engine Error" of a
// connection that cannot be opened, and the order in which a run frees its
// document object and its connection.
#include "calc/mysys.h"
#include "common/files.h"
#include "platform/component/component.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/formatsettings.h"
#include "platform/strings/stringlist.h"
#include "runtime/run/runcommand.h"
#include "runtime/run/runconnection.h"
#include "runtime/document/logsink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Shared by the tests that read an ini file and open, or fail to open, a connection from it. Both
// the session list and the format settings are restored, because readSettings writes to both.
class RunConnection : public ::testing::Test {
protected:
    void SetUp() override { SessionList().clear(); }
    void TearDown() override {
        SessionList().clear();
        rtl::FormatSettings::reset();
    }
    QTemporaryDir dir;
};

using Kind = db::Connection::Kind;

// One ini file and the connection settings it must lead to. The fields after kind are compared
// only when kind holds a value.
struct DriverCase {
    QByteArray ini;
    std::optional<Kind> kind;  // nullopt: no connection
    QString server, database, user, password;
    bool unicode;
};

TEST_F(RunConnection, DriverNamesTheConnectionComparedExactly) {
    // DBX alone means no connection at all. A lower-case mydac or a DBX followed by a space
    // matches no known name and falls through to SQLite, as does a missing DRIVER. UNICODE=0 again
    // counts as set because the key is there.
    const DriverCase cases[] = {
        {"DRIVER=DBX\nDATABASE=x.db\n", std::nullopt, "", "", "", "", false},
        {"DRIVER=MSDAC\nSERVER=h,1433\nDATABASE=d\nUSERNAME=sa\nPASSWORD=pw\n", Kind::MsSql, "h,1433", "d", "sa", "pw",
         false},
        {"driver=MYDAC\nSERVER=h\nUNICODE=0\n", Kind::MySql, "h", "", "", "", true},
        {"DRIVER=MYDAC\nSERVER=h\n", Kind::MySql, "h", "", "", "", false},
        // values compare exactly: these are the embedded engine
        {"DRIVER=mydac\nDATABASE=shop.db\n", Kind::Sqlite, "", "shop.db", "", "", false},
        {"DRIVER=DBX \nDATABASE=shop.db\n", Kind::Sqlite, "", "shop.db", "", "", false},
        {"DATABASE=shop.db\nUSERNAME=u\nPASSWORD=p\n", Kind::Sqlite, "", "shop.db", "u", "p", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.ini"), c.ini));
        // The session password given here must not reach the connection: rows without a PASSWORD
        // line expect an empty password, and rows without USERNAME an empty user, whatever the
        // session list gets as defaults.
        const RunSettings settings = RunCommand::readSettings(dir.path(), "x");
        const auto s = DriverConnector::connectionSettings(settings, dir.path());
        // An assertion rather than an expectation, because c.kind is dereferenced below whenever s
        // has a value.
        ASSERT_EQ(s.has_value(), c.kind.has_value()) << c.ini.constData();
        if (!s)
            continue;
        EXPECT_EQ(s->kind, *c.kind) << c.ini.constData();
        EXPECT_EQ(s->server, c.server) << c.ini.constData();
        EXPECT_EQ(s->database, c.database) << c.ini.constData();
        EXPECT_EQ(s->user, c.user) << c.ini.constData();
        EXPECT_EQ(s->password, c.password) << c.ini.constData();
        EXPECT_EQ(s->unicode, c.unicode) << c.ini.constData();
        // The folder travels with the settings so that a relative DATABASE can be found beside the
        // deck.
        EXPECT_EQ(s->folder, dir.path());
    }
}

// A SERVER value and the host and port made of it. Port 0 means that none was split off.
struct ServerCase {
    QString driver, server;
    QString host;   // as the connection gets it
    int port;
};

TEST_F(RunConnection, ServerCarriesThePort) {
    // For MYDAC the blanks around the value go and the part after the colon becomes the port. An
    // IPv6 address needs brackets to carry one: "[::1]:3310" gives ::1 and 3310, while a bare
    // "::1" is taken whole as the host. For MSDAC the text is passed on unchanged, comma, instance
    // name and all.
    const ServerCase cases[] = {
        {"MYDAC", "db.example", "db.example", 0},
        {"MYDAC", " 127.0.0.1:3307 ", "127.0.0.1", 3307},
        {"MYDAC", "[::1]:3310", "::1", 3310},
        {"MYDAC", "[::1]", "::1", 0},
        {"MYDAC", "::1", "::1", 0},
        {"MSDAC", "sql1,1444", "sql1,1444", 0},   // read by the ODBC connection string
        {"MSDAC", "sql1\\inst", "sql1\\inst", 0},
    };
    for (const ServerCase& c : cases) {
        RunSettings settings;
        settings.driver = c.driver;
        settings.server = c.server;
        const auto s = DriverConnector::connectionSettings(settings, dir.path());
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->server, c.host) << c.server.toStdString();
        EXPECT_EQ(s->port, c.port) << c.server.toStdString();
    }
    // A port that is written must be usable: 99999 is beyond the 65535 a TCP port can hold, "x" is
    // no number, "h:" has nothing after the colon, and 0 is refused although it stands for "none"
    // in the result. The value is rejected with an exception instead of quietly losing its port.
    for (const char* bad : {"h:99999", "h:x", "h:", "[::1]:0"}) {
        RunSettings settings;
        settings.driver = "MYDAC";
        settings.server = bad;
        EXPECT_THROW(DriverConnector::connectionSettings(settings, dir.path()), db::DatabaseError) << bad;
    }
}

// The default connector, watched: what it opened, and whether the document
// object was gone when the connection went.
class WatchingConnector : public RunConnector {
public:
    // Keeps a plain pointer to the owner and does not own it, so the owner has to outlive the
    // connector.
    explicit WatchingConnector(QObject* owner) : owner_(owner) {}
    std::unique_ptr<db::Connection> open(const RunSettings& s, const QString& folder) override {
        ++calls;
        // May be null when the driver asks for no connection, so the result is checked before it
        // is watched.
        auto c = DriverConnector().open(s, folder);
        if (c) {
            opened = c->connected();
            // Taken now because the connection is gone by the time the test asks whether its name
            // is still registered.
            name = c->database().connectionName();
            // The lambda runs while the connection is being destroyed, so it reads only this
            // connector and the owner. The connector must therefore outlive the connections it
            // hands out.
            QObject::connect(c.get(), &QObject::destroyed, [this] {
                freed = true;
                documentsLeftAtFree = component::componentCount(owner_);
            });
        }
        return c;
    }
    QObject* owner_;
    int calls = 0;
    bool opened = false, freed = false;
    // Stays -1 until a connection is destroyed, which tells "never freed" from "freed with no
    // document left", the expected 0.
    int documentsLeftAtFree = -1;
    QString name;
};

TEST_F(RunConnection, EmbeddedEngineOpensTheFileBesideTheDeckAndFreesItAfterTheDocument) {
    {
        // The inner block ends the life of the query and the database handle before removeDatabase
        // below; Qt warns and leaves handles unusable if a connection is removed while still in
        // use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "build-shop");
        db.setDatabaseName(dir.filePath("shop.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table items(id integer primary key, name text)"));
        ASSERT_TRUE(q.exec("insert into items values(1, '茶')"));
    }
    QSqlDatabase::removeDatabase("build-shop");
    // No DRIVER line, so this is the embedded engine, and the bare file name has to be resolved
    // against the deck's folder.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.ini"), "DATABASE=shop.db\n"));

    // Declared before the connector and the run that point to it, so it is destroyed after both.
    QObject owner;
    WatchingConnector connector(&owner);
    dialogs::ScriptedService dlg;
    MemoryLogSink log;
    RunCommand run;
    run.dialogs = &dlg;
    run.log = &log;
    run.owner = &owner;
    run.connector = &connector;
    const auto out = run.run(dir.filePath("d.wml"), dir.path(), "<wml><card id=\"a\" type=\"SUB\"/></wml>");
    EXPECT_EQ(out.status, RunCommand::Status::Done);
    EXPECT_FALSE(out.connectionFailed);
    // No window was left open, so there is nothing to keep alive and no session is handed back.
    EXPECT_EQ(out.session, nullptr);
    EXPECT_TRUE(dlg.transcript().isEmpty());
    EXPECT_EQ(connector.calls, 1);
    EXPECT_TRUE(connector.opened);
    EXPECT_TRUE(connector.freed);
    // Counted at the moment the connection went: zero means the document object had already been
    // freed.
    EXPECT_EQ(connector.documentsLeftAtFree, 0);
    EXPECT_FALSE(QSqlDatabase::contains(connector.name));
}

TEST_F(RunConnection, NoSettingsFileNoConnection) {
    QObject owner;
    WatchingConnector connector(&owner);
    dialogs::ScriptedService dlg;
    RunCommand run;
    run.dialogs = &dlg;
    run.connector = &connector;
    const auto out = run.run(dir.filePath("d.wml"), dir.path(), "<wml><card id=\"a\" type=\"SUB\"/></wml>");
    EXPECT_FALSE(out.settingsRead);
    // Not even asked: without settings the run skips the connector, which differs from asking it
    // and getting null.
    EXPECT_EQ(connector.calls, 0);
    EXPECT_TRUE(dlg.transcript().isEmpty());
}

struct RefusedCase {
    const char* what;
    QByteArray ini;
    QString detail;  // "" : any reason, as long as there is one
};

TEST_F(RunConnection, ConnectionThatCannotBeOpenedShowsDatabaseEngineErrorAndTheRunGoesOn) {
    // The semicolon and the closing brace have a meaning in an ODBC connection string, so a
    // password with them shows whether it is carried through failures without ending up in a
    // message.
    const QString secret = "S3cr;et}x";
    // An empty DRIVER is the embedded engine, here with no file to open. The wrong port is caught
    // while the settings are built, before anything is contacted. For SQL Server the reason
    // depends on the ODBC installation of the machine, so any text that is not empty will do.
    const RefusedCase cases[] = {
        {"missing SQLite file", "DATABASE=missing.db\nPASSWORD=" + secret.toUtf8() + "\n",
         "Database file not found: " + dir.filePath("missing.db")},
        {"no SQLite file named", "DRIVER=\nDATABASE=\n", QString(db::msg::NoDatabaseFile)},
        {"a MySQL port that is no port", "DRIVER=MYDAC\nSERVER=127.0.0.1:port\nPASSWORD=" + secret.toUtf8() + "\n",
         "'port' is not a valid port in SERVER"},
        {"SQL Server on a closed port",
         "DRIVER=MSDAC\nSERVER=127.0.0.1,1\nDATABASE=d\nUSERNAME=sa\nPASSWORD=" + secret.toUtf8() + "\n", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(testsupport::writeFile(dir.filePath("quindle.ini"), c.ini));
        dialogs::ScriptedService dlg;
        MemoryLogSink log;
        RunCommand run;
        run.dialogs = &dlg;
        run.log = &log;
        // The card without an id gives the run a second, later error. Reaching it proves that the
        // failed connection did not end the run.
        const auto out = run.run(dir.filePath("d.wml"), dir.path(), "<wml>\n<card/></wml>");
        EXPECT_TRUE(out.connectionFailed) << c.what;
        // the run went on to the deck's own error
        EXPECT_EQ(out.error, "card without id") << c.what;
        // The connection failure goes to a dialog only; the log holds just the deck's error.
        EXPECT_EQ(log.lines(), QStringList({"000002=card without id"})) << c.what;
        // Two boxes in order: the connection first, then the deck. The size is asserted because
        // the first entry is read next.
        ASSERT_EQ(dlg.transcript().size(), 2) << c.what;
        const dialogs::Request& box = dlg.transcript()[0].request;
        EXPECT_EQ(box.kind, dialogs::Kind::Error) << c.what;
        EXPECT_EQ(box.text, "Database Engine Error") << c.what;
        if (c.detail.isEmpty())
            EXPECT_FALSE(box.detail.isEmpty()) << c.what;
        else
            EXPECT_EQ(box.detail, c.detail) << c.what;
        for (const auto& e : dlg.transcript())
            EXPECT_FALSE(e.request.text.contains(secret) || e.request.detail.contains(secret)) << c.what;
        EXPECT_FALSE(log.lines().join('\n').contains(secret)) << c.what;
        // SQLite by default creates a file it is told to open, so a mistyped name could leave an
        // empty database behind; the refusal has to come before that.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.db"))) << c.what;
    }
}

// The session password: the user's own file, first filled from the default
// file beside the program.
class SessionPassword : public ::testing::Test {
protected:
    // Starting without the user's file makes the first call of a test a real first use, whatever
    // an earlier test stored.
    void SetUp() override {
        QFile::remove(userConfigFile());
        ASSERT_TRUE(testsupport::writeFile(dir.filePath("defaults.conf"), "; shipped\n[Editor]\nSessionPassword=7romelka\n"));
    }
    void TearDown() override { QFile::remove(userConfigFile()); }
    QTemporaryDir dir;
};

TEST_F(SessionPassword, FirstUseCopiesTheDefaultIntoAFileOnlyTheUserCanRead) {
    // XDG_CONFIG_HOME has to be set for this check to mean anything: unset, the expected prefix
    // shrinks to "/QuindleKit/".
    EXPECT_TRUE(userConfigFile().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/QuindleKit/"));
    // The call does two things: it returns the default's value and creates the user's file, which
    // is examined next.
    EXPECT_EQ(sessionPasswordSetting(dir.filePath("defaults.conf")), "7romelka");
    ASSERT_TRUE(QFileInfo::exists(userConfigFile()));
    // The bits that group and others could hold. Masking with them leaves the owner's bits out, so
    // the comparison does not depend on those.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions file = QFile::permissions(userConfigFile());
    EXPECT_TRUE(file.testFlag(QFileDevice::ReadOwner));
    EXPECT_EQ(file & others, QFileDevice::Permissions());
    // The folder is closed to others as well, not just the file.
    EXPECT_EQ(QFile::permissions(QFileInfo(userConfigFile()).absolutePath()) & others, QFileDevice::Permissions());

    // changed by the user: the user's value stays, whatever the default says (a
    // value of another length: one process caches the file by its size and time)
    ASSERT_TRUE(testsupport::writeFile(userConfigFile(), "[Editor]\nSessionPassword=changed by the user\n"));
    EXPECT_EQ(sessionPasswordSetting(dir.filePath("defaults.conf")), "changed by the user");
}

TEST_F(SessionPassword, WithoutTheDefaultFileItIsEmptyAndTheSessionLeavesItOut) {
    EXPECT_EQ(sessionPasswordSetting(dir.filePath("none.conf")), QString());
    // With no default to copy, no empty user file is left behind that would later count as the
    // user's own choice.
    EXPECT_FALSE(QFileInfo::exists(userConfigFile()));
    QTemporaryDir deck;
    // The deck's ini has a PASSWORD of its own, so the absence checked below comes from the empty
    // setting and not from a key that was never there.
    ASSERT_TRUE(testsupport::writeFile(deck.filePath("quindle.ini"), "PASSWORD=dbpw\nX=1\n"));
    RunCommand::readSettings(deck.path(), sessionPasswordSetting(dir.filePath("none.conf")));
    // the file's PASSWORD line is the same key: the empty setting removes it
    EXPECT_EQ(SessionList().indexOfName(u"password"), -1);
    // Only the password line is dropped; other lines of the ini still arrive.
    EXPECT_EQ(SessionList().value(u"X"), "1");
    // This fixture does not clear the session list itself, so the test has to.
    SessionList().clear();
}

} // namespace
