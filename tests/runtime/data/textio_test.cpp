// Positional import and export through decks over SQLite: text-file cards
// whose report over a declared table imports or exports in its record band,
// checked by reading the table or the file back.
#include "textdoc.h"

#include "common/positionalfiles.h"

#include "platform/codepage/codepage.h"
#include "platform/rtl/formatsettings.h"

#include <gtest/gtest.h>

namespace {

using decltest::TextDoc;
using decltest::u8;
using namespace positionalfiles;

// One column for each kind of field that import and export treat differently. The size 0 text and
// the CLOB are there because an import writes nothing into either.
const char* const kValues =
    "CREATE TABLE v (tag VARCHAR(3), n INTEGER, big BIGINT, f REAL, name VARCHAR(10), zero VARCHAR(0), "
    "born DATE, stamp DATETIME, memo CLOB)";

} // namespace

// Each line holds a three-character tag and then one value. The tag gets an item of its own, so
// the record is posted even when the value gives null or its field does not exist.
TEST(TextImport, ValuesAreCutAndWrittenByTheirFieldsType) {
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    // In dates the last four digits are month and day and those before them the year, counted from
    // 1911: 990405 is 99 + 1911 = 2010, and 1030405 is 2014. In r17 the digits 9904051 split into
    // year 990, month 40 and day 51, so the field stays null. In r12 eleven characters come back
    // from a VARCHAR(10), which SQLite does not cut to its declared length.
    const struct {
        const char* line;   // the tag in 1-3, the value from 4 on
        const char* item;   // the item for the value
        const char* column;
        const char* value;  // read back; "" for null
    } cases[] = {
        {"r011,234", R"(field="n" pos="4" size="5")", "n", "1234"},
        {"r02*****", R"(field="n" pos="4" size="5")", "n", "0"},
        {"r0312a  ", R"(field="n" pos="4" size="5")", "n", ""},
        {"r04 12  ", R"(field="n" pos="4" size="5")", "n", "12"},
        {"r05", R"(field="f" pos="4" size="5")", "f", "0"},            // the line ends before the range: 0.0
        {"r06     ", R"(field="f" pos="4" size="5")", "f", ""},        // blanks are taken as cut: no number
        {"r071,234.5", R"(field="f" pos="4" size="7")", "f", "1234.5"},
        {"r089876543210", R"(field="big" pos="4" size="10")", "big", "9876543210"},
        {"r09 ab", R"(field="name" pos="4" size="4")", "name", " ab"},  // texts keep their blanks
        {"r10abc", R"(field="zero" pos="4" size="3")", "zero", ""},     // a text of size 0 gets nothing
        {"r111234567.8", R"(field="f" pos="4" size="9" format="C7.2")", "f", "1234567.8"},
        {"r1212345", R"(field="name" pos="4" size="5" format="N7.2")", "name", "   12345.00"},
        {"r13abc", R"(field="nosuch" pos="4" size="3")", "name", ""},   // a missing field is skipped
        {"r14990405", R"(field="born" pos="4" size="6")", "born", "2010-04-05"},
        {"r151030405", R"(field="born" pos="4" size="7")", "born", "2014-04-05"},
        {"r16991305", R"(field="born" pos="4" size="6")", "born", ""},  // no month 13
        {"r179904051", R"(field="born" pos="4" size="7")", "born", ""},
        {"r18990230", R"(field="born" pos="4" size="6")", "born", ""},  // no 30 February
        {"r19990405", R"(field="stamp" pos="4" size="6")", "stamp", "2010-04-05 00:00:00"},
        {"r20text", R"(field="memo" pos="4" size="4")", "memo", ""},    // other types get nothing
    };
    for (const auto& c : cases) {
        // A new deck, and so a new table, for each case: the query below has no condition and must
        // find exactly one row.
        TextDoc doc{QString::fromUtf8(kValues)};
        ASSERT_TRUE(doc.write("in.txt", QByteArray(c.line) + "\r\n"));
        doc.import(QStringLiteral("<dbtable name=\"t\" tablename=\"v\"/>"),
                   QStringLiteral("<item field=\"tag\" pos=\"1\" size=\"3\"/><item %1/>").arg(u8(c.item)));
        // The expected tag is cut from the line itself, and a null reads back as an empty string.
        // "r03|" thus means that the record was added but its number was not taken.
        EXPECT_EQ(doc.file.rows(QStringLiteral("SELECT tag, %1 FROM v").arg(u8(c.column))),
                  QStringList{QStringLiteral("%1|%2").arg(QString::fromLatin1(c.line).left(3), u8(c.value))})
            << c.line << "\n" << doc.log().toStdString();
        // The total counts the line without its line break, and all of it, whatever the items cut
        // out: "r05" gives 3 although its value range lies past the end.
        EXPECT_EQ(doc.wap->Total, int(qstrlen(c.line))) << c.line;
    }
}

