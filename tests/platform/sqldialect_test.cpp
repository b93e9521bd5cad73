// Statement texts, quoting, catalogue readers and value conversions of the
// three dialects, without a server; the SQL Server connection string and a
// failed connection.
#include "common/qtprint.h"
#include "platform/db/connection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace db;
using K = SqlDialect::Kind;

namespace {

struct QuoteCase {
    K kind;
    const char* name;
    const char* quoted;
};

TEST(SqlDialect, NamesAreQuotedWithTheirQuoteDoubled) {
    const QuoteCase cases[] = {
        {K::Sqlite, "a", "`a`"},            {K::Sqlite, "we`ird", "`we``ird`"},
        {K::MySql, "a b", "`a b`"},        {K::MySql, "x`; DROP", "`x``; DROP`"},
        {K::MsSql, "order", "[order]"},    {K::MsSql, "a]b", "[a]]b]"},
    };
    for (const QuoteCase& c : cases) EXPECT_EQ(SqlDialect(c.kind).quoteName(c.name), c.quoted) << c.name;
    EXPECT_EQ(SqlDialect(K::MySql).quoteTable("shop.orders"), "`shop`.`orders`");
    EXPECT_EQ(SqlDialect(K::MsSql).quoteTable("dbo.orders"), "[dbo].[orders]");
}

// A quoted name that names no column must fail on SQLite, not turn into a
// text literal that gives one constant value per row.
TEST(SqlDialect, SqliteMissingQuotedColumnIsAnError) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "quote_missing");
    {
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE t (a INTEGER)"));
        ASSERT_TRUE(q.exec("INSERT INTO t VALUES (1)"));
        const SqlDialect d(K::Sqlite);
        EXPECT_TRUE(q.exec(d.select("t", QStringList{"a"}, QStringList{})));
        EXPECT_FALSE(q.exec(d.select("t", QStringList{"nosuch"}, QStringList{})));
        EXPECT_TRUE(q.lastError().text().contains("nosuch")) << q.lastError().text().toStdString();
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("quote_missing");
}

struct DmlCase {
    K kind;
    QString sql;
    QString expected;
};

TEST(SqlDialect, GeneratedStatementsBindEveryValue) {
    const std::vector<WhereTerm> where = {{"id", FieldType::Integer, 5}, {"code", FieldType::String, QVariant()}};
    auto ins = [](K k, const QString& identity) {
        return SqlDialect(k).insert("t", {"name", "qty"}, {QString("O'Brien"), 3}, identity);
    };
    const DmlCase cases[] = {
        {K::Sqlite, ins(K::Sqlite, "id").sql, "INSERT INTO `t` (`name`, `qty`) VALUES (?, ?)"},
        {K::MySql, ins(K::MySql, "id").sql, "INSERT INTO `t` (`name`, `qty`) VALUES (?, ?)"},
        {K::MsSql, ins(K::MsSql, "id").sql, "INSERT INTO [t] ([name], [qty]) OUTPUT INSERTED.[id] VALUES (?, ?)"},
        {K::MsSql, ins(K::MsSql, "").sql, "INSERT INTO [t] ([name], [qty]) VALUES (?, ?)"},
        {K::MsSql, SqlDialect(K::MsSql).insert("t", {}, {}, "id").sql, "INSERT INTO [t] OUTPUT INSERTED.[id] DEFAULT VALUES"},
        {K::MySql, SqlDialect(K::MySql).insert("t", {}, {}, "id").sql, "INSERT INTO `t` () VALUES ()"},
        {K::MsSql, SqlDialect(K::MsSql).update("t", {"name"}, {QString("x")}, where).sql,
         "UPDATE [t] SET [name] = ? WHERE [id] = ? AND [code] IS NULL"},
        {K::MySql, SqlDialect(K::MySql).remove("t", where).sql, "DELETE FROM `t` WHERE `id` = ? AND `code` IS NULL"},
        {K::MsSql, SqlDialect(K::MsSql).lockRow("t", {"id"}, where).sql,
         "SELECT [id] FROM [t] WITH (UPDLOCK, ROWLOCK) WHERE [id] = ? AND [code] IS NULL"},
        {K::MySql, SqlDialect(K::MySql).lockRow("t", {"id"}, where).sql,
         "SELECT `id` FROM `t` WHERE `id` = ? AND `code` IS NULL FOR UPDATE"},
        {K::Sqlite, SqlDialect(K::Sqlite).select("t", {"a", "b"}, {"b"}), "SELECT `a`, `b` FROM `t` ORDER BY `b`"},
        {K::MsSql, SqlDialect(K::MsSql).savepoint("s1"), "SAVE TRANSACTION [s1]"},
        {K::MsSql, SqlDialect(K::MsSql).rollbackToSavepoint("s1"), "ROLLBACK TRANSACTION [s1]"},
        {K::MySql, SqlDialect(K::MySql).rollbackToSavepoint("s1"), "ROLLBACK TO SAVEPOINT `s1`"},
        {K::MsSql, SqlDialect(K::MsSql).beginLockTransaction(), "BEGIN TRANSACTION"},
        {K::Sqlite, SqlDialect(K::Sqlite).beginLockTransaction(), "BEGIN IMMEDIATE"},
    };
    for (const DmlCase& c : cases) EXPECT_EQ(c.sql, c.expected);
    // values travel beside the text, in order, the null term binding nothing
    const Statement u = SqlDialect(K::MsSql).update("t", {"name"}, {QString("it's")}, where);
    EXPECT_EQ(u.binds, QVariantList({QString("it's"), 5}));
    EXPECT_EQ(ins(K::MsSql, "id").binds, QVariantList({QString("O'Brien"), 3}));
    // the table name of a catalogue query is bound too
    const Statement cat = SqlDialect(K::MsSql).columnsQuery("o'; DROP TABLE x; --");
    EXPECT_FALSE(cat.sql.contains("DROP"));
    EXPECT_EQ(cat.binds, QVariantList({QString("o'; DROP TABLE x; --")}));
}

