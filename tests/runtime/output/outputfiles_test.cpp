// Where a card's files go, and how the line list of a text-file card reads
// and writes its file.
#include "runtime/output/outputfiles.h"

#include "common/files.h"
#include "common/qtprint.h"
#include "platform/codepage/codepage.h"
#include "runtime/data/positional.h"
#include "runtime/document/mywap.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Asks Qt again on each call, so the expected paths follow the environment the tests run in and
// hold no fixed home folder.
QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

struct NameCase {
    QString id;
    QString name;
};

} // namespace

// Blanks and dots at the front vanish, while later ones are treated by place: "../../etc/passwd"
// loses its first two dots, and the slash, two dots and slash that follow become the four "_"
// before "etc". An inner blank stays. If nothing is left, the name is "Book1". Two limits apply,
// 100 characters and 200 bytes; 66 characters of three bytes make 198, and a 67th would make 201.
TEST(OutputFiles, CardIdBecomesAPlainFileName) {
    const NameCase cases[] = {
        {"Report", "Report"},
        {"a-b_c d", "a-b_c d"},
        {QStringLiteral("月報表2024"), QStringLiteral("月報表2024")},
        {"a/b\\c:d*e?f", "a_b_c_d_e_f"},
        {"../../etc/passwd", "____etc_passwd"},
        {" . .hidden.txt", "hidden_txt"},
        {"tab\there", "tab_here"},
        {QStringLiteral("\U00020000x"), QStringLiteral("\U00020000x")},  // a letter beyond the basic plane stays whole
        {QStringLiteral("\U0001F600x"), "_x"},               // not a letter: one "_" for the character
        {"", "Book1"},
        {"...", "Book1"},
        {"   ", "Book1"},
        {QString(150, u'x'), QString(100, u'x')},
        // 200 bytes of UTF-8 at most: 66 three-byte characters
        {QString(80, QChar(0x5831)), QString(66, QChar(0x5831))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainFileName(c.id), c.name) << c.id.toStdString();
}

// The counter starts at 2, because the plain name counts as the first. The test creates the files
// itself between the calls, since the answer depends on what the folder holds at that moment.
TEST(OutputFiles, AnExistingFileGetsTheNextFreeCounter) {
    QTemporaryDir dir;
    EXPECT_EQ(UniqueFilePath(dir.path(), "Report", ".xlsx"), dir.filePath("Report.xlsx"));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("Report.xlsx"), "x"));
    EXPECT_EQ(UniqueFilePath(dir.path(), "Report", ".xlsx"), dir.filePath("Report (2).xlsx"));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("Report (2).xlsx"), "x"));
    // The result of mkdir is not asserted; if it failed, the next check would get "Report
    // (3).xlsx" and show it.
    QDir(dir.path()).mkdir("Report (3).xlsx");  // a folder of that name is taken too
    EXPECT_EQ(UniqueFilePath(dir.path(), "Report", ".xlsx"), dir.filePath("Report (4).xlsx"));
    // another case is another name on Linux
    EXPECT_EQ(UniqueFilePath(dir.path(), "report", ".xlsx"), dir.filePath("report.xlsx"));
}

TEST(OutputFiles, TheDocumentsFolderStandsInForAFolderThatCannotTakeTheFile) {
    QTemporaryDir dir;
    // A plain file under this name makes "plain/deck.wml" a path whose folder part exists but is
    // no folder, a different case from "gone", which does not exist.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("plain"), "x"));
    const struct {
        QString document;
        QString folder;
        const char* note;  // what the log line says; "" for none
    } cases[] = {
        {dir.filePath("deck.wml"), dir.path(), ""},
        {"", documents(), "the document has no folder"},
        {dir.filePath("gone/deck.wml"), documents(), "cannot be written"},
        {dir.filePath("plain/deck.wml"), documents(), "cannot be written"},
    };
    for (const auto& c : cases) {
        const OutputFolder f = OutputFolderOf(c.document);
        EXPECT_EQ(f.path, c.folder) << c.document.toStdString();
        // An empty text in the table means that the note must be empty too. Otherwise the note has
        // to give both the reason and the folder used instead, so that a reader of the log can
        // find the file.
        if (*c.note)
            EXPECT_TRUE(f.note.contains(QString::fromUtf8(c.note)) && f.note.contains(c.folder))
                << f.note.toStdString();
        else
            EXPECT_EQ(f.note, QString());
    }
    EXPECT_TRUE(QFileInfo(documents()).isDir());
    QString note;
    EXPECT_EQ(OutputFilePath(dir.filePath("deck.wml"), "out.txt", &note), dir.filePath("out.txt"));
    EXPECT_EQ(OutputFilePath("", "out.txt", &note), QDir(documents()).filePath("out.txt"));
    EXPECT_FALSE(note.isEmpty());
    // The note still holds the text of the call before, so this call also proves that it is
    // cleared. An absolute name is used as it is, even though the document has no folder.
    EXPECT_EQ(OutputFilePath("", dir.filePath("abs.txt"), &note), dir.filePath("abs.txt"));
    EXPECT_EQ(note, QString());
}