// The key fields come from the table's primary key, from the index named by indexname, or from
// indexfieldnames. A line whose key is found is read and dropped, with no update of the row: the
// name "Dup" never reaches the table.
TEST(TextImport, ALineWhoseKeyIsThereAlreadyIsSkipped) {
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    // In the indexfieldnames case the table has no unique index, so the engine would accept
    // doubles and only the import's own check keeps them out. That check is exact: "a   ", "A   "
    // and " a  " are three different keys. In the 1,234 case the key is converted before the
    // search, so it must match the stored number 1234.
    const struct {
        const char* what;
        const char* schema;
        const char* declaration;
        const char* items;
        QByteArray file;
        const char* rows;  // SELECT * FROM k ORDER BY 1, as "|"-joined rows and ";"
    } cases[] = {
        {"the engine's primary key", "CREATE TABLE k (id INTEGER PRIMARY KEY, name VARCHAR(10))",
         R"(<dbtable name="t" tablename="k"/>)", R"(<item field="id" pos="1" size="4"/><item field="name" pos="5" size="3"/>)",
         "0001Ann\r\n0002Bob\r\n0001Dup\r\n", "1|Ann;2|Bob"},
        {"a key of 1,234", "CREATE TABLE k (id INTEGER PRIMARY KEY, name VARCHAR(10))",
         R"(<dbtable name="t" tablename="k"/>)", R"(<item field="id" pos="1" size="6"/><item field="name" pos="7" size="3"/>)",
         " 1,234Ann\r\n   999Bob\r\n", "999|Bob;1234|Ann"},
        {"indexname", "CREATE TABLE k (code VARCHAR(4), name VARCHAR(10)); CREATE UNIQUE INDEX kx ON k(code)",
         R"(<dbtable name="t" tablename="k" indexname="kx"/>)",
         R"(<item field="code" pos="1" size="4"/><item field="name" pos="5" size="3"/>)",
         "A   Ann\r\nB   Bob\r\nA   Dup\r\n", "A   |Ann;B   |Bob"},
        {"indexfieldnames, keys compared with their blanks and case",
         "CREATE TABLE k (code VARCHAR(4), name VARCHAR(10))",
         R"(<dbtable name="t" tablename="k" indexfieldnames="code"/>)",
         R"(<item field="code" pos="1" size="4"/><item field="name" pos="5" size="3"/>)",
         "a   Ann\r\nA   Bob\r\n a  Cid\r\na   Dup\r\n", " a  |Cid;A   |Bob;a   |Ann"},
        {"two key fields", "CREATE TABLE k (a INTEGER, b VARCHAR(2), name VARCHAR(10), PRIMARY KEY (a, b))",
         R"(<dbtable name="t" tablename="k"/>)",
         R"(<item field="a" pos="1" size="1"/><item field="b" pos="2" size="2"/><item field="name" pos="4" size="3"/>)",
         "1xyAnn\r\n1zzBob\r\n1xyDup\r\n", "1|xy|Ann;1|zz|Bob"},
    };
    for (const auto& c : cases) {
        TextDoc doc{QString::fromUtf8(c.schema)};
        ASSERT_TRUE(doc.write("in.txt", c.file));
        // The first pass meets doubles within the file, the second finds all keys in the table
        // already. Both have to leave the same rows.
        for (int pass = 0; pass < 2; ++pass) {  // the same file twice adds each key once
            doc.import(u8(c.declaration), u8(c.items));
            // Sorting makes the result independent of insertion order. The second column settles
            // the order for the two-field key, where both rows have a = 1.
            EXPECT_EQ(doc.file.rows(QStringLiteral("SELECT * FROM k ORDER BY 1, 2")).join(u';'), u8(c.rows))
                << c.what << " pass " << pass << "\n" << doc.log().toStdString();
        }
    }
}

