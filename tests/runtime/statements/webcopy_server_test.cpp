// webcopy against an FTP server the test starts: the bytes that arrive, the
// names they arrive under, and what a failed transfer says and leaves.
#include "common/files.h"
#include "common/ftp_server.h"
#include "runtime/statements/webcopydoc.h"
#include "runtime/statements/transferwindow.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using cardtest::Doc;
using webcopytest::clockAt;
using webcopytest::kWhen;
using webcopytest::varText;
using qktest::FtpServer;
using testsupport::readFile;

namespace {

// Runs a deck of one card whose body holds one statement a line; answers
// the HTML without the line ends around it.
QString run(Doc& doc, const QStringList& lines) {
    doc.load(cardtest::deck(u'\n' + lines.join(u'\n') + u'\n'));
    return doc.wap.Run().trimmed();
}

// Every text the run showed or logged, to look for a secret in.
QString everything(const Doc& doc) {
    QString all = doc.log.lines().join(u'\n');
    for (const auto& e : doc.dialogs.transcript())
        all += u'\n' + e.request.text + u'\n' + e.request.detail;
    return all;
}

} // namespace

TEST(WebcopyServer, UploadsArriveUnderTheirTargetNames) {
    QK_REQUIRE_FTP(server);
    const calc::ScopedServices fixed(clockAt([] { return kWhen; }));
    ASSERT_TRUE(QDir(server.root()).mkdir("in"));
    QTemporaryDir local;
    const QByteArray bytes = testsupport::awkwardBytes(1 << 20);
    ASSERT_TRUE(testsupport::writeFile(local.filePath("report.txt"), bytes));
    ASSERT_TRUE(testsupport::writeFile(local.filePath("plain.csv"), "a;b\r\n"));
    Doc doc;
    webcopytest::WindowWatch watch;
    const QString html = run(doc, {
        QStringLiteral("<webcopy protocol=\"ftpupload\" url=\"%1\" %2 dir=\"in\" unique=\"\" result=\"up\"/>")
            .arg(local.filePath("report.txt"), server.loginAttributes()),
        QStringLiteral("<webcopy protocol=\"ftpupload\" url=\"%1\" %2 result=\"top\"/>")
            .arg(local.filePath("plain.csv"), server.loginAttributes()),
        QStringLiteral("$up;$top"),
    });
    EXPECT_EQ(html, QStringLiteral("20140302140509.txt;plain.csv"));
    EXPECT_EQ(readFile(server.root() + "/in/20140302140509.txt"), bytes);
    EXPECT_EQ(readFile(server.root() + "/plain.csv"), QByteArray("a;b\r\n"));
    EXPECT_TRUE(doc.log.lines().isEmpty()) << doc.log.lines().join('\n').toStdString();
    EXPECT_TRUE(doc.dialogs.transcript().isEmpty());
    EXPECT_GT(watch.seen, 0);  // the transfers showed their window
}

TEST(WebcopyServer, TwoUniqueUploadsInOneSecondGetTwoNames) {
    QK_REQUIRE_FTP(server);
    int reads = 0;
    const calc::ScopedServices clock(clockAt([&] { return ++reads <= 2 ? kWhen : kWhen.addSecs(1); }));
    QTemporaryDir local;
    ASSERT_TRUE(testsupport::writeFile(local.filePath("a.txt"), "first"));
    ASSERT_TRUE(testsupport::writeFile(local.filePath("b.txt"), "second"));
    Doc doc;
    const QString html = run(doc, {
        QStringLiteral("<webcopy protocol=\"ftpupload\" url=\"%1\" %2 unique=\"1\" result=\"n1\"/>")
            .arg(local.filePath("a.txt"), server.loginAttributes()),
        QStringLiteral("<webcopy protocol=\"ftpupload\" url=\"%1\" %2 unique=\"1\" result=\"n2\"/>")
            .arg(local.filePath("b.txt"), server.loginAttributes()),
        QStringLiteral("$n1;$n2"),
    });
    EXPECT_EQ(html, QStringLiteral("20140302140509.txt;20140302140510.txt"));
    EXPECT_EQ(readFile(server.root() + "/20140302140509.txt"), QByteArray("first"));
    EXPECT_EQ(readFile(server.root() + "/20140302140510.txt"), QByteArray("second"));
}

TEST(WebcopyServer, DownloadsArriveWholeOrNotAtAll) {
    QK_REQUIRE_FTP(server);
    const QByteArray bytes = testsupport::awkwardBytes(700000);
    ASSERT_TRUE(server.put("pub/r.csv", bytes));
    QTemporaryDir local;
    ASSERT_TRUE(QDir(local.path()).mkpath("dl"));
    ASSERT_TRUE(QDir(local.path()).mkpath("old"));
    ASSERT_TRUE(testsupport::writeFile(local.filePath("old/r.csv"), "older copy"));
    ASSERT_TRUE(testsupport::writeFile(local.filePath("old/none.csv"), "older copy"));
    const calc::ScopedServices fixed(clockAt([] { return kWhen; }));
    Doc doc;
    const QString html = run(doc, {
        QStringLiteral("<webcopy protocol=\"ftpdownload\" url=\"/pub/r.csv\" %1 dir=\"%2\" result=\"a\"/>")
            .arg(server.loginAttributes(), local.filePath("dl")),
        QStringLiteral("<webcopy protocol=\"ftpdownload\" url=\"pub\\r.csv\" %1 dir=\"%2\" unique=\"1\" result=\"b\"/>")
            .arg(server.loginAttributes(), local.filePath("old")),
        QStringLiteral("<webcopy protocol=\"ftpdownload\" url=\"pub/none.csv\" %1 dir=\"%2\"/>")
            .arg(server.loginAttributes(), local.filePath("old")),
        QStringLiteral("$a;$b"),
    });
    // The unique name goes into the variable; the file keeps its own.
    EXPECT_EQ(html, QStringLiteral("r.csv;20140302140509.csv"));
    EXPECT_EQ(readFile(local.filePath("dl/r.csv")), bytes);
    EXPECT_EQ(readFile(local.filePath("old/r.csv")), bytes);
    EXPECT_EQ(readFile(local.filePath("old/none.csv")), QByteArray("older copy"));
    EXPECT_EQ(testsupport::folderEntries(local.filePath("dl")), QStringList{"r.csv"});
    EXPECT_EQ(testsupport::folderEntries(local.filePath("old")), (QStringList{"none.csv", "r.csv"}));
    EXPECT_EQ(doc.log.lines(), QStringList{"000005=FTP download failed: The file does not exist"});
}

