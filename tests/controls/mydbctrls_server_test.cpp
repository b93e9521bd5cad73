// An edit and a lookup combo over a MariaDB table: quotes and Chinese text
// go in as typed and read back exactly.
#include "common/mariadb_server.h"
#include "common/qtprint.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "tests/controls/controlfixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace controls;

namespace {

// Typed characters beyond ASCII, as an input method hands them over.
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

TEST(ControlsMariaDbServer, AnEditAndALookupComboWriteQuotesAndChineseExactly) {
    QK_REQUIRE_MARIADB(server);
    db::Connection::Settings settings;
    settings.kind = db::Connection::Kind::MySql;
    settings.server = server.host();
    settings.port = server.port();
    settings.user = "root";
    settings.database = server.createDatabase();
    settings.unicode = true;
    db::Connection conn(settings);
    conn.open();
    conn.execute({"CREATE TABLE teas (code VARCHAR(10) PRIMARY KEY) ENGINE=InnoDB", {}});
    conn.execute({"INSERT INTO teas VALUES ('茶'), ('綠茶'), ('紅茶')", {}});
    conn.execute({"CREATE TABLE people (id INT PRIMARY KEY, name VARCHAR(40), tea VARCHAR(10)) ENGINE=InnoDB", {}});
    conn.execute({"INSERT INTO people VALUES (1, 'O''Brien', '茶')", {}});

    db::Table people, teas;
    people.connection = &conn;
    people.tableName = "people";
    teas.connection = &conn;
    teas.tableName = "teas";
    people.open();
    teas.open();
    db::DataSource src, teaSrc;
    src.setDataSet(&people);
    teaSrc.setDataSet(&teas);

    ctltest::Recorder rec;
    ctltest::Host host;
    auto* name = rec.make<TDBEdit>(&host.window, "name");
    name->setDataSource(&src);
    name->setDataField("name");
    auto* tea = rec.make<TDBLookupCombo>(&host.window, "tea");
    tea->move(10, 40);
    tea->setDataSource(&src);
    tea->setDataField("tea");
    tea->setLookupSource(&teaSrc);
    tea->setLookupField("code");
    EXPECT_EQ(name->text(), "O'Brien");
    EXPECT_EQ(tea->text(), "茶");
    ASSERT_TRUE(host.show());

    QTest::keyClick(name, Qt::Key_End);
    typeText(name, QStringLiteral(" 茶's"));
    QTest::keyClick(name, Qt::Key_Tab);
    ASSERT_TRUE(tea->hasFocus());
    QTest::keyClick(tea, Qt::Key_Down);   // opens on 茶
    ASSERT_TRUE(tea->listVisible());
    QTest::keyClick(tea, Qt::Key_Home);   // the first key in the table's order
    const QString chosen = tea->text();
    EXPECT_TRUE(chosen == "綠茶" || chosen == "紅茶" || chosen == "茶") << chosen.toStdString();
    QTest::keyClick(tea, Qt::Key_Escape);
    people.post();
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join('\n').toStdString();

    QSqlQuery q = conn.query({"SELECT name, tea FROM people WHERE id = 1", {}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "O'Brien 茶's");
    EXPECT_EQ(q.value(1).toString(), chosen);
    QSqlQuery n = conn.query({"SELECT COUNT(*) FROM teas WHERE code = ?", {chosen}});
    ASSERT_TRUE(n.next());
    EXPECT_EQ(n.value(0).toInt(), 1);
}

} // namespace