// Unlike an ordinary number field, which may stay null, a key must convert before it can be looked
// up. A failure raises an error that leaves the card instead of skipping the line.
TEST(TextImport, AKeyThatIsNoNumberEndsTheRun) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"1.5 Ann", "'1.5' is not a valid integer value"},  // a key with "."
        {"    Ann", "'' is not a valid integer value"},   // a key of blanks, trimmed
        {"Ann", "'7romelka' is not a valid integer value"},  // no item gives the key
    };
    for (const auto& c : cases) {
        TextDoc doc{QStringLiteral("CREATE TABLE k (id INTEGER PRIMARY KEY, name VARCHAR(10))")};
        ASSERT_TRUE(doc.write("in.txt", QByteArray(c.line) + "\r\n"));
        // The line "Ann" is three characters long and goes with the item list that fills no key;
        // the two longer lines have their first four columns as the key.
        const bool keyed = qstrlen(c.line) > 3;
        try {
            doc.import(QStringLiteral("<dbtable name=\"t\" tablename=\"k\"/>"),
                       keyed ? QStringLiteral("<item field=\"id\" pos=\"1\" size=\"4\"/><item field=\"name\" pos=\"5\" size=\"3\"/>")
                             : QStringLiteral("<item field=\"name\" pos=\"1\" size=\"3\"/>"));
            // Reached only when the import returns normally. Without it a case that raised nothing
            // would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const rtl::EConvertError& e) {
            // The message shows the text after trimming: the range "1.5 " is reported as '1.5' and
            // four blanks as ''.
            EXPECT_EQ(e.message(), u8(c.message));
        }
        // The name is valid in these lines, so an empty table shows that no record was posted
        // without its key.
        EXPECT_EQ(doc.file.rows("SELECT * FROM k"), QStringList()) << c.line;
    }
}

// The three kinds of line end are mixed in one file, and the last record has no following line to
// push it out, so it has to be posted when the card ends.
TEST(TextImport, EveryLineIsARecordTheLastPostedWhenTheCardEnds) {
    // The table has no key, so importing the same file again adds rows instead of skipping them.
    // The later counts depend on that.
    TextDoc doc{QStringLiteral("CREATE TABLE k (id INTEGER, name VARCHAR(10))")};
    // the empty line at the end is no record; a line of blanks is one
    ASSERT_TRUE(doc.write("in.txt", "1Ann\r\n2Bob\n   \r3Cid\r\n\r\n"));
    const QString table = QStringLiteral("<dbtable name=\"t\" tablename=\"k\"/>");
    doc.import(table, QStringLiteral("<item field=\"id\" pos=\"1\" size=\"1\"/><item field=\"name\" pos=\"2\" size=\"3\"/>"));
    // The order of rowid is the order of insertion, hence of the lines. The line of three blanks
    // gives no id and a name of the two blanks left from column 2 on.
    EXPECT_EQ(doc.file.rows("SELECT * FROM k ORDER BY rowid"), QStringList({"1|Ann", "2|Bob", "|  ", "3|Cid"}))
        << doc.log().toStdString();
    // The lengths of the four records without their line ends, 15 in all. The empty last line adds
    // nothing.
    EXPECT_EQ(doc.wap->Total, 4 + 4 + 3 + 4);
    // The list of lines belongs to the running card, and no pointer to it may remain once the card
    // has ended.
    EXPECT_EQ(doc.wap->CSV, nullptr);
    // items that all name missing fields add nothing, not even at the end
    doc.import(table, QStringLiteral("<item field=\"nosuch\" pos=\"1\" size=\"1\"/>"));
    // Still the four rows of the first import: a record is not added as long as no item has found
    // its field.
    EXPECT_EQ(doc.file.scalar("SELECT count(*) FROM k").toInt(), 4);
    EXPECT_EQ(doc.log(), QString());
    // an import with no line left does nothing
    doc.import(table, QStringLiteral("<item field=\"id\" pos=\"1\" size=\"1\"/></import><import><item field=\"id\" pos=\"1\" size=\"1\"/>"));
    EXPECT_EQ(doc.file.scalar("SELECT count(*) FROM k").toInt(), 7);
    EXPECT_EQ(doc.log(), QString());
    // The total is that of one run. After three imports of the same file it is still 15, not 45.
    EXPECT_EQ(doc.wap->Total, 4 + 4 + 3 + 4);
}

