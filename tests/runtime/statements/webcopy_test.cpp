// The webcopy statement without a server: target names, the local copy and
// the failures that end a transfer before any connection.
#include "common/files.h"
#include "runtime/statements/webcopydoc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using cardtest::Doc;
using webcopytest::clockAt;
using webcopytest::kWhen;
using webcopytest::varText;
using testsupport::readFile;

TEST(Webcopy, TargetNames) {
    const calc::ScopedServices fixed(clockAt([] { return kWhen; }));
    const struct {
        const char* attrs;
        const char* name;
    } cases[] = {
        {R"(url="C:\data\report.xls" unique="yes")", "20140302140509.xls"},
        {R"(url="C:\data\report" unique="yes")", "20140302140509"},
        {R"(url="C:\my.dir\report" unique="yes")", "20140302140509"},
        {R"(url="C:\data\report.xls")", "report.xls"},
        {R"(url="/srv/in/report.xls")", "report.xls"},
        {R"(url="ftp:report.xls")", "report.xls"},
        {R"(url="/srv/in/report.xls" unique="")", "20140302140509.xls"},
    };
    for (const auto& c : cases) {
        Doc doc;
        // No protocol: the name is worked out and nothing moves.
        doc.load(cardtest::deck(QStringLiteral("<webcopy %1 result=\"name\"/>").arg(QString::fromUtf8(c.attrs))));
        doc.wap.Run();
        EXPECT_EQ(varText(doc, "name").toStdString(), c.name) << c.attrs;
        EXPECT_TRUE(doc.log.lines().isEmpty()) << c.attrs;
    }
}

TEST(Webcopy, TheResultNamesAreInterpolatedLikeEveryAttribute) {
    const calc::ScopedServices fixed(clockAt([] { return kWhen; }));
    Doc doc;
    doc.load(cardtest::deck(R"(<setvar name="v" value="'out'"/><setvar name="f" value="'a.csv'"/>)"
                            R"(<webcopy protocol="none" url="/x/$f" result="$v"/>$out)"));
    EXPECT_EQ(doc.wap.Run(), QStringLiteral("a.csv"));
}

TEST(Webcopy, AnUnknownProtocolSetsTheResultAndMovesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("src.txt"), "data"));
    for (const char* protocol : {"FTPUPLOAD", "Ftpdownload", "FILE", "http", ""}) {
        Doc doc;
        webcopytest::WindowWatch watch;
        doc.load(cardtest::deck(QStringLiteral("<webcopy protocol=\"%1\" url=\"%2\" host=\"%3/\" result=\"name\"/>")
                                    .arg(QString::fromUtf8(protocol), dir.filePath("src.txt"), dir.path() + "/out")));
        doc.wap.Run();
        EXPECT_EQ(varText(doc, "name"), QStringLiteral("src.txt")) << protocol;
        EXPECT_TRUE(doc.log.lines().isEmpty()) << protocol;
        EXPECT_TRUE(doc.shown().isEmpty()) << protocol;
        EXPECT_EQ(watch.seen, 0) << protocol;
    }
    EXPECT_EQ(testsupport::folderEntries(dir.path()), QStringList{"src.txt"});
}

TEST(Webcopy, FileCopiesIntoTheFolderAsWritten) {
    QTemporaryDir dir;
    QByteArray bytes("line one\r\nline\0two\r\n", 20);
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("report.xls"), bytes));
    ASSERT_TRUE(QDir(dir.path()).mkdir("backup"));
    Doc doc;
    webcopytest::WindowWatch watch;
    // Folder and name are joined as they stand: without its separator the
    // copy lands beside the folder.
    doc.load(cardtest::deck(QStringLiteral("<webcopy protocol=\"file\" url=\"%1\" host=\"%2\" result=\"n\"/>"
                                           "<webcopy protocol=\"file\" url=\"%1\" host=\"%2/\"/>$n")
                                .arg(dir.filePath("report.xls"), dir.filePath("backup"))));
    EXPECT_EQ(doc.wap.Run(), QStringLiteral("report.xls"));
    EXPECT_EQ(readFile(dir.filePath("backupreport.xls")), bytes);
    EXPECT_EQ(readFile(dir.filePath("backup/report.xls")), bytes);
    EXPECT_EQ(watch.seen, 0);
    EXPECT_TRUE(doc.log.lines().isEmpty());
}

TEST(Webcopy, FileKeepsAnExistingTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("report.xls"), "new"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("backup"));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("backup/report.xls"), "old"));
    Doc doc;
    // Its source need not even exist then.
    doc.load(cardtest::deck(QStringLiteral("<webcopy protocol=\"file\" url=\"%1\" host=\"%2/\"/>"
                                           "<webcopy protocol=\"file\" url=\"%3\" host=\"%2/\"/>after")
                                .arg(dir.filePath("report.xls"), dir.filePath("backup"), dir.filePath("gone/report.xls"))));
    EXPECT_EQ(doc.wap.Run(), QStringLiteral("after"));
    EXPECT_EQ(readFile(dir.filePath("backup/report.xls")), QByteArray("old"));
}

