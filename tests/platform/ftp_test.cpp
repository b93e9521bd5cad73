// FTP transfers against a pyftpdlib server the tests start (root a
// temporary folder, one user with a password).
#include "common/files.h"
#include "common/ftp_server.h"
#include "platform/net/ftp.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using qktest::FtpServer;
using testsupport::readFile;

namespace {

// Fills in the address and login of the running test server and leaves the remaining fields, such
// as the time-outs, at their defaults. The path goes in exactly as given, so a test can try
// leading slashes and backslashes.
net::FtpRequest requestFor(const FtpServer& server, const QString& path) {
    net::FtpRequest r;
    r.host = server.host();
    r.path = path;
    r.user = server.user();
    r.password = server.password();
    return r;
}

// Runs a download that gathers the file in memory. The sink answers true to each piece, so only
// the transfer itself or the progress callback can end it early. Pieces are appended and the body
// is not cleared first, so pass an empty array for each download.
net::FtpResult download(const net::FtpRequest& r, QByteArray* body, const net::Progress& progress = {}) {
    return net::ftpDownload(
        r,
        [body](QByteArrayView piece) {
            body->append(piece);
            return true;
        },
        progress);
}

} // namespace

// Needs no server, since ftpRequestError judges the request alone. The table covers ports on both
// sides of the accepted range: 0 and 65536 are refused, and so is a port that is not a number.
TEST(Ftp, HostsThatCanAndCannotBeSent) {
    const struct {
        const char* host;
        // The exact text expected; empty means the host is accepted.
        const char* error;
    } cases[] = {
        {"ftp.example.com", ""},
        {"127.0.0.1:2121", ""},
        {"[::1]:2121", ""},
        {"[::1]", ""},
        {"::1", ""},
        {"", "No FTP host given"},
        {"   ", "No FTP host given"},
        {"user@example.com", "The FTP host \"user@example.com\" is not valid"},
        {"example.com/pub", "The FTP host \"example.com/pub\" is not valid"},
        {"example.com:0", "The FTP host \"example.com:0\" is not valid"},
        {"example.com:65536", "The FTP host \"example.com:65536\" is not valid"},
        {"example.com:ftp", "The FTP host \"example.com:ftp\" is not valid"},
        {"[::1]x", "The FTP host \"[::1]x\" is not valid"},
        {"[zz]:21", "The FTP host \"[zz]:21\" is not valid"},
    };
    for (const auto& c : cases) {
        // Only the host is filled in, so an accepted host must give no error even with the path
        // and the login left unset.
        net::FtpRequest r;
        r.host = QString::fromUtf8(c.host);
        EXPECT_EQ(net::ftpRequestError(r).toStdString(), c.error) << c.host;
    }
}

// The slash after the host is a separator and not part of the path, so "/pub/r.csv" gives
// "pub/r.csv". An absolute path needs an encoded slash: "/%2Fpub/a%20b.txt" loses its first slash
// and decodes to "/pub/a b.txt". A login in the address is left out of the host, and a port stays
// with it.
TEST(Ftp, WholeAddressesSplitIntoHostAndPath) {
    const struct {
        const char* address;
        bool ok;
        const char* host;
        const char* path;
    } cases[] = {
        {"ftp://127.0.0.1:2121/pub/r.csv", true, "127.0.0.1:2121", "pub/r.csv"},
        {"FTP://files.example.com/r.csv", true, "files.example.com", "r.csv"},
        {"ftp://deck:pw@h/%2Fpub/a%20b.txt", true, "h", "/pub/a b.txt"},
        {"ftp://[::1]:2121/x", true, "[::1]:2121", "x"},
        {"http://h/x", false, "", ""},
        {"pub/r.csv", false, "", ""},
        {"ftp:///r.csv", false, "", ""},
    };
    for (const auto& c : cases) {
        QString host, path;
        ASSERT_EQ(net::splitFtpAddress(QString::fromUtf8(c.address), &host, &path), c.ok) << c.address;
        // For a refused address only the return value is checked; nothing is asked of the two
        // outputs.
        if (!c.ok)
            continue;
        EXPECT_EQ(host.toStdString(), c.host) << c.address;
        EXPECT_EQ(path.toStdString(), c.path) << c.address;
    }
}