// Ranges are counted in columns, not characters or bytes. With one column for 们, two for 中 and one
// for x, the first field's four columns end after x. Were 们 counted as two, x would fall into the
// second field.
TEST(TextImport, AUtf8FileKeepsWhatTheCodePageLacks) {
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    TextDoc doc{QStringLiteral("CREATE TABLE k (a VARCHAR(4), b VARCHAR(4))")};
    // 们 is not in Big5: one column wide in the width model
    ASSERT_TRUE(doc.write("in.txt", u8("们中x|y\r\n").toUtf8()));
    doc.import(QStringLiteral("<dbtable name=\"t\" tablename=\"k\"/>"),
               QStringLiteral("<item field=\"a\" pos=\"1\" size=\"4\"/><item field=\"b\" pos=\"5\" size=\"3\"/>"),
               QStringLiteral("encoding=\"UTF8\""));
    // The second field holds "|y", so one of the two bars is data and the other is the separator
    // that joins the columns.
    EXPECT_EQ(doc.file.rows("SELECT a, b FROM k"), QStringList({u8("们中x||y")}));
}

// The tag of the failing line has been set by the time its number fails, so the record must be
// cancelled and not posted half filled. The third line is never reached. Not every bad number does
// this: "12a" in the value cases just leaves null.
TEST(TextImport, AConversionErrorCancelsItsRecordAndEndsTheRun) {
    TextDoc doc{QStringLiteral("CREATE TABLE k (tag VARCHAR(2), n INTEGER)")};
    ASSERT_TRUE(doc.write("in.txt", "a 10\r\nb 1-2\r\nc 30\r\n"));
    try {
        doc.import(QStringLiteral("<dbtable name=\"t\" tablename=\"k\"/>"),
                   QStringLiteral("<item field=\"tag\" pos=\"1\" size=\"1\"/><item field=\"n\" pos=\"3\" size=\"3\"/>"));
        ADD_FAILURE() << "no error";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.message(), "'1-2' is not a valid integer value");
    }
    // the row of the earlier line is there, none of the half-filled one
    EXPECT_EQ(doc.file.rows("SELECT * FROM k"), QStringList({"a|10"}));
}

// The digits are taken apart by position. If the date went through the current format, day first,
// the two lines could come out wrong or fail.
TEST(TextImport, DatesDoNotDependOnTheDateFormat) {
    // as the settings file's DATEFORMAT sets it: day first
    rtl::FormatSettings& fs = rtl::FormatSettings::global();
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.longDateFormat = fs.shortDateFormat;
    TextDoc doc{QString::fromUtf8(kValues)};
    ASSERT_TRUE(doc.write("in.txt", "990405\r\n1030131\r\n"));
    // One range serves both lengths: seven columns hold 1030131 in full, and the shorter line
    // simply ends after 990405.
    doc.import(QStringLiteral("<dbtable name=\"t\" tablename=\"v\"/>"), QStringLiteral("<item field=\"born\" pos=\"1\" size=\"7\"/>"));
    // The settings are global and this test has no fixture to restore them, so they are reset
    // before the checks.
    rtl::FormatSettings::reset();
    EXPECT_EQ(doc.file.rows("SELECT born FROM v ORDER BY rowid"), QStringList({"2010-04-05", "2014-01-31"}))
        << doc.log().toStdString();
}

// A bad position disables only its own item. The tag stays null, while the number from columns 4
// and 5 is imported and the record posted.
TEST(TextImport, ItemsNeedAPositionOfOneOrMore) {
    TextDoc doc{QString::fromUtf8(kValues)};
    ASSERT_TRUE(doc.write("in.txt", "abc12\r\n"));
    doc.import(QStringLiteral("<dbtable name=\"t\" tablename=\"v\"/>"),
               QStringLiteral("<item field=\"tag\" pos=\"0\" size=\"3\"/><item field=\"n\" pos=\"4\" size=\"2\"/>"));
    EXPECT_EQ(doc.file.rows("SELECT tag, n FROM v"), QStringList({"|12"}));
    EXPECT_EQ(doc.logLines(), QStringList({"000004=item tag: pos must be 1 or more"}));
}

// A dbquery on the SQLite engine opens for reading only, so the error comes when the import tries
// to add its first record.
TEST(TextImport, AnEngineQueryIsReadOnly) {
    TextDoc doc{QString::fromUtf8(kValues)};
    ASSERT_TRUE(doc.write("in.txt", "abc\r\n"));
    try {
        doc.import(QStringLiteral("<dbquery name=\"t\">select * from v</dbquery>"),
                   QStringLiteral("<item field=\"tag\" pos=\"1\" size=\"3\"/>"));
        ADD_FAILURE() << "no error";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.message, "Cannot modify a read-only dataset");
    }
    EXPECT_EQ(doc.file.scalar("SELECT count(*) FROM v").toInt(), 0);
}

