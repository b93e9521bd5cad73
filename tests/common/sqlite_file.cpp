#include "common/sqlite_file.h"

#include <QFile>
#include <QSqlRecord>

namespace qktest {

SqliteFile::SqliteFile(const QString& file) : name(file) {
    path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.close();
    conn = std::make_unique<db::Connection>(settings());
    conn->open();
}

db::Connection::Settings SqliteFile::settings() const {
    db::Connection::Settings s;
    s.kind = db::Connection::Kind::Sqlite;
    s.database = name;
    s.folder = dir.path();
    s.lockWaitSeconds = 1;
    return s;
}

QVariant SqliteFile::scalar(const QString& sql, const QVariantList& binds) {
    QSqlQuery q = conn->query({sql, binds});
    return q.next() ? q.value(0) : QVariant();
}

QStringList SqliteFile::rows(const QString& sql) {
    QStringList out;
    QSqlQuery q = conn->query({sql, {}});
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
        out << row.join(u'|');
    }
    return out;
}

} // namespace qktest
