#pragma once
// A MariaDB server of the test run's own: a fresh data folder in a temporary
// directory, loopback only, a free port, stopped by its process id when the
// test program ends. Under CI=true a server that cannot start fails the test
// that asked for it; elsewhere the test is skipped with the reason.
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qktest {

class MariaDbServer {
public:
    // The process's server, started on first use; check ok() before using it.
    static MariaDbServer& instance();
    ~MariaDbServer();

    bool ok() const { return pid_ > 0 && error_.isEmpty(); }
    QString error() const { return error_; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    // Runs statements as root (no password on loopback); answers an error text or "".
    QString rootExec(const QString& sql) const;
    // A new empty utf8mb4 database; its name.
    QString createDatabase();

private:
    MariaDbServer();
    void start();
    QTemporaryDir dir_;
    qint64 pid_ = 0;
    int port_ = 0;
    int databases_ = 0;
    QString error_;
};

} // namespace qktest

// In a test body: the server, or a skip (a failure under CI=true).
#define QK_REQUIRE_MARIADB(var)                                                          \
    auto& var = ::qktest::MariaDbServer::instance();                                     \
    if (!var.ok()) {                                                                     \
        if (qEnvironmentVariable("CI") == QLatin1String("true"))                         \
            FAIL() << "MariaDB test server did not start: " << var.error().toStdString(); \
        GTEST_SKIP() << "MariaDB test server did not start: " << var.error().toStdString(); \
    }
