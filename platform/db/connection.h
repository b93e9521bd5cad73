#pragma once
// The run's database connection: SQLite (the embedded default), MySQL or
// MariaDB, or SQL Server through ODBC and FreeTDS. Every statement goes
// through here with its values bound; errors come out as DatabaseError with
// the driver's text and never the password.
#include "platform/db/sqldialect.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

class QSqlError;

namespace db {

class Connection : public QObject {
    Q_OBJECT
public:
    enum class Kind { Sqlite, MySql, MsSql };
    struct Settings {
        Kind kind = Kind::Sqlite;
        QString server;        // host; SQL Server also takes "host,port"
        int port = 0;          // 0: the driver's default
        QString database;      // SQLite: the file, relative to folder
        QString user, password;
        bool unicode = false;  // MySQL: wide or 8-bit string field types
        QString folder;        // the document's folder
        int timeoutSeconds = 10;
        int lockWaitSeconds = 5;   // a locked row waits this long, then fails
    };

    explicit Connection(Settings s, QObject* parent = nullptr);
    ~Connection() override;

    void open();
    void close();
    bool connected() const;
    const Settings& settings() const { return settings_; }
    const SqlDialect& dialect() const { return dialect_; }
    QSqlDatabase database() const;

    // Runs a statement and fetches its rows forward only; raises DatabaseError.
    QSqlQuery query(const Statement& s);
    // Runs a statement without rows; answers the rows affected.
    int execute(const Statement& s);
    // Runs a statement on q, kept by a caller that runs the same statement
    // again and again: it is prepared only when q holds another text (or
    // none). The caller finishes q once it has read what it needs.
    void run(QSqlQuery& q, const Statement& s);
    QVariant lastInsertId(QSqlQuery& q) const;

    // Transactions started here nest as savepoints. immediate: SQLite takes
    // its write lock at once (a pessimistic lock's transaction).
    void begin(bool immediate = false);
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }

    // A second connection with the same settings, for a pessimistic lock's
    // transaction; closed and removed when the returned object goes.
    std::unique_ptr<Connection> openSibling() const;

    // The ODBC connection string: every value in braces, so that no value
    // can add a keyword of its own.
    static QString odbcConnectionString(const Settings& s);
    // The text with the password masked.
    QString scrub(const QString& text) const;
    [[noreturn]] void fail(const QSqlError& e, const QString& context = {}) const;

private:
    void exec(QSqlQuery& q, const Statement& s);
    Settings settings_;
    SqlDialect dialect_;
    QString name_;
    int depth_ = 0;
};

} // namespace db
