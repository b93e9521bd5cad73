// Fixed-position text files through the headless runner over an SQLite
// file: the system code page comes from the locale the runner starts in,
// and a day-first date format of the settings file changes no imported date.
#include "common/files.h"
#include "common/positionalfiles.h"
#include "common/sqlite_file.h"
#include "common/wmlrun_process.h"

#include <gtest/gtest.h>

namespace {

using namespace positionalfiles;

// An SQLite file named by the settings beside the decks.
struct Folder {
    qktest::SqliteFile db{QStringLiteral("shop.db")};
    explicit Folder(const QByteArray& ini = "DATABASE=shop.db\r\n") {
        EXPECT_TRUE(testsupport::writeFile(path("quindle.ini"), ini));
    }
    QString path(const QString& name) const { return db.dir.filePath(name); }
    // Runs a deck of one card in the locale LANG names (LC_ALL and LC_CTYPE,
    // which win over it, removed).
    testsupport::WmlrunResult run(const QByteArray& card, const QString& lang) {
        EXPECT_TRUE(testsupport::writeFile(path("deck.wml"), "<wml>\r\n" + card + "\r\n</wml>\r\n"));
        return testsupport::runWmlrun({path("deck.wml")}, {"LC_ALL", "LC_CTYPE"}, {{"LANG", lang}});
    }
};

QString u8(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(TextFilesE2E, TheLocalesCodePageReachesTheFileByteForByte) {
    const char* const langs[] = {"zh_TW.UTF-8", "zh_CN.UTF-8", "ja_JP.UTF-8"};  // 950, 936, 932
    for (size_t i = 0; i < std::size(kPages); ++i) {
        const PageFixture& p = kPages[i];
        const QString lang = QString::fromLatin1(langs[i]);
        Folder f;
        f.db.exec(QString::fromUtf8(kRecords));
        ASSERT_TRUE(testsupport::writeFile(f.path("in.txt"), importFile(p, false)));
        auto r = f.run("<card id=\"in\" device=\"in.txt\" io=\"I\"><dbtable name=\"t\" tablename=\"r\"/>\r\n"
                       "<report dataset=\"t\"><group><import>" + QByteArray(kImportItems) +
                           "</import></group></report></card>",
                       lang);
        EXPECT_EQ(r.status, 0) << p.page;
        EXPECT_EQ(r.err, "") << p.page;
        // the names decode only in the page of the locale
        EXPECT_EQ(f.db.rows("SELECT * FROM r ORDER BY id"),
                  QStringList({u8("1|") + u8(p.name1) + "|1234|ABCDEFGH", u8("2|") + u8(p.name2) + "|12|Z", "3|abc |5|Q"}))
            << p.page;

        r = f.run("<card id=\"out\" device=\"out.txt\" io=\"O\"><dbtable name=\"t\" tablename=\"r\"/>\r\n"
                  "<report dataset=\"t\"><group><export>" + QByteArray(kExportItems) +
                      "</export></group></report></card>",
                  lang);
        EXPECT_EQ(r.status, 0) << p.page;
        EXPECT_EQ(r.err, "") << p.page;
        const QByteArray out = testsupport::readFile(f.path("out.txt"));
        EXPECT_EQ(out, exportFile(p, false)) << p.page << "\n" << out.toHex().constData();
    }
}

TEST(TextFilesE2E, ADayFirstDateFormatChangesNoImportedDate) {
    Folder f("DATABASE=shop.db\r\nDATEFORMAT=dd/mm/yyyy\r\n");
    f.db.exec("CREATE TABLE d (n INTEGER, born DATE)");
    ASSERT_TRUE(testsupport::writeFile(f.path("in.txt"), "1990405\r\n21030131\r\n3991305\r\n"));
    const auto r = f.run("<card id=\"in\" device=\"in.txt\" io=\"I\"><dbtable name=\"t\" tablename=\"d\"/>\r\n"
                         "<report dataset=\"t\"><group><import><item field=\"n\" pos=\"1\" size=\"1\"/>"
                         "<item field=\"born\" pos=\"2\" size=\"7\"/></import></group></report></card>",
                         QStringLiteral("zh_TW.UTF-8"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // the third has no month 13: its date stays empty
    EXPECT_EQ(f.db.rows("SELECT n, born FROM d ORDER BY n"), QStringList({"1|2010-04-05", "2|2014-01-31", "3|"}));
}
