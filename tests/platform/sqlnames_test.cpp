// Names that decks write for tables and field lists: read in their bare and
// quoted forms, re-quoted by the dialect, refused where no quoting is safe.
#include "common/qtprint.h"
#include "common/sqlite_file.h"
#include "platform/db/sqldataset.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

// Each name written back as parts joined by "." with "<" for DESC and ">"
// for ASC after it; "!" when refused.
QString readBack(const QString& text, const NameRules& rules) {
    const auto items = parseNames(text, rules);
    if (!items) return "!";
    QStringList out;
    for (const NameItem& i : *items)
        out << i.parts.join('.') + (i.hasDirection ? (i.descending ? "<" : ">") : "");
    return out.join(',');
}

struct NamesCase {
    const char* text;
    const char* lenient;   // ";"/"," lists with directions, any bare text
    const char* plain;     // "," lists with directions, bare parts of letters, digits and "_"
};

TEST(SqlNames, ListsInBareAndQuotedForms) {
    NameRules lenient;
    lenient.directions = true;
    NameRules plain;
    plain.separators = ",";
    plain.directions = true;
    plain.plainOnly = true;
    const NamesCase cases[] = {
        {"name", "name", "name"},
        {" a ; b ,c", "a,b,c", "!"},
        {"a, b desc, c ASC", "a,b<,c>", "a,b<,c>"},
        {"shop.users", "shop.users", "shop.users"},
        {"`my col` desc, [x]]y].\"q\"\"z\"", "my col<,x]y.q\"z", "my col<,x]y.q\"z"},
        {"名前, 茶_2", "名前,茶_2", "名前,茶_2"},
        {"my table", "my table", "!"},
        {"a;b;", "a,b", "!"},
        {"1 or 1=1", "1 or 1=1", "!"},
        {"a; drop table t", "a,drop table t", "!"},
        {"a`b", "a`b", "!"},
        {"`a", "!", "!"},
        {"``", "!", "!"},
        {"a..b", "!", "!"},
        {"a\nb", "!", "!"},
        {"`a\rb`", "!", "!"},
        {"`a` x", "!", "!"},
    };
    for (const NamesCase& c : cases) {
        EXPECT_EQ(readBack(QString::fromUtf8(c.text), lenient), QString::fromUtf8(c.lenient)) << c.text;
        EXPECT_EQ(readBack(QString::fromUtf8(c.text), plain), QString::fromUtf8(c.plain)) << c.text;
    }
    EXPECT_EQ(readBack(QString::fromUtf8("a\0b", 3), lenient), "!");
}

TEST(SqlNames, QuoteTextForLiterals) {
    EXPECT_EQ(SqlDialect(SqlDialect::Kind::MySql).quoteText("O'Brien\\x"), "'O''Brien\\\\x'");
    EXPECT_EQ(SqlDialect(SqlDialect::Kind::MySql).quoteText(QString::fromUtf8("a\0b", 3)), "'a\\0b'");
    EXPECT_EQ(SqlDialect(SqlDialect::Kind::Sqlite).quoteText("O'Brien\\x"), "'O''Brien\\x'");
    EXPECT_EQ(SqlDialect(SqlDialect::Kind::MsSql).quoteText("O'Brien\\x"), "'O''Brien\\x'");
}

struct TableCase {
    const char* tableName;
    const char* indexFieldNames;
    const char* orderFields;
    QStringList names;   // the rows' names in the order the table gives them
    const char* error;   // the open's error, or ""
};

TEST(SqlNames, TablesOpenByNamesAsDecksWriteThem) {
    qktest::SqliteFile db;
    db.exec("CREATE TABLE \"my t\" (id INTEGER PRIMARY KEY, name TEXT, rank INTEGER)");
    db.exec("INSERT INTO \"my t\" VALUES (1, 'c', 1), (2, 'a', 2), (3, 'b', 2)");
    const TableCase cases[] = {
        {"\"my t\"", "", "", {"c", "a", "b"}, ""},
        {"[my t]", "name desc", "", {"c", "b", "a"}, ""},
        {"main.`my t`", "", "rank DESC; name", {"a", "b", "c"}, ""},
        {"my t", "RANK;Name", "", {"c", "a", "b"}, ""},
        {"my t", "", "nosuch", {}, "Field 'nosuch' not found"},
        {"my t", "name\n", "", {}, "'name\n' is not a valid list of field names"},
        {"my t\n; drop table x", "", "", {}, "'my t\n; drop table x' is not a valid table name"},
        {"`my t", "", "", {}, "'`my t' is not a valid table name"},
        {"nosuch", "", "", {}, "no such table: nosuch"},
    };
    for (const TableCase& c : cases) {
        Table t;
        t.connection = db.conn.get();
        t.tableName = QString::fromUtf8(c.tableName);
        t.indexFieldNames = QString::fromUtf8(c.indexFieldNames);
        t.orderFields = QString::fromUtf8(c.orderFields);
        QString error;
        QStringList seen;
        try {
            t.open();
            for (t.first(); !t.eof(); t.next()) seen << t.fieldByName("name")->asString();
        } catch (const DatabaseError& e) {
            error = e.message;
        }
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.tableName;
        EXPECT_EQ(seen, c.names) << c.tableName;
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM \"my t\"").toInt(), 3);
}

} // namespace
