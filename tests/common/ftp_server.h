#pragma once
// An FTP server for the tests: pyftpdlib through Debian's python3 on
// 127.0.0.1 and a free port, one user with full rights on a root in a
// temporary folder. It prints its port on its first line; it is stopped by
// its process id when the object goes, and ends by itself after two minutes
// or as soon as the test program is gone, whatever happens.
//
// Under CI=true a server that does not start fails the test that asked for
// it; elsewhere the test is skipped with the reason.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qktest {

class FtpServer {
public:
    struct Options {
        QString user = QStringLiteral("deck");
        QString password = QStringLiteral("s3cr3t-Pw");
        // Bytes a second each data connection moves at most; 0: no limit.
        int bytesPerSecond = 0;
    };
    FtpServer() : FtpServer(Options()) {}
    explicit FtpServer(const Options& options);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool ok() const { return port_ > 0 && error_.isEmpty(); }
    QString error() const { return error_; }
    int port() const { return port_; }
    // "127.0.0.1:PORT", as a deck's host attribute names it.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // host, username and password as a deck's webcopy writes them.
    QString loginAttributes() const {
        return QStringLiteral("host=\"%1\" username=\"%2\" password=\"%3\"").arg(host(), user(), password());
    }
    QString user() const { return options_.user; }
    QString password() const { return options_.password; }
    // The login folder, on disk.
    QString root() const { return root_.path(); }
    // root()/relative, its folders made; false when it cannot be written.
    bool put(const QString& relative, const QByteArray& bytes) const;

private:
    Options options_;
    QTemporaryDir root_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

// A port on 127.0.0.1 that was free a moment ago and has nothing listening.
int closedPort();

} // namespace qktest

// In a test body: a started server, or a skip (a failure under CI=true).
#define QK_REQUIRE_FTP(var, ...)                                                      \
    ::qktest::FtpServer var{__VA_ARGS__};                                             \
    if (!var.ok()) {                                                                  \
        if (qEnvironmentVariable("CI") == QLatin1String("true"))                      \
            FAIL() << "FTP test server did not start: " << var.error().toStdString(); \
        GTEST_SKIP() << "FTP test server did not start: " << var.error().toStdString(); \
    }