// An import consumes its line before it matters whether there is a table to write to. A report
// over a closed dataset therefore still ends, having used up the lines, instead of repeating its
// band forever on the first one.
TEST(TextImport, WithoutAnOpenDatasetEveryLineIsConsumedAndNothingAdded) {
    const struct {
        const char* what;
        const char* body;
        const char* html;
    } cases[] = {
        // one pass per line, each logging under the import's line: once
        {"a report over a dataset that is not open",
         R"x(<ext exp="CLOSE('t')"/><report dataset="t"><group><import><item field="tag" pos="1" size="1"/></import></group></report>$(UNREAD))x",
         "0"},
        {"an import before any report", R"x(<import><item field="tag" pos="1" size="1"/></import>$(UNREAD))x", "2"},
    };
    for (const auto& c : cases) {
        TextDoc doc{QString::fromUtf8(kValues)};
        ASSERT_TRUE(doc.write("in.txt", "a\r\nb\r\nc\r\n"));
        doc.run(QStringLiteral("<dbtable name=\"t\" tablename=\"v\"/>\n") + u8(c.body),
                QStringLiteral("device=\"in.txt\" io=\"I\""));
        // UNREAD is written into the page after the import. The report makes three passes over
        // three lines and leaves 0; the single import outside a report takes one and leaves 2.
        EXPECT_EQ(doc.wap->HTML.trimmed(), u8(c.html)) << c.what;
        // The first case fails in each of its three passes, but the same message for the same line
        // is logged just once.
        EXPECT_EQ(doc.logLines(), QStringList({"000004=import: no open dataset"})) << c.what;
        EXPECT_EQ(doc.file.scalar("SELECT count(*) FROM v").toInt(), 0) << c.what;
    }
}

// What an import or export may do depends on the card it runs in. In the wrong card it has to
// leave the table, the file and the list of lines alone.
TEST(TextImport, ImportAndExportOutsideTheirCardLogAndDoNothing) {
    const struct {
        const char* what;
        const char* attrs;
        const char* statement;  // the record band, on line 5, of a report over "t" (one row) on line 4
        QStringList log;        // none given: nothing about import or export
        const char* unread;
    } cases[] = {
        {"import in a card on its own", R"(type="SUB")", "<import><item field=\"tag\" pos=\"1\" size=\"1\"/></import>",
         {"000005=import needs a card that reads a text file"}, "0"},
        {"export in a card on its own", R"(type="SUB")", "<export><item field=\"tag\" pos=\"1\" size=\"1\"/></export>",
         {"000005=export needs a card that writes a text file"}, "0"},
        // the report walks the file's line, which nothing reads
        {"export in a reading card", R"(device="in.txt" io="I")",
         "<export><item field=\"tag\" pos=\"1\" size=\"1\"/></export>",
         {"000005=export needs a card that writes a text file", "000004=report stopped: the record band read no line"},
         "1"},
        {"import in a writing card", R"(device="in.txt" io="O")",
         "<import><item field=\"tag\" pos=\"1\" size=\"1\"/></import>",
         {"000005=import needs a card that reads a text file"}, "0"},
        {"a print card: nothing at all", R"(type="PRV")", "<import/><export/>", {}, nullptr},
    };
    for (const auto& c : cases) {
        TextDoc doc{QString::fromUtf8(kValues)};
        // One row is enough to make the record band of an ordinary report run once, so the
        // misplaced statement is really reached.
        doc.file.exec("INSERT INTO v (tag) VALUES ('x')");
        ASSERT_TRUE(doc.write("in.txt", "a\r\n"));
        doc.run(QStringLiteral("<dbtable name=\"t\" tablename=\"v\"/>\n<report dataset=\"t\"><group>\n") +
                    u8(c.statement) + QStringLiteral("</group></report>$(UNREAD)"),
                u8(c.attrs));
        // A print card may log other things, so only the two words are looked for. For the other
        // cases the whole log must match, in order.
        if (c.log.isEmpty())
            EXPECT_FALSE(doc.log().contains("import") || doc.log().contains("export")) << doc.log().toStdString();
        else
            EXPECT_EQ(doc.logLines(), c.log) << c.what;
        if (c.unread)
            EXPECT_EQ(doc.wap->HTML.trimmed(), u8(c.unread)) << c.what;  // a reading card's line stays unread
        // The row inserted above must be the only one and unchanged, also where an import
        // statement was met.
        EXPECT_EQ(doc.file.rows("SELECT tag FROM v"), QStringList({"x"})) << c.what;
        // a writing card writes its own list, which is empty
        const QByteArray written = QByteArray(c.attrs).contains("io=\"O\"") ? QByteArray() : QByteArray("a\r\n");
        EXPECT_EQ(doc.read("in.txt"), written) << c.what;
    }
}

