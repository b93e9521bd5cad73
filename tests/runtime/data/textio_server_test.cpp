// Positional import into MariaDB (the server the tests start) with the
// Devart family's driver: key fields from indexfieldnames only, text keys
// compared with their blanks, Big5 names stored exactly, 8-bit fields and the
// masks of their pictures.
#include "common/mariadb_server.h"
#include "common/positionalfiles.h"
#include "textdoc.h"

#include "platform/codepage/codepage.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using decltest::TextDoc;
using positionalfiles::hex;
using decltest::u8;

struct Server {
    db::Connection conn;
    Server(qktest::MariaDbServer& server, bool unicode) : conn(settings(server, unicode)) { conn.open(); }
    static db::Connection::Settings settings(qktest::MariaDbServer& server, bool unicode) {
        db::Connection::Settings s = server.rootSettings();
        s.unicode = unicode;
        return s;
    }
    void exec(const QString& sql) { conn.execute({sql, {}}); }
    QStringList rows(const QString& sql) {
        QSqlQuery q = conn.query({sql, {}});
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join(u'|');
        }
        return out;
    }
};

// A deck on the server's connection with the MySQL driver.
struct ServerDoc : TextDoc {
    explicit ServerDoc(Server& db) : TextDoc(QString()) {
        connection = &db.conn;
        driver = QStringLiteral("MYDAC");
    }
};

} // namespace

TEST(TextImportServer, KeysComeFromIndexFieldNamesOnly) {
    QK_REQUIRE_MARIADB(server);
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    const struct {
        const char* what;
        const char* key;          // the key column's type
        const char* declaration;  // attributes of the dbtable beside its name
        int first, second;        // rows after the first and the second import
    } cases[] = {
        {"an INT key", "INT", R"(indexfieldnames="k")", 2, 2},
        {"a VARCHAR key filled from a padded range", "VARCHAR(10)", R"(indexfieldnames="k")", 2, 2},
        {"indexname alone (the order) gives no key check", "INT", R"(indexname="k")", 2, -1},
    };
    for (const auto& c : cases) {
        Server db(server, true);
        db.exec(QStringLiteral("CREATE TABLE k (k %1 PRIMARY KEY, name VARCHAR(10))").arg(u8(c.key)));
        ServerDoc doc(db);
        ASSERT_TRUE(doc.write("in.txt", "1   Ann\r\n2   Bob\r\n"));
        const QString declaration = QStringLiteral("<dbtable name=\"t\" tablename=\"k\" %1/>").arg(u8(c.declaration));
        const QString items = QStringLiteral("<item field=\"k\" pos=\"1\" size=\"4\"/><item field=\"name\" pos=\"5\" size=\"3\"/>");
        doc.import(declaration, items);
        EXPECT_EQ(db.rows("SELECT count(*) FROM k"), QStringList{QString::number(c.first)}) << c.what << doc.log().toStdString();
        if (c.second < 0) {
            // no key check: the second import inserts the same keys again
            EXPECT_THROW(doc.import(declaration, items), db::DatabaseError) << c.what;
        } else {
            doc.import(declaration, items);
            EXPECT_EQ(db.rows("SELECT count(*) FROM k"), QStringList{QString::number(c.second)}) << c.what;
        }
    }
}

TEST(TextImportServer, APaddedRangeNeverMatchesACharKey) {
    QK_REQUIRE_MARIADB(server);
    Server db(server, true);
    db.exec("CREATE TABLE k (k CHAR(10) PRIMARY KEY, name VARCHAR(10))");
    ServerDoc doc(db);
    ASSERT_TRUE(doc.write("in.txt", "A   Ann\r\n"));
    const QString declaration = QStringLiteral("<dbtable name=\"t\" tablename=\"k\" indexfieldnames=\"k\"/>");
    const QString items = QStringLiteral("<item field=\"k\" pos=\"1\" size=\"4\"/><item field=\"name\" pos=\"5\" size=\"3\"/>");
    doc.import(declaration, items);
    EXPECT_EQ(db.rows("SELECT k, name FROM k"), QStringList({"A|Ann"}));
    // the server gives "A" back: "A   " is not found and is written again
    try {
        doc.import(declaration, items);
        ADD_FAILURE() << "no error";
    } catch (const db::DatabaseError& e) {
        EXPECT_TRUE(e.message.contains("Duplicate")) << e.message.toStdString();
    }
    EXPECT_EQ(db.rows("SELECT count(*) FROM k"), QStringList({"1"}));
}

TEST(TextImportServer, AQueryHasNoKeysAndBig5NamesAreStoredExactly) {
    QK_REQUIRE_MARIADB(server);
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    Server db(server, true);
    db.exec("CREATE TABLE p (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(10), amt INT)");
    ServerDoc doc(db);
    // 許 B3 5C, 功 A5 5C: second bytes that are "\"
    ASSERT_TRUE(doc.write("in.txt", hex("b35ca55c202031320d0aa55ca4a4202033340d0a")));
    const QString items = QStringLiteral("<item field=\"name\" pos=\"1\" size=\"4\"/><item field=\"amt\" pos=\"5\" size=\"4\"/>");
    for (int pass = 0; pass < 2; ++pass)
        doc.import(QStringLiteral("<dbquery name=\"t\">select * from p</dbquery>"), items);
    EXPECT_EQ(db.rows("SELECT name, amt FROM p ORDER BY id"),
              QStringList({u8("許功|12"), u8("功中|34"), u8("許功|12"), u8("功中|34")}))
        << doc.log().toStdString();
}

TEST(TextImportServer, EightBitTextTakesThePositionalMask) {
    QK_REQUIRE_MARIADB(server);
    const struct {
        bool unicode;
        const char* value;
    } cases[] = {
        {false, "2345"},          // UNICODE 0: a String field, mode 1: the characters under the "X"s
        {true, "   12345.00"},    // a WideString field, mode 3: the number formatted
    };
    for (const auto& c : cases) {
        Server db(server, c.unicode);
        db.exec("CREATE TABLE m (name VARCHAR(20))");
        ServerDoc doc(db);
        ASSERT_TRUE(doc.write("in.txt", "12345\r\n"));
        doc.import(QStringLiteral("<dbtable name=\"t\" tablename=\"m\"/>"),
                   QStringLiteral("<item field=\"name\" pos=\"1\" size=\"5\" format=\"N7.2\"/>"));
        EXPECT_EQ(db.rows("SELECT name FROM m"), QStringList{u8(c.value)}) << c.unicode << doc.log().toStdString();
    }
}
