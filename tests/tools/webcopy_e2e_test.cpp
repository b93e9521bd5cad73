// webcopy through the headless runner against an FTP server the test
// starts: the names a deck gets, and what a failed transfer shows.
#include "common/ftp_server.h"
#include "common/wmlrun_process.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using qktest::FtpServer;
using testsupport::readFile;
using testsupport::writeFile;

TEST(WebcopyE2E, ADeckUploadsDownloadsAndCopies) {
    QK_REQUIRE_FTP(server);
    ASSERT_TRUE(server.put("pub/prices.csv", "item;price\r\nnut;0.10\r\n"));
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("export.txt"), QByteArray("a\0b\r\n", 5)));
    ASSERT_TRUE(QDir(dir.path()).mkpath("backup"));
    const QString deck = QStringLiteral(
        "<wml>\n<card id=\"main\" type=\"SUB\">\n"
        "<webcopy protocol=\"ftpupload\" url=\"export.txt\" %1 unique=\"\" result=\"up\"/>\n"
        "<webcopy protocol=\"ftpdownload\" url=\"/pub/prices.csv\" %1 result=\"down\"/>\n"
        "<webcopy protocol=\"file\" url=\"prices.csv\" host=\"backup/\" result=\"kept\"/>\n"
        "<p>$up|$down|$kept</p>\n"
        "</card>\n</wml>\n")
                             .arg(server.loginAttributes());
    ASSERT_TRUE(writeFile(dir.filePath("deck.wml"), deck.toUtf8()));
    const testsupport::WmlrunResult r = testsupport::runWmlrun({dir.filePath("deck.wml")});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.err, QByteArray()) << r.err.constData();
    const QRegularExpression page(QStringLiteral("^<p>(\\d{14})\\.txt\\|prices\\.csv\\|prices\\.csv</p>$"));
    const QRegularExpressionMatch m = page.match(QString::fromUtf8(r.out).trimmed());
    ASSERT_TRUE(m.hasMatch()) << r.out.constData();
    EXPECT_EQ(readFile(server.root() + u'/' + m.captured(1) + ".txt"), QByteArray("a\0b\r\n", 5));
    EXPECT_EQ(readFile(dir.filePath("prices.csv")), QByteArray("item;price\r\nnut;0.10\r\n"));
    EXPECT_EQ(readFile(dir.filePath("backup/prices.csv")), QByteArray("item;price\r\nnut;0.10\r\n"));
}

TEST(WebcopyE2E, FailuresShowTheirLinesAndOnlyAMissingCopySourceEndsTheRun) {
    QK_REQUIRE_FTP(server);
    QTemporaryDir dir;
    const struct {
        const char* what;
        QString body;
        int status;
        QByteArray out, err;
    } cases[] = {
        {"a download of a missing file",
         QStringLiteral("<webcopy protocol=\"ftpdownload\" url=\"none.csv\" %1/>\n<p>after</p>\n").arg(server.loginAttributes()), 0,
         "<p>after</p>",
         "log: 000003=FTP download failed: The file does not exist\n"
         "dialog: error: FTP download failed\n"
         "detail: The file does not exist\n"},
        {"a wrong password",
         QStringLiteral("<webcopy protocol=\"ftpdownload\" url=\"none.csv\" host=\"%1\" username=\"%2\" "
                        "password=\"s3cr3t-Pw-not\"/>\n<p>after</p>\n")
             .arg(server.host(), server.user()),
         0, "<p>after</p>",
         "log: 000003=FTP download failed: Access denied: 530\n"
         "dialog: error: FTP download failed\n"
         "detail: Access denied: 530\n"},
        {"a local copy without its source",
         QStringLiteral("<webcopy protocol=\"file\" url=\"none.csv\" host=\"%1/\" password=\"s3cr3t-Pw\"/>\n<p>never</p>\n")
             .arg(dir.path()),
         1, "",
         QStringLiteral("log: 000003=Cannot open file \"%1\". No such file or directory\n"
                        "dialog: error: Cannot open file \"%1\". No such file or directory\n"
                        "error: Cannot open file \"%1\". No such file or directory\n")
             .arg(dir.filePath("none.csv"))
             .toUtf8()},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("deck.wml");
        ASSERT_TRUE(writeFile(path, ("<wml>\n<card id=\"main\" type=\"SUB\">\n" + c.body + "</card>\n</wml>\n").toUtf8()));
        const testsupport::WmlrunResult r = testsupport::runWmlrun({path});
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err.constData();
        EXPECT_EQ(QString::fromUtf8(r.out).trimmed().toUtf8(), c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_FALSE(r.err.contains("s3cr3t-Pw") || r.out.contains("s3cr3t-Pw")) << c.what;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"deck.wml"});
}