// The inner card opens no file, so its report and import work on the list and the dataset of the
// card that called it. Both cards move the same reading position.
TEST(TextImport, ACardRunFromAReadingCardsBandImportsFromTheSameLines) {
    TextDoc doc{QStringLiteral("CREATE TABLE k (tag VARCHAR(2), who VARCHAR(5))")};
    // the card has no io of its own: its report reads the lines left
    doc.moreCards = QStringLiteral(
        "<card id=\"sub\" type=\"SUB\"><report dataset=\"t\"><group>"
        "<import><item field=\"tag\" pos=\"1\" size=\"2\"/><item field=\"who\" pos=\"3\" size=\"3\"/></import>"
        "</group></report>sub$(UNREAD);</card>\n");
    ASSERT_TRUE(doc.write("in.txt", "l1c\r\nl2sub\r\nl3sub\r\nl4sub\r\n"));
    // The outer band imports l1 and then runs the card, whose report takes l2 to l4. Back in the
    // band nothing is left, so the outer report must end after this pass.
    doc.run(QStringLiteral("<dbtable name=\"t\" tablename=\"k\"/>\n"
                           "<report dataset=\"t\"><group><import><item field=\"tag\" pos=\"1\" size=\"2\"/></import>"
                           "<ext exp=\"RUNCARD('sub')\"/>c$(UNREAD);</group></report>"),
            QStringLiteral("device=\"in.txt\" io=\"I\""));
    // Only the inner card has an item for "who", so the empty value marks the one row that the
    // outer card wrote.
    EXPECT_EQ(doc.file.rows("SELECT tag, who FROM k ORDER BY rowid"),
              QStringList({"l1|", "l2|sub", "l3|sub", "l4|sub"}))
        << doc.log().toStdString();
    // the reading card's report ends with the lines: one pass, no stop
    EXPECT_EQ(doc.wap->HTML.simplified(), "sub0;c0;");
    EXPECT_EQ(doc.log(), QString());
}

// Imports a file and exports the resulting table, comparing the bytes with the fixture's, for each
// code page and again in UTF-8. Rows are checked in between, so an error in reading cannot be
// hidden by a matching one in writing.
TEST(TextFiles, GoInAndComeOutByteForByte) {
    for (const PageFixture& p : kPages) {
        for (const bool utf8 : {false, true}) {
            const std::string what = std::to_string(p.page) + (utf8 ? " UTF8" : "");
            // Set before the deck runs, since without an encoding attribute the files are read and
            // written in the system code page.
            ASSERT_TRUE(codepage::setSystemCodePage(p.page));
            TextDoc doc{QString::fromUtf8(kRecords)};
            const QString encoding = utf8 ? QStringLiteral("encoding=\"UTF8\"") : QString();
            ASSERT_TRUE(doc.write("in.txt", importFile(p, utf8)));
            doc.import(QStringLiteral("<dbtable name=\"t\" tablename=\"r\"/>"), u8(kImportItems), encoding);
            // The third name comes back as "abc " with its blank: padding cut from a range is kept
            // in a text field.
            EXPECT_EQ(doc.file.rows("SELECT * FROM r ORDER BY id"),
                      QStringList({u8("1|") + u8(p.name1) + "|1234|ABCDEFGH", u8("2|") + u8(p.name2) + "|12|Z",
                                   "3|abc |5|Q"}))
                << what << "\n" << doc.log().toStdString();

            // Exports from the same deck and table that the import has just filled, so the values
            // were never entered by other means.
            doc.exportAll(QStringLiteral("<dbtable name=\"t\" tablename=\"r\"/>"), u8(kExportItems), encoding);
            const QByteArray out = doc.read("out.txt");
            EXPECT_EQ(out, exportFile(p, utf8)) << what << "\n" << out.toHex().constData();
            EXPECT_EQ(doc.log(), QString()) << what;
            // the ASCII line: 1024 characters; in UTF-8 the line with 中
            // holds 1023 in its 1024 columns
            const QStringList lines = codepage::decodeText(out, utf8 ? codepage::Utf8 : p.page).split("\r\n");
            // Three records, each ending in a line break, split into four parts of which the last
            // is empty. The assertion also guards the indexes below.
            ASSERT_EQ(lines.size(), 4) << what;
            EXPECT_EQ(lines[2].size(), 1024) << what;
            if (utf8) {
                EXPECT_EQ(lines[1].size(), 1023) << what;
            }
        }
    }
}

