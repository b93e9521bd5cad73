#pragma once
// A MariaDB server for the tests: a fresh data folder, loopback only, a free
// port, stopped by its process id.
//
// Under ctest one server serves the whole run: a setup test starts it
// (qk_mariadb_fixture start) and writes its process id and port to a file in
// the build tree, a cleanup test stops it; the server suites require that
// fixture. A test program run by hand, without that file (or with one whose
// server is gone), starts a server of its own and stops it when it ends.
//
// Under CI=true a server that does not start fails the test that asked for
// it; elsewhere the test is skipped with the reason.
#include "platform/db/connection.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qktest {

struct MariaDbProcess {
    qint64 pid = 0;
    int port = 0;
    QString error;   // empty when the server answers
};

// Starts a server whose data, temporary files and log live in folder (which
// must exist and be empty); it runs on after the caller ends. Waits until it
// answers.
MariaDbProcess startMariaDb(const QString& folder);
// Stops the server of that process id: SIGTERM, then SIGKILL after 15 seconds.
void stopMariaDb(qint64 pid);
// Runs statements (separated by ";\n") as root on 127.0.0.1:port; answers an error text or "".
QString mariaDbRootExec(int port, const QString& sql);

class MariaDbServer {
public:
    // The process's server, found or started on first use; check ok() before using it.
    static MariaDbServer& instance();
    ~MariaDbServer();

    bool ok() const { return pid_ > 0 && error_.isEmpty(); }
    QString error() const { return error_; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    // Whether the server is the ctest run's shared one.
    bool shared() const { return !owned_; }
    // Runs statements as root (no password on loopback); answers an error text or "".
    QString rootExec(const QString& sql) const { return mariaDbRootExec(port_, sql); }
    // A new empty utf8mb4 database, its name unique on a shared server too.
    QString createDatabase();
    // Connection settings as root for a new empty database.
    db::Connection::Settings rootSettings();
    // A name unique on a shared server too ("prefix_PID_N"), for users and the like.
    QString uniqueName(const QString& prefix);

private:
    MariaDbServer();
    bool useFixture();
    QTemporaryDir dir_;
    qint64 pid_ = 0;
    int port_ = 0;
    bool owned_ = false;
    int names_ = 0;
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
