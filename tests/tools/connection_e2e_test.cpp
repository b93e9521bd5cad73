// The runner reads quindle.ini beside the deck and opens the connection that
// DRIVER names: a refused connection shows "Database Engine Error" with the
// reason as its detail and the run goes on; the password is nowhere in what
// the run writes.
#include "common/mariadb_server.h"
#include "common/sqlite_file.h"
#include "common/wmlrun_process.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::runWmlrun;
using testsupport::writeFile;

namespace {

const QByteArray kDeck = "<wml>\r\n<card id=\"a\" type=\"SUB\"><![CDATA[ran as $username]]></card>\r\n</wml>\r\n";

struct Ran {
    int status;
    QString out, err;
};

Ran run(const QString& folder, const QByteArray& ini) {
    EXPECT_TRUE(writeFile(QDir(folder).filePath("deck.wml"), kDeck));
    EXPECT_TRUE(writeFile(QDir(folder).filePath("quindle.ini"), ini));
    const auto r = runWmlrun({QDir(folder).filePath("deck.wml")});
    return {r.status, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

QString engineError(const QString& detail) {
    return "dialog: error: Database Engine Error\ndetail: " + detail + "\n";
}

int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();   // closed again when probe goes
}

TEST(WmlrunConnectionE2E, SettingsOpenTheEnginesDatabaseOrSayWhyNot) {
    qktest::SqliteFile shop("shop.db");
    shop.exec("CREATE TABLE items (id INTEGER PRIMARY KEY)");
    const QString folder = shop.dir.path();
    struct Case {
        QByteArray ini;
        QString err;
    };
    const Case cases[] = {
        {"DATABASE=shop.db\r\n", ""},
        {"DRIVER=BDE\r\nDATABASE=" + shop.path.toUtf8() + "\r\nUSERNAME=u\r\nPASSWORD=p\r\n", ""},
        {"DRIVER=DBX\r\nDATABASE=missing.db\r\n", ""},
        {"DATABASE=missing.db\r\n", engineError("Database file not found: " + QDir(folder).filePath("missing.db"))},
        {"FONTSIZE=10\r\n", engineError("No database file given: DATABASE is empty")},
        {"DRIVER=MYDAC\r\nSERVER=127.0.0.1:port\r\nPASSWORD=Pw-77;x\r\n",
         engineError("'port' is not a valid port in SERVER")},
    };
    for (const Case& c : cases) {
        const Ran r = run(folder, c.ini);
        EXPECT_EQ(r.status, 0) << c.ini.constData() << r.err.toStdString();
        EXPECT_EQ(r.out, "ran as admin") << c.ini.constData();
        EXPECT_EQ(r.err, c.err) << c.ini.constData();
        EXPECT_FALSE(r.err.contains("Pw-77"));
    }
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("missing.db")));
}

TEST(WmlrunConnectionE2E, SqlServerOnAClosedPortKeepsThePassword) {
    if (!QSqlDatabase::isDriverAvailable("QODBC")) GTEST_SKIP() << "no QODBC driver";
    QTemporaryDir dir;
    const QByteArray ini = "DRIVER=MSDAC\r\nSERVER=127.0.0.1," + QByteArray::number(closedPort()) +
                           "\r\nUSERNAME=sa\r\nPASSWORD=S3cret-9;DRIVER={x}\r\nDATABASE=shop\r\n";
    const Ran r = run(dir.path(), ini);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "ran as admin");
    EXPECT_TRUE(r.err.startsWith("dialog: error: Database Engine Error\ndetail: ")) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 2) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("S3cret")) << r.err.toStdString();
}

TEST(WmlrunConnectionE2E, MariaDbByItsSettings) {
    QK_REQUIRE_MARIADB(server);
    const QString user = server.uniqueName("deck");
    const QString db = server.createDatabase();
    const QString password = "Pa;ss'wo=rd}";
    ASSERT_EQ(server.rootExec("CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY 'Pa;ss''wo=rd}';\n"
                              "GRANT ALL ON " + db + ".* TO '" + user + "'@'127.0.0.1'"),
              QString());
    QTemporaryDir dir;
    auto ini = [&](const QString& pw) {
        return QString("DRIVER=MYDAC\r\nSERVER=127.0.0.1:%1\r\nDATABASE=%2\r\nUSERNAME=%3\r\nPASSWORD=%4\r\nUNICODE=1\r\n")
            .arg(server.port())
            .arg(db, user, pw)
            .toUtf8();
    };
    Ran r = run(dir.path(), ini(password));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ran as admin");
    EXPECT_EQ(r.err, "") << r.err.toStdString();

    r = run(dir.path(), ini("Wrong;pw-55"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ran as admin");
    EXPECT_TRUE(r.err.startsWith("dialog: error: Database Engine Error\ndetail: Access denied for user")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Wrong;pw-55")) << r.err.toStdString();
}

} // namespace