TEST(Webcopy, FileResolvesRelativeNamesAgainstTheDocumentFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("in"));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("in/r.csv"), "rows"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("keep"));
    Doc doc;
    doc.wap.FFileName = dir.filePath("deck.wml");
    doc.load(cardtest::deck(R"(<webcopy protocol="file" url="in/r.csv" host="keep/"/>)"));
    doc.wap.Run();
    EXPECT_EQ(readFile(dir.filePath("keep/r.csv")), QByteArray("rows"));
}

TEST(Webcopy, FileRaisesForAMissingSourceOrAFolderThatCannotTakeIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("src.txt"), "data"));
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("plain"), "not a folder"));
    const struct {
        QString url, host, starts;
    } cases[] = {
        {dir.filePath("none.txt"), dir.path() + "/",
         QStringLiteral("Cannot open file \"%1\". ").arg(dir.filePath("none.txt"))},
        {dir.filePath("src.txt"), dir.filePath("plain") + "/",
         QStringLiteral("Cannot create file \"%1\". ").arg(dir.filePath("plain/src.txt"))},
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.load(cardtest::deck(QStringLiteral("<webcopy protocol=\"file\" url=\"%1\" host=\"%2\"/>never").arg(c.url, c.host)));
        try {
            doc.wap.Run();
            ADD_FAILURE() << "no error for " << c.url.toStdString();
        } catch (const rtl::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(c.starts)) << e.message().toStdString();
        }
        EXPECT_FALSE(doc.wap.HTML.contains("never"));
    }
    EXPECT_EQ(testsupport::folderEntries(dir.path()), (QStringList{"plain", "src.txt"}));
}

TEST(Webcopy, FailuresBeforeAnyConnectionAreReportedAndTheRunGoesOn) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.xls");
    const QString secret = QStringLiteral("s3cr3t-Pw");
    const struct {
        QString attrs, log, dialog, detail;
    } cases[] = {
        {QStringLiteral("protocol=\"ftpupload\" url=\"%1\" host=\"127.0.0.1:1\"").arg(missing),
         QStringLiteral("FTP upload failed: Cannot open file \"%1\". No such file or directory").arg(missing),
         "FTP upload failed", QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing)},
        {QStringLiteral("protocol=\"ftpupload\" url=\"%1\" host=\"\"").arg(missing), "FTP upload failed: No FTP host given",
         "FTP upload failed", "No FTP host given"},
        {"protocol=\"ftpdownload\" url=\"pub/r.csv\" host=\"\"", "FTP download failed: No FTP host given",
         "FTP download failed", "No FTP host given"},
        {"protocol=\"ftpdownload\" url=\"pub/\" host=\"127.0.0.1:1\"",
         "FTP download failed: No file name in the remote path", "FTP download failed", "No file name in the remote path"},
        {"protocol=\"ftpdownload\" url=\"pub\\.\" host=\"127.0.0.1:1\"",
         "FTP download failed: No file name in the remote path", "FTP download failed", "No file name in the remote path"},
        {"protocol=\"ftpdownload\" url=\"..\" host=\"127.0.0.1:1\"",
         "FTP download failed: No file name in the remote path", "FTP download failed", "No file name in the remote path"},
        {QStringLiteral("protocol=\"ftpdownload\" url=\"r.csv\" host=\"127.0.0.1:1\" dir=\"%1\"").arg(dir.filePath("no/such")),
         QStringLiteral("FTP download failed: Cannot create file \"%1\". ").arg(dir.filePath("no/such/r.csv")),
         "FTP download failed", QStringLiteral("Cannot create file \"%1\". ").arg(dir.filePath("no/such/r.csv"))},
        // A host written with the user and the password in it.
        {"protocol=\"ftpdownload\" url=\"r.csv\" host=\"deck:s3cr3t-Pw@example.com\"",
         "FTP download failed: The FTP host \"deck:***@example.com\" is not valid", "FTP download failed",
         "The FTP host \"deck:***@example.com\" is not valid"},
    };
    for (const auto& c : cases) {
        Doc doc;
        webcopytest::WindowWatch watch;
        doc.load(cardtest::deck(QStringLiteral("\n<webcopy %1 username=\"deck\" password=\"%2\" result=\"n\" "
                                               "unique=\"1\"/>\n$n;after")
                                    .arg(c.attrs, secret)));
        const QString html = doc.wap.Run();
        const std::string what = c.attrs.toStdString();
        EXPECT_TRUE(html.endsWith(";after")) << what;
        EXPECT_FALSE(varText(doc, "n").isEmpty()) << what;
        ASSERT_EQ(doc.log.lines().size(), 1) << what;
        EXPECT_TRUE(doc.log.lines()[0].startsWith("000003=" + c.log)) << doc.log.lines()[0].toStdString();
        ASSERT_EQ(doc.dialogs.transcript().size(), 1) << what;
        const dialogs::Request& shown = doc.dialogs.transcript()[0].request;
        EXPECT_EQ(shown.kind, dialogs::Kind::Error) << what;
        EXPECT_EQ(shown.text, c.dialog) << what;
        EXPECT_TRUE(shown.detail.startsWith(c.detail)) << shown.detail.toStdString();
        EXPECT_FALSE(doc.log.lines()[0].contains(secret) || shown.text.contains(secret) || shown.detail.contains(secret))
            << what;
        EXPECT_EQ(watch.seen, 0) << what;
    }
    EXPECT_TRUE(testsupport::folderEntries(dir.path()).isEmpty());
}