TEST(Ftp, ThePasswordNeverShowsInAnErrorText) {
    // A deck that wrote "user:password@host" into the host field.
    net::FtpRequest r;
    // The password stands in both fields, and the error quotes the host, which is where it could
    // leak out.
    r.host = QStringLiteral("deck:s3cr3t-Pw@example.com");
    r.password = QStringLiteral("s3cr3t-Pw");
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    // The source is empty but open, so the host is the only thing wrong with this upload. The text
    // must be the one ftpRequestError gives, with the part after the colon masked.
    const net::FtpResult up = net::ftpUpload(r, empty);
    EXPECT_FALSE(up.completed);
    EXPECT_EQ(up.error.toStdString(), "The FTP host \"deck:***@example.com\" is not valid");
    EXPECT_EQ(net::ftpRequestError(r), up.error);
}

TEST(FtpServer, UploadsArriveByteForByte) {
    QK_REQUIRE_FTP(server);
    ASSERT_TRUE(QDir(server.root()).mkpath("in"));
    // One MiB, enough that the data has to pass through the callbacks in many pieces.
    const QByteArray bytes = testsupport::awkwardBytes(1 << 20);
    // Relative, absolute, backslashed and folderless spellings. Each one must land below the
    // server's root.
    for (const QString& path : {QStringLiteral("in/up.bin"), QStringLiteral("/in/abs.bin"),
                                QStringLiteral("\\in\\back.bin"), QStringLiteral("top.bin")}) {
        QBuffer source;
        source.setData(bytes);
        source.open(QIODevice::ReadOnly);
        const net::FtpResult r = net::ftpUpload(requestFor(server, path), source);
        EXPECT_TRUE(r.completed) << path.toStdString() << ": " << r.error.toStdString();
        EXPECT_EQ(r.bytes, bytes.size());
        // Rebuilds the place on disk from the spelling sent: "\in\back.bin" becomes
        // "/in/back.bin". The doubled slash after the root that this leaves is read as one by the
        // file system.
        QString onDisk = path;
        onDisk.replace(u'\\', u'/');
        EXPECT_EQ(readFile(server.root() + u'/' + onDisk), bytes) << path.toStdString();
    }
    // The server's STOR replaces a file of the same name.
    QBuffer again;
    // Six bytes over the earlier 1 MiB: any tail of the old content would make the comparison
    // fail.
    again.setData("second");
    again.open(QIODevice::ReadOnly);
    EXPECT_TRUE(net::ftpUpload(requestFor(server, "in/up.bin"), again).completed);
    EXPECT_EQ(readFile(server.root() + "/in/up.bin"), QByteArray("second"));
}

TEST(FtpServer, DownloadsArriveByteForByte) {
    QK_REQUIRE_FTP(server);
    const QByteArray bytes = testsupport::awkwardBytes(300000);
    ASSERT_TRUE(server.put("pub/r.csv", bytes));
    ASSERT_TRUE(server.put("pub/na me ü.txt", "spaced"));
    // Three spellings of one file, so all must bring the same bytes.
    for (const char* path : {"pub/r.csv", "/pub/r.csv", "\\pub\\r.csv"}) {
        QByteArray body;
        const net::FtpResult r = download(requestFor(server, path), &body);
        EXPECT_TRUE(r.completed) << path << ": " << r.error.toStdString();
        EXPECT_EQ(body, bytes) << path;
    }
    // The name holds spaces and a non-ASCII letter, so it arrives only if the path is encoded
    // properly on its way to the server.
    QByteArray body;
    EXPECT_TRUE(download(requestFor(server, QStringLiteral("pub/na me ü.txt")), &body).completed);
    EXPECT_EQ(body, QByteArray("spaced"));
}

