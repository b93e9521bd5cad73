// The record grid over MariaDB tables: a toggled TINYINT(1) check box and a
// key chosen in a lookup list are posted and read back by a fresh query.
#include "common/mariadb_server.h"
#include "controls/myDBLookup.h"
#include "controls/mydbgrids.h"
#include "platform/db/sqldataset.h"
#include "tests/controls/controlfixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace controls;

namespace {

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key(k), mods);
    QApplication::processEvents();
}

TEST(GridMariaDbServer, AToggleAndALookupCloseUpPostTheirValues) {
    QK_REQUIRE_MARIADB(server);
    db::Connection::Settings settings = server.rootSettings();
    settings.unicode = true;
    db::Connection conn(settings);
    conn.open();
    conn.execute({"CREATE TABLE codes (code VARCHAR(4) PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB", {}});
    conn.execute({"INSERT INTO codes VALUES ('ABC', 'first'), ('ABD', 'second')", {}});
    conn.execute({"CREATE TABLE orders (id INT PRIMARY KEY, done TINYINT(1), code VARCHAR(4)) ENGINE=InnoDB", {}});
    conn.execute({"INSERT INTO orders VALUES (1, 0, 'ABC'), (2, 1, 'ABC')", {}});

    db::Table orders, codes;
    orders.connection = &conn;
    orders.tableName = "orders";
    codes.connection = &conn;
    codes.tableName = "codes";
    orders.open();
    codes.open();
    db::DataSource src;
    src.setDataSet(&orders);

    ctltest::Recorder rec;
    ctltest::Host host;
    auto* grid = rec.make<TmyDBGrid>(&host.window, "grid");
    grid->setGeometry(10, 10, 460, 260);
    grid->setDataSource(&src);
    grid->Columns()->Clear();
    TmyColumn* done = grid->Columns()->Add();
    done->setField(orders.fieldByName("done"));
    done->setButtonStyle(TmyColumn::cbsCheck);
    TmyColumn* code = grid->Columns()->Add();
    code->setField(orders.fieldByName("code"));
    code->setButtonStyle(TmyColumn::cbsLookup);
    code->setLookupDataSet(&codes);
    code->setLookupKeyFields("code");
    code->setLookupResultField("code;name");
    code->setKeyFields("code");
    int closeUps = 0;
    grid->OnColCloseUp = [&](QObject*) { ++closeUps; };
    ASSERT_TRUE(host.show());
    grid->setFocus();
    grid->setSelectedIndex(0);
    QApplication::processEvents();

    key(Qt::Key_Space);   // done 0 -> 1
    key(Qt::Key_Tab);
    ASSERT_EQ(grid->SelectedIndex(), 1);
    key(Qt::Key_F2);
    ASSERT_TRUE(grid->editorShowing());
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(grid->InplaceEditor()->listVisible());
    key(Qt::Key_Down);   // ABC -> ABD
    key(Qt::Key_Return);
    EXPECT_EQ(closeUps, 1);
    EXPECT_EQ(orders.fieldByName("code")->asString(), "ABD");
    key(Qt::Key_Tab);   // past the last column: the next row, and the post
    EXPECT_EQ(orders.currentRow(), 1);
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join('\n').toStdString();

    QSqlQuery q = conn.query({"SELECT done, code FROM orders ORDER BY id", {}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), "ABD");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), "ABC");
}

} // namespace