TEST(OutputFiles, AnInputFileIsFoundUnderItsNameElseIgnoringCase) {
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.wml");
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("OUT.TXT"), "x"));
    // These two names differ in case alone and must be two files, so the test needs a file system
    // that tells case apart. They show that an exact match wins over one that ignores case.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("data.txt"), "x"));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("DATA.TXT"), "x"));
    // Nothing guarantees that the documents folder exists when this test runs alone.
    ASSERT_TRUE(QDir().mkpath(documents()));
    ASSERT_TRUE(testsupport::writeFile(QDir(documents()).filePath("only-in-docs.txt"), "x"));
    const struct {
        QString document, name, found;
    } cases[] = {
        {deck, "out.txt", dir.filePath("OUT.TXT")},
        {deck, "Out.Txt", dir.filePath("OUT.TXT")},
        {deck, "data.txt", dir.filePath("data.txt")},  // the exact name first
        {deck, "DATA.TXT", dir.filePath("DATA.TXT")},
        {deck, "none.txt", dir.filePath("none.txt")},  // not there: the name as resolved
        {deck, dir.filePath("out.txt"), dir.filePath("OUT.TXT")},
        {deck, "only-in-docs.txt", dir.filePath("only-in-docs.txt")},  // a writable folder is the only place
        {"", "ONLY-IN-DOCS.TXT", QDir(documents()).filePath("only-in-docs.txt")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindInputFile(c.document, c.name), c.found) << c.name.toStdString();
}

namespace {

// The flag goes to load() as it stands. It matters for bytes without a mark at the front, because
// a mark decides the encoding by itself.
struct LoadCase {
    QByteArray bytes;
    bool utf8;
    QStringList lines;
};

} // namespace

// LF, CR and CR LF each end a line, and a break at the very end opens no further line:
// "x\ny\rz\r\n\r\n" gives x, y, z and one empty line, not two.
TEST(OutputFiles, TextLinesAreReadInTheirEncoding) {
    ASSERT_TRUE(codepage::setSystemCodePage(1252));
    // The UTF-16 rows pass their length because they hold zero bytes, at which a plain C string
    // would end. The literals are split after "\xBF" because a hex escape takes in every hex digit
    // that follows, and "caf" consists of such digits.
    const LoadCase cases[] = {
        {"caf\xE9\r\nb", false, {QStringLiteral("café"), "b"}},               // the system code page
        {"\xEF\xBB\xBF" "caf\xC3\xA9\r\n", false, {QStringLiteral("café")}},  // a UTF-8 mark decides
        {QByteArray("\xFF\xFE" "a\0\xE9\0\n\0", 8), false, {QStringLiteral("aé")}},
        {QByteArray("\xFE\xFF\0a\0\xE9", 6), false, {QStringLiteral("aé")}},
        {"caf\xC3\xA9", true, {QStringLiteral("café")}},
        {"\xEF\xBB\xBF" "x\ny\rz\r\n\r\n", true, {"x", "y", "z", ""}},
        {"caf\xE9", true, {QStringLiteral("caf\uFFFD")}},  // not UTF-8: nothing is dropped silently
        {"", false, {}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        ASSERT_TRUE(testsupport::writeFile(dir.filePath("in.txt"), c.bytes));
        positional::Lines lines(false, codepage::systemCodePage());
        // This line must be gone after load(), which replaces the list. The row with the empty
        // file depends on it: it expects no lines at all.
        lines.addText(u"old");
        lines.load(dir.filePath("in.txt"), c.utf8);
        QStringList read;
        for (int i = 0; i < lines.count(); ++i)
            read << lines.text(i);
        EXPECT_EQ(read, c.lines) << c.bytes.toHex().constData();
    }
}

// Every line gets its CR LF, the last one included, so {"café", ""} ends in two breaks. The UTF-8
// mark is written even for an empty list, and a character that code page 1252 lacks becomes "?".
TEST(OutputFiles, TextLinesAreWrittenWithCrLfInTheirEncoding) {
    ASSERT_TRUE(codepage::setSystemCodePage(1252));
    const struct {
        QStringList lines;
        bool utf8;
        QByteArray bytes;
    } cases[] = {
        {{"a", QStringLiteral("中")}, true, "\xEF\xBB\xBF" "a\r\n\xE4\xB8\xAD\r\n"},
        {{QStringLiteral("café"), ""}, false, "caf\xE9\r\n\r\n"},
        {{QStringLiteral("中")}, false, "?\r\n"},
        {{}, true, "\xEF\xBB\xBF"},
        {{}, false, ""},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        positional::Lines lines(c.utf8, codepage::systemCodePage());
        for (const QString& l : c.lines)
            lines.addText(l);
        lines.save(dir.filePath("out.txt"), c.utf8);
        EXPECT_EQ(testsupport::readFile(dir.filePath("out.txt")), c.bytes) << c.lines.join('|').toStdString();
    }
}

TEST(OutputFiles, AFileThatCannotBeReadOrWrittenRaises) {
    QTemporaryDir dir;
    positional::Lines lines(false, codepage::systemCodePage());
    try {
        lines.load(dir.filePath("missing.txt"), false);
        // Reached when load() returns normally; without it a missing exception would let the test
        // pass.
        ADD_FAILURE() << "no error";
    } catch (const ERuntimeError& e) {
        EXPECT_TRUE(e.message().startsWith("Cannot open file \"" + dir.filePath("missing.txt") + "\". "))
            << e.message().toStdString();
    }
    try {
        // The parent folders "no/such" do not exist, and save() is expected to raise rather than
        // create them.
        lines.save(dir.filePath("no/such/folder.txt"), true);
        ADD_FAILURE() << "no error";
    } catch (const ERuntimeError& e) {
        EXPECT_TRUE(e.message().startsWith("Cannot create file \"")) << e.message().toStdString();
    }
}