TEST(FtpServer, FailuresSayWhyWithoutThePassword) {
    QK_REQUIRE_FTP(server);
    ASSERT_TRUE(server.put("pub/r.csv", "x"));
    // Each request starts as a copy of a normal one with a single thing changed, so the error can
    // come from that alone.
    net::FtpRequest wrong = requestFor(server, "pub/r.csv");
    wrong.password = QStringLiteral("not-the-password");
    net::FtpRequest missing = requestFor(server, "pub/none.csv");
    net::FtpRequest noFolder = requestFor(server, "nowhere/up.txt");
    net::FtpRequest closed = requestFor(server, "pub/r.csv");
    closed.host = QStringLiteral("127.0.0.1:%1").arg(qktest::closedPort());
    const struct {
        const char* what;
        net::FtpRequest request;
        bool upload;
        QString starts;
    } cases[] = {
        {"wrong password", wrong, false, QStringLiteral("Access denied: 530")},
        {"missing file", missing, false, QStringLiteral("The file does not exist")},
        {"missing folder", noFolder, true, QStringLiteral("Server denied you to change to the given directory")},
        {"closed port", closed, false, QStringLiteral("Failed to connect to 127.0.0.1 port %1").arg(closed.host.mid(10))},
    };
    for (const auto& c : cases) {
        QByteArray body;
        QBuffer source;
        source.setData("up");
        source.open(QIODevice::ReadOnly);
        // The source is opened for each case, though only the upload case reads it.
        const net::FtpResult r = c.upload ? net::ftpUpload(c.request, source) : download(c.request, &body);
        EXPECT_FALSE(r.completed) << c.what;
        EXPECT_TRUE(r.error.startsWith(c.starts)) << c.what << ": " << r.error.toStdString();
        EXPECT_FALSE(r.error.contains(server.password())) << c.what;
        EXPECT_TRUE(body.isEmpty()) << c.what;
    }
    // The refused upload must not have created the folder it was missing.
    EXPECT_FALSE(QFileInfo::exists(server.root() + "/nowhere"));
}

TEST(FtpServer, AListenerThatNeverGreetsEndsWithinTheTimeOut) {
    // Accepted by the kernel's backlog, never answered.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroing the address leaves the port at 0, which lets the kernel choose a free one;
    // getsockname then reads it back for the request.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // From here the kernel completes connections by itself although accept is never called. The
    // client therefore connects and then waits for a greeting.
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    net::FtpRequest r;
    r.host = QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port));
    r.path = QStringLiteral("r.csv");
    r.user = QStringLiteral("deck");
    r.password = QStringLiteral("s3cr3t-Pw");
    // Both limits are set to one second, so the wait stays short whichever of them ends it.
    r.connectTimeoutSec = 1;
    r.lowSpeedTimeSec = 1;
    QElapsedTimer clock;
    clock.start();
    QByteArray body;
    const net::FtpResult result = download(r, &body);
    // Taken before the checks, so that only the download is timed.
    const qint64 ms = clock.elapsed();
    ::close(fd);
    EXPECT_FALSE(result.completed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("timed out"), Qt::CaseInsensitive) ||
                result.error.contains(QStringLiteral("timeout"), Qt::CaseInsensitive))
        << result.error.toStdString();
    // The lower bound shows that the client really waited and was not refused at once; 900 leaves
    // some room below the full second. The upper bound is loose, for slow machines.
    EXPECT_GE(ms, 900);
    EXPECT_LT(ms, 8000);
}

TEST(FtpServer, ProgressGrowsAndFalseStopsTheTransfer) {
    QK_REQUIRE_FTP(server);
    // 4 MiB, large enough for progress to be reported while data is still under way.
    const QByteArray bytes = testsupport::awkwardBytes(4 << 20);
    ASSERT_TRUE(server.put("big.bin", bytes));

    QList<qint64> seen;
    qint64 total = 0;
    QByteArray body;
    // The same count may be reported several times in a row, so only changes are kept. The total
    // is overwritten at each call, and its last value is the one checked.
    const net::FtpResult whole = download(requestFor(server, "big.bin"), &body, [&](qint64 done, qint64 all) {
        if (seen.isEmpty() || seen.last() != done)
            seen << done;
        total = all;
        return true;
    });
    ASSERT_TRUE(whole.completed) << whole.error.toStdString();
    EXPECT_EQ(body, bytes);
    EXPECT_EQ(total, bytes.size());
    ASSERT_GE(seen.size(), 2);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.last(), bytes.size());

    QByteArray part;
    // Answers true only while nothing has arrived, so the first report that counts any bytes stops
    // the transfer.
    const net::FtpResult stopped = download(requestFor(server, "big.bin"), &part,
                                            [](qint64 done, qint64) { return done == 0; });
    EXPECT_FALSE(stopped.completed);
    EXPECT_EQ(stopped.error.toStdString(), "The transfer was cancelled");
    EXPECT_LT(part.size(), bytes.size());

    // Uploads report what left, against the size of the source.
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    // Only the last report is kept; it must show the whole source as sent.
    qint64 upTotal = 0, upLast = 0;
    const net::FtpResult up = net::ftpUpload(requestFor(server, "up.bin"), source, [&](qint64 done, qint64 all) {
        upTotal = all;
        upLast = done;
        return true;
    });
    ASSERT_TRUE(up.completed) << up.error.toStdString();
    EXPECT_EQ(upTotal, bytes.size());
    EXPECT_EQ(upLast, bytes.size());
}