TEST(SqlDialect, ValuesConvertForEachDriver) {
    const double dt = storage::toDateTime(QDateTime(QDate(2014, 8, 5), QTime(10, 0, 1)));
    EXPECT_EQ(SqlDialect(K::Sqlite).toDriver(FieldType::DateTime, dt), QVariant("2014-08-05 10:00:01"));
    EXPECT_EQ(SqlDialect(K::Sqlite).toDriver(FieldType::Date, dt), QVariant("2014-08-05"));
    EXPECT_EQ(SqlDialect(K::MsSql).toDriver(FieldType::DateTime, dt),
              QVariant(QDateTime(QDate(2014, 8, 5), QTime(10, 0, 1))));
    EXPECT_EQ(SqlDialect(K::MsSql).toDriver(FieldType::Currency, qlonglong(123456)), QVariant(12.3456));
    EXPECT_EQ(SqlDialect(K::MsSql).toDriver(FieldType::Boolean, true), QVariant(true));
    EXPECT_EQ(SqlDialect(K::MySql).toDriver(FieldType::Boolean, true), QVariant(1));
    // nulls are typed, so that binary columns accept them
    const QVariant n = SqlDialect(K::MsSql).toDriver(FieldType::Blob, QVariant());
    EXPECT_TRUE(n.isNull());
    EXPECT_EQ(n.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(SqlDialect(K::MsSql).fromDriver(FieldType::Currency, 12.3456).toLongLong(), 123456);
    EXPECT_EQ(SqlDialect(K::MySql).fromDriver(FieldType::Float, QString("1234.5678")).toDouble(), 1234.5678);
    EXPECT_DOUBLE_EQ(SqlDialect(K::Sqlite).fromDriver(FieldType::DateTime, QString("2014-08-05 10:00:01")).toDouble(), dt);
    EXPECT_FALSE(SqlDialect(K::Sqlite).fromDriver(FieldType::Date, QString("not a date")).isValid());
}

// SQL Server's catalogue rows, served by SQLite in the same shape.
TEST(SqlDialect, SqlServerCatalogueRowsMapToFieldTypes) {
    const QString name = "qk_catalogue_rows";
    {
        QSqlDatabase mem = QSqlDatabase::addDatabase("QSQLITE", name);
        mem.setDatabaseName(":memory:");
        ASSERT_TRUE(mem.open());
        QSqlQuery q(mem);
        // name, type, max_length, precision, scale, is_nullable, is_identity, is_computed, has_default
        ASSERT_TRUE(q.exec(
            "SELECT 'id','int',4,10,0,0,1,0,0 UNION ALL SELECT 'name','nvarchar',80,0,0,0,0,0,0 "
            "UNION ALL SELECT 'code','varchar',10,0,0,1,0,0,0 UNION ALL SELECT 'note','nvarchar',-1,0,0,1,0,0,0 "
            "UNION ALL SELECT 'price','money',8,19,4,1,0,0,0 UNION ALL SELECT 'ok','bit',1,1,0,0,0,0,1 "
            "UNION ALL SELECT 'at','datetime2',8,27,7,1,0,0,0 UNION ALL SELECT 'pic','varbinary',-1,0,0,1,0,0,0 "
            "UNION ALL SELECT 'total','decimal',9,12,2,1,0,1,0"));
        const auto cols = SqlDialect(K::MsSql).readColumns(q, "t");
        struct Row {
            FieldType type;
            int size;
            bool required, autoInc, readOnly;
        };
        const Row expected[] = {
            {FieldType::Integer, 0, false, true, false},   {FieldType::WideString, 40, true, false, false},
            {FieldType::String, 10, false, false, false},  {FieldType::WideMemo, 0, false, false, false},
            {FieldType::Currency, 0, false, false, false}, {FieldType::Boolean, 0, false, false, false},
            {FieldType::DateTime, 0, false, false, false}, {FieldType::Blob, 0, false, false, false},
            {FieldType::Float, 2, false, false, true},
        };
        ASSERT_EQ(cols.size(), std::size(expected));
        for (size_t i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(cols[i].type, expected[i].type) << cols[i].name.toStdString();
            EXPECT_EQ(cols[i].size, expected[i].size) << cols[i].name.toStdString();
            EXPECT_EQ(cols[i].required, expected[i].required) << cols[i].name.toStdString();
            EXPECT_EQ(cols[i].autoInc, expected[i].autoInc) << cols[i].name.toStdString();
            EXPECT_EQ(cols[i].readOnly, expected[i].readOnly) << cols[i].name.toStdString();
        }
        // name, is_primary_key, is_unique, column
        ASSERT_TRUE(q.exec("SELECT 'ux_code',0,1,'code' UNION ALL SELECT 'pk_t',1,1,'id' "
                           "UNION ALL SELECT 'ix_name',0,0,'name'"));
        const auto idx = SqlDialect(K::MsSql).readIndexes(q, cols);
        ASSERT_EQ(idx.size(), 3u);
        EXPECT_EQ(idx[0].name, "pk_t");   // the primary key first
        EXPECT_TRUE(idx[0].primary);
        EXPECT_TRUE(idx[1].unique);
        EXPECT_FALSE(idx[2].unique);
        mem.close();
    }
    QSqlDatabase::removeDatabase(name);
}

TEST(SqlServerConnection, EveryValueOfTheConnectionStringIsBraced) {
    Connection::Settings s;
    s.kind = Connection::Kind::MsSql;
    s.server = "db.example,1433";
    s.database = "shop";
    s.user = "sa";
    s.password = "p}w;DRIVER={evil}";
    EXPECT_EQ(Connection::odbcConnectionString(s),
              "DRIVER={FreeTDS};SERVER={db.example};PORT={1433};DATABASE={shop};UID={sa};"
              "PWD={p}}w;DRIVER={evil}}};TDS_Version=7.4;ClientCharset=UTF-8");
}

TEST(SqlServerConnection, ClosedPortFailsClearlyWithoutThePassword) {
    if (!QSqlDatabase::isDriverAvailable("QODBC")) GTEST_SKIP() << "no QODBC driver";
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();   // nothing listens there now
    Connection::Settings s;
    s.kind = Connection::Kind::MsSql;
    s.server = "127.0.0.1";
    s.port = port;
    s.user = "sa";
    s.password = "Secret-Pw-42";
    s.timeoutSeconds = 3;
    Connection c(s);
    try {
        c.open();
        FAIL() << "a closed port must not connect";
    } catch (const DatabaseError& e) {
        EXPECT_FALSE(e.message.trimmed().isEmpty());
        EXPECT_FALSE(e.message.contains("Secret-Pw-42")) << e.message.toStdString();
        EXPECT_FALSE(e.message.contains("PWD")) << e.message.toStdString();
    }
    EXPECT_FALSE(c.connected());
}

} // namespace
