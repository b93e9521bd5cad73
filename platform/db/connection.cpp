#include "platform/db/connection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <atomic>

namespace db {

namespace {

std::atomic<quint64> g_connectionId{1};

SqlDialect::Kind dialectKind(Connection::Kind k) {
    switch (k) {
    case Connection::Kind::MySql: return SqlDialect::Kind::MySql;
    case Connection::Kind::MsSql: return SqlDialect::Kind::MsSql;
    case Connection::Kind::Sqlite: break;
    }
    return SqlDialect::Kind::Sqlite;
}

// ODBC attribute value: {value} with "}" doubled.
QString braced(const QString& v) { return u'{' + QString(v).replace(u'}', QStringLiteral("}}")) + u'}'; }

} // namespace

Connection::Connection(Settings s, QObject* parent)
    : QObject(parent), settings_(std::move(s)),
      dialect_(dialectKind(settings_.kind), settings_.kind != Kind::MySql || settings_.unicode),
      name_(QStringLiteral("qk_db_%1").arg(g_connectionId++)) {}

Connection::~Connection() {
    close();
}

QString Connection::odbcConnectionString(const Settings& s) {
    QString host = s.server;
    int port = s.port;
    const int comma = host.indexOf(u',');
    if (comma >= 0) {
        port = host.mid(comma + 1).trimmed().toInt();
        host = host.left(comma).trimmed();
    }
    QStringList parts;
    parts << QStringLiteral("DRIVER=") + braced(QStringLiteral("FreeTDS"));
    parts << QStringLiteral("SERVER=") + braced(host);
    if (port > 0) parts << QStringLiteral("PORT=") + braced(QString::number(port));
    if (!s.database.isEmpty()) parts << QStringLiteral("DATABASE=") + braced(s.database);
    parts << QStringLiteral("UID=") + braced(s.user);
    parts << QStringLiteral("PWD=") + braced(s.password);
    parts << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(u';');
}

QString Connection::scrub(const QString& text) const {
    QString out = text;
    if (!settings_.password.isEmpty()) out.replace(settings_.password, QStringLiteral("****"));
    return out;
}

void Connection::fail(const QSqlError& e, const QString& context) const {
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.driverText().trimmed();
    if (t.isEmpty()) t = e.text().trimmed();
    if (!context.isEmpty()) t = context + (t.isEmpty() ? QString() : QStringLiteral(": ") + t);
    throw DatabaseError(scrub(t));
}

void Connection::open() {
    if (connected()) return;
    QSqlDatabase db;
    switch (settings_.kind) {
    case Kind::Sqlite: {
        QString path = settings_.database;
        if (!path.isEmpty() && QFileInfo(path).isRelative() && !settings_.folder.isEmpty())
            path = QDir(settings_.folder).filePath(path);
        // A missing file is an error, never a new empty database.
        if (path.trimmed().isEmpty()) raise(msg::NoDatabaseFile);
        if (!QFileInfo(path).isFile()) raise(QString(msg::DatabaseFileMissing).arg(path));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(settings_.lockWaitSeconds * 1000));
        break;
    }
    case Kind::MySql: {
        const QString driver = QSqlDatabase::isDriverAvailable(QStringLiteral("QMARIADB")) ? QStringLiteral("QMARIADB")
                                                                                           : QStringLiteral("QMYSQL");
        db = QSqlDatabase::addDatabase(driver, name_);
        db.setHostName(settings_.server);
        if (settings_.port > 0) db.setPort(settings_.port);
        db.setDatabaseName(settings_.database);
        db.setUserName(settings_.user);
        db.setPassword(settings_.password);
        db.setConnectOptions(QStringLiteral("CLIENT_FOUND_ROWS=1;MYSQL_OPT_CONNECT_TIMEOUT=%1;"
                                            "MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
                                 .arg(settings_.timeoutSeconds)
                                 .arg(qMax(settings_.timeoutSeconds, settings_.lockWaitSeconds + 30)));
        break;
    }
    case Kind::MsSql:
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
        db.setDatabaseName(odbcConnectionString(settings_));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                 .arg(settings_.timeoutSeconds));
        break;
    }
    if (!db.open()) {
        const QSqlError e = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        fail(e);
    }
    try {
        if (settings_.kind == Kind::MySql) {
            execute({QStringLiteral("SET NAMES utf8mb4"), {}});
            execute({QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1").arg(settings_.lockWaitSeconds), {}});
        } else if (settings_.kind == Kind::MsSql) {
            execute({QStringLiteral("SET LOCK_TIMEOUT %1").arg(settings_.lockWaitSeconds * 1000), {}});
        }
    } catch (...) {
        close();
        throw;
    }
}

void Connection::close() {
    if (!QSqlDatabase::contains(name_)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    depth_ = 0;
}

bool Connection::connected() const {
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase Connection::database() const {
    return QSqlDatabase::database(name_, false);
}

void Connection::exec(QSqlQuery& q, const Statement& s) {
    if (!connected()) raise(QStringLiteral("Database is not connected"));
    q.setForwardOnly(true);
    if (!q.prepare(s.sql)) fail(q.lastError());
    for (int i = 0; i < s.binds.size(); ++i) q.bindValue(i, s.binds[i]);
    if (!q.exec()) fail(q.lastError());
}

QSqlQuery Connection::query(const Statement& s) {
    QSqlQuery q(database());
    exec(q, s);
    return q;
}

void Connection::run(QSqlQuery& q, const Statement& s) {
    if (!connected()) raise(QStringLiteral("Database is not connected"));
    if (q.lastQuery() != s.sql || !q.driver()) {
        q = QSqlQuery(database());
        q.setForwardOnly(true);
        if (!q.prepare(s.sql)) fail(q.lastError());
    }
    for (int i = 0; i < s.binds.size(); ++i) q.bindValue(i, s.binds[i]);
    if (!q.exec()) fail(q.lastError());
}

int Connection::execute(const Statement& s) {
    QSqlQuery q(database());
    if (s.binds.isEmpty() && settings_.kind != Kind::MsSql) {
        // Statements without values run unprepared: some (SET, BEGIN) cannot be prepared.
        if (!connected()) raise(QStringLiteral("Database is not connected"));
        if (!q.exec(s.sql)) fail(q.lastError());
    } else {
        exec(q, s);
    }
    return q.numRowsAffected();
}

QVariant Connection::lastInsertId(QSqlQuery& q) const {
    return q.lastInsertId();
}

void Connection::begin(bool immediate) {
    if (depth_ == 0) {
        if (settings_.kind == Kind::MsSql) execute({QStringLiteral("BEGIN TRANSACTION"), {}});
        else if (settings_.kind == Kind::Sqlite)
            execute({immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), {}});
        else if (!database().transaction()) fail(database().lastError());
    } else {
        execute({dialect_.savepoint(QStringLiteral("qk_sp%1").arg(depth_)), {}});
    }
    ++depth_;
}

void Connection::commit() {
    if (depth_ == 0) return;
    --depth_;
    if (depth_ == 0) {
        if (settings_.kind == Kind::MsSql) execute({QStringLiteral("COMMIT TRANSACTION"), {}});
        else if (settings_.kind == Kind::Sqlite) execute({QStringLiteral("COMMIT"), {}});
        else if (!database().commit()) fail(database().lastError());
    } else {
        const QString rel = dialect_.releaseSavepoint(QStringLiteral("qk_sp%1").arg(depth_));
        if (!rel.isEmpty()) execute({rel, {}});
    }
}

void Connection::rollback() {
    if (depth_ == 0) return;
    --depth_;
    if (depth_ == 0) {
        if (settings_.kind == Kind::MsSql) execute({QStringLiteral("ROLLBACK TRANSACTION"), {}});
        else if (settings_.kind == Kind::Sqlite) execute({QStringLiteral("ROLLBACK"), {}});
        else if (!database().rollback()) fail(database().lastError());
    } else {
        execute({dialect_.rollbackToSavepoint(QStringLiteral("qk_sp%1").arg(depth_)), {}});
        const QString rel = dialect_.releaseSavepoint(QStringLiteral("qk_sp%1").arg(depth_));
        if (!rel.isEmpty()) execute({rel, {}});
    }
}

std::unique_ptr<Connection> Connection::openSibling() const {
    auto c = std::make_unique<Connection>(settings_);
    c->open();
    return c;
}

} // namespace db