// The size of an item places a value but does not cut it. A number is set against the right end of
// its range, so "1,234.50" in ten columns gets two blanks in front, while the date of ten
// characters with size 4 runs on to column 10.
TEST(TextExport, ValuesByTheirFieldsType) {
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    const struct {
        const char* what;
        const char* values;  // the row inserted into v
        const char* item;
        const char* written;  // columns 1-12 of the line
        const char* log;
    } cases[] = {
        {"a float with a format", "f) VALUES (1234.5", R"(field="f" pos="1" size="10" format="#,##0.00")", "  1,234.50  ", ""},
        {"an integer with a format", "n) VALUES (7", R"(field="n" pos="1" size="5" format="000")", "  007       ", ""},
        {"a null integer with a format", "n) VALUES (NULL", R"(field="n" pos="1" size="3" format="0")", "  0         ", ""},
        {"a null integer", "n) VALUES (NULL", R"(field="n" pos="1" size="3")", "            ", ""},
        {"a float without one", "f) VALUES (2.5", R"(field="f" pos="1" size="4")", " 2.5        ", ""},
        {"a date, in the short date format", "born) VALUES ('2014-04-05'", R"(field="born" pos="1" size="4")",
         "2014/04/05  ", ""},
        {"a memo with a line break", "memo) VALUES ('a' || char(13, 10) || 'b'", R"(field="memo" pos="2" size="1")",
         " a  b       ", "000004=line breaks in memo written as blanks"},
        {"a character Big5 lacks", "name) VALUES ('a们b'", R"(field="name" pos="1" size="3")", "a?b         ",
         "000004=characters of name that the code page cannot hold written as ?"},
        {"a missing field", "n) VALUES (1", R"(field="nosuch" pos="1" size="3")", "            ", ""},
        {"a position below 1", "n) VALUES (1", R"(field="n" pos="0" size="3")", "            ",
         "000004=item n: pos must be 1 or more"},
    };
    for (const auto& c : cases) {
        TextDoc doc{QString::fromUtf8(kValues)};
        // The case supplies the middle of the statement: "n) VALUES (7" becomes INSERT INTO v (n)
        // VALUES (7). Column and value thus stay together in one string.
        doc.file.exec(QStringLiteral("INSERT INTO v (%1)").arg(u8(c.values)));
        doc.exportAll(QStringLiteral("<dbtable name=\"t\" tablename=\"v\"/>"), QStringLiteral("<item %1/>").arg(u8(c.item)));
        const QByteArray out = doc.read("out.txt");
        // Lines are padded to 1024 columns and end with two bytes of line break. Even a case that
        // writes no value must give a full line for its record.
        EXPECT_EQ(out.size(), 1026) << c.what;
        // A null integer is blank without a format, but with the format "0" it is written as 0.
        EXPECT_EQ(codepage::toUnicode(out.left(12), 950), u8(c.written)) << c.what;
        EXPECT_EQ(doc.log(), u8(c.log)) << c.what;
    }
    // A range far past the end: the number goes to the end of the line.
    {
        TextDoc doc{QString::fromUtf8(kValues)};
        doc.file.exec(QStringLiteral("INSERT INTO v (n) VALUES (7)"));
        // Position and size together make 4,000,000,000, more than a signed 32-bit integer holds,
        // so the end of the range must not be found by a plain int sum.
        doc.exportAll(QStringLiteral("<dbtable name=\"t\" tablename=\"v\"/>"),
                      QStringLiteral("<item field=\"n\" pos=\"2000000000\" size=\"2000000000\"/>"));
        // The digit follows the 1024 padded columns instead of growing the line to the position
        // asked for.
        EXPECT_EQ(doc.read("out.txt"), QByteArray(1024, ' ') + "7\r\n");
    }
    // In UTF-8 the character stays, one column wide.
    TextDoc doc{QString::fromUtf8(kValues)};
    doc.file.exec(QStringLiteral("INSERT INTO v (name) VALUES ('a们b')"));
    doc.exportAll(QStringLiteral("<dbtable name=\"t\" tablename=\"v\"/>"),
                  QStringLiteral("<item field=\"name\" pos=\"1\"/><item field=\"name\" pos=\"1023\"/>"),
                  QStringLiteral("encoding=\"UTF8\""));
    // The first text takes columns 1 to 3 and the second starts at 1023, which leaves 1019 blanks
    // between them. The second runs one column past 1024 and the line grows with it. The three
    // bytes in front are the UTF-8 byte order mark.
    EXPECT_EQ(doc.read("out.txt"), "\xEF\xBB\xBF" + u8("a们b").toUtf8() + QByteArray(1019, ' ') + u8("a们b").toUtf8() + "\r\n");
    EXPECT_EQ(doc.log(), QString());
}

// An empty table still produces a file, holding just the byte order mark in UTF-8.
TEST(TextExport, NoRecordsNoLinesAndNothingWithoutAnOpenDataset) {
    TextDoc doc{QString::fromUtf8(kValues)};
    doc.exportAll(QStringLiteral("<dbtable name=\"t\" tablename=\"v\"/>"), QStringLiteral("<item field=\"n\" pos=\"1\"/>"),
                  QStringLiteral("encoding=\"UTF8\""));
    EXPECT_EQ(doc.read("out.txt"), "\xEF\xBB\xBF");
    doc.run(QStringLiteral("<dbtable name=\"t\" tablename=\"v\"/><export><item field=\"n\" pos=\"1\"/></export>"),
            QStringLiteral("device=\"out.txt\" io=\"O\""));
    // The file of the first run is replaced, not kept: its byte order mark is gone, because this
    // card names no encoding.
    EXPECT_EQ(doc.read("out.txt"), "");
    EXPECT_EQ(doc.logLines(), QStringList({"000003=export: no open dataset"}));
}

// The outer card is in the middle of writing when the inner one reads a file of its own. Its list
// of lines, its direction and its UTF-8 encoding must all be there again when the inner card ends.
TEST(TextFiles, ACardRunInsideAnotherKeepsTheOuterCardsLines) {
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    TextDoc doc{QStringLiteral("CREATE TABLE src (n INTEGER); INSERT INTO src VALUES (1); INSERT INTO src VALUES (2);"
                               "INSERT INTO src VALUES (3); CREATE TABLE dst (s VARCHAR(3))")};
    // the inner card reads its own file, in the system code page
    doc.moreCards = QStringLiteral(
        "<card id=\"inner\" device=\"in.txt\" io=\"I\"><dbtable name=\"d\" tablename=\"dst\"/>"
        "<report dataset=\"d\"><group><import><item field=\"s\" pos=\"1\" size=\"3\"/></import></group></report>"
        "</card>\n");
    ASSERT_TRUE(doc.write("in.txt", hex("a4a4610d0a620d0a")));
    // For each of the three rows the band exports, runs the inner card and exports again. The
    // second export uses other columns, so its line can be told from the first.
    doc.run(QStringLiteral("<dbtable name=\"t\" tablename=\"src\"/>\n"
                           "<report dataset=\"t\"><group><export><item field=\"n\" pos=\"1\" size=\"2\"/></export>"
                           "<ext exp=\"RUNCARD('inner')\"/><export><item field=\"n\" pos=\"3\" size=\"2\"/></export>"
                           "</group></report>"),
            QStringLiteral("device=\"out.txt\" io=\"O\" encoding=\"UTF8\""));
    EXPECT_EQ(doc.log(), QString());
    const QByteArray blanks(1022, ' ');
    // Each export statement adds a line, giving six for three rows. A line lost or doubled around
    // the inner card would show here.
    EXPECT_EQ(doc.read("out.txt"), "\xEF\xBB\xBF" " 1" + QByteArray(1024 - 2, ' ') + "\r\n   1" + QByteArray(1020, ' ') +
                                       "\r\n 2" + blanks + "\r\n   2" + QByteArray(1020, ' ') + "\r\n 3" + blanks +
                                       "\r\n   3" + QByteArray(1020, ' ') + "\r\n");
    // The inner card runs once per outer row and its table has no key, so its two lines are added
    // three times. The texts are right only if it read in the system code page and not in the
    // outer card's UTF-8.
    EXPECT_EQ(doc.file.rows("SELECT s FROM dst ORDER BY rowid"),
              QStringList({u8("中a"), "b", u8("中a"), "b", u8("中a"), "b"}));
    // After the outermost card there is nothing to go back to, so both the list and the direction
    // must be empty.
    EXPECT_EQ(doc.wap->CSV, nullptr);
    EXPECT_EQ(doc.wap->IO, QString());
}
