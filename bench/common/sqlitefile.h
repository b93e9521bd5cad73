#pragma once
// A new, empty SQLite database file for a benchmark, with its connection
// open.
#include "platform/db/connection.h"

#include <QFile>
#include <QString>
#include <memory>

namespace benchsupport {

inline std::unique_ptr<db::Connection> openNewSqliteFile(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.close();
    db::Connection::Settings s;
    s.kind = db::Connection::Kind::Sqlite;
    s.database = path;
    auto conn = std::make_unique<db::Connection>(s);
    conn->open();
    return conn;
}

} // namespace benchsupport