TEST(WebcopyServer, ADownloadWithoutAFolderGoesBesideTheDocument) {
    QK_REQUIRE_FTP(server);
    ASSERT_TRUE(server.put("r.csv", "rows"));
    QTemporaryDir local;
    Doc doc;
    doc.wap.FFileName = local.filePath("deck.wml");
    run(doc, {QStringLiteral("<webcopy protocol=\"ftpdownload\" url=\"r.csv\" %1/>").arg(server.loginAttributes())});
    EXPECT_EQ(readFile(local.filePath("r.csv")), QByteArray("rows"));
}

TEST(WebcopyServer, AWholeAddressNamesItsOwnServer) {
    QK_REQUIRE_FTP(server);
    ASSERT_TRUE(server.put("pub/r.csv", "from the address"));
    QTemporaryDir local;
    Doc doc;
    // The host attribute names a closed port: the address wins, and its
    // user information is dropped for the deck's own credentials.
    run(doc, {QStringLiteral("<webcopy protocol=\"ftpdownload\" url=\"ftp://nobody:wrong@127.0.0.1:%1/pub/r.csv\" "
                             "host=\"127.0.0.1:%2\" username=\"%3\" password=\"%4\" dir=\"%5\" result=\"n\"/>")
                  .arg(server.port())
                  .arg(qktest::closedPort())
                  .arg(server.user(), server.password(), local.path())});
    EXPECT_EQ(readFile(local.filePath("r.csv")), QByteArray("from the address"));
    EXPECT_EQ(varText(doc, "n"), QStringLiteral("r.csv"));
    EXPECT_TRUE(doc.log.lines().isEmpty()) << doc.log.lines().join('\n').toStdString();
}

TEST(WebcopyServer, FailedTransfersAreLoggedAndShownWithoutThePassword) {
    QK_REQUIRE_FTP(server);
    ASSERT_TRUE(server.put("pub/r.csv", "x"));
    QTemporaryDir local;
    ASSERT_TRUE(testsupport::writeFile(local.filePath("up.txt"), "up"));
    const QString wrong = QStringLiteral("host=\"%1\" username=\"%2\" password=\"not-it\"").arg(server.host(), server.user());
    const QString closed = QStringLiteral("host=\"127.0.0.1:%1\" username=\"%2\" password=\"%3\"")
                               .arg(qktest::closedPort())
                               .arg(server.user(), server.password());
    const struct {
        QString statement, log, detail;
    } cases[] = {
        {QStringLiteral("<webcopy protocol=\"ftpupload\" url=\"%1\" %2 dir=\"nowhere\" result=\"n\"/>")
             .arg(local.filePath("up.txt"), server.loginAttributes()),
         "FTP upload failed: Server denied you to change to the given directory",
         "Server denied you to change to the given directory"},
        {QStringLiteral("<webcopy protocol=\"ftpdownload\" url=\"pub/r.csv\" %1 dir=\"%2\" result=\"n\"/>")
             .arg(wrong, local.path()),
         "FTP download failed: Access denied: 530", "Access denied: 530"},
        {QStringLiteral("<webcopy protocol=\"ftpupload\" url=\"%1\" %2 result=\"n\"/>").arg(local.filePath("up.txt"), wrong),
         "FTP upload failed: Access denied: 530", "Access denied: 530"},
        {QStringLiteral("<webcopy protocol=\"ftpdownload\" url=\"pub/r.csv\" %1 dir=\"%2\" result=\"n\"/>")
             .arg(closed, local.path()),
         "FTP download failed: Failed to connect to 127.0.0.1 port", "Failed to connect to 127.0.0.1 port"},
    };
    for (const auto& c : cases) {
        Doc doc;
        const QString html = run(doc, {c.statement, QStringLiteral("$n;after")});
        const std::string what = c.log.toStdString();
        EXPECT_TRUE(html.endsWith(QStringLiteral(";after"))) << what;
        EXPECT_FALSE(varText(doc, "n").isEmpty()) << what;
        ASSERT_EQ(doc.log.lines().size(), 1) << what;
        EXPECT_TRUE(doc.log.lines()[0].startsWith("000003=" + c.log)) << doc.log.lines()[0].toStdString();
        ASSERT_EQ(doc.dialogs.transcript().size(), 1) << what;
        EXPECT_EQ(doc.dialogs.transcript()[0].request.kind, dialogs::Kind::Error);
        EXPECT_EQ(doc.dialogs.transcript()[0].request.text, c.log.section(':', 0, 0)) << what;
        EXPECT_TRUE(doc.dialogs.transcript()[0].request.detail.startsWith(c.detail)) << what;
        EXPECT_FALSE(everything(doc).contains(server.password())) << what;
    }
    EXPECT_FALSE(QFileInfo::exists(server.root() + "/nowhere"));
    EXPECT_EQ(testsupport::folderEntries(local.path()), QStringList{"up.txt"});
}
