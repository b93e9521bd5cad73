#pragma once
// A SQLite database file of the test's own, in a temporary folder, with the
// connection the tests run their statements on.
#include "platform/db/connection.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

namespace qktest {

class SqliteFile {
public:
    // name: the file, in a new temporary folder; an empty file is an empty database.
    explicit SqliteFile(const QString& name = QStringLiteral("test.db"));
    db::Connection::Settings settings() const;
    void exec(const QString& sql) { conn->execute({sql, {}}); }
    QVariant scalar(const QString& sql, const QVariantList& binds = {});
    // The rows of a query, each row's values joined by "|".
    QStringList rows(const QString& sql);

    QTemporaryDir dir;
    QString name, path;
    std::unique_ptr<db::Connection> conn;
};

} // namespace qktest
