// qk_sampledb OUT.db FILE.sql...: builds a SQLite database from SQL files, in
// the order given, through Qt's SQLite driver. The database is built beside
// OUT.db and takes its place only when every statement ran, so a failed
// build leaves no half-made database behind.
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

namespace {

// The statements of a SQL text: split at ";" outside quotes and comments.
QStringList statements(const QString& sql) {
    QStringList out;
    QString cur;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype start = i++;
            while (i < n && !(sql[i] == c && (i + 1 >= n || sql[i + 1] != c)))
                i += (sql[i] == c) ? 2 : 1;  // a doubled quote stays inside
            cur += sql.mid(start, i - start + 1);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            cur += u'\n';
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            cur += u' ';
        } else if (c == u';') {
            if (!cur.trimmed().isEmpty())
                out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

int fail(const QString& text) {
    std::fprintf(stderr, "qk_sampledb: %s\n", text.toLocal8Bit().constData());
    return 1;
}

int build(const QString& target, const QStringList& files) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sample"));
    db.setDatabaseName(target);
    if (!db.open())
        return fail(db.lastError().text());
    for (const QString& file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return fail(file + QStringLiteral(": ") + f.errorString());
        QSqlQuery q(db);
        for (const QString& s : statements(QString::fromUtf8(f.readAll())))
            if (!q.exec(s))
                return fail(file + QStringLiteral(": ") + q.lastError().text() + QStringLiteral(" in: ") + s);
    }
    db.close();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return fail(QStringLiteral("usage: qk_sampledb OUT.db FILE.sql..."));
    const QString out = args[1];
    const QString building = out + QStringLiteral(".building");
    QFile::remove(building);
    const int status = build(building, args.mid(2));
    QSqlDatabase::removeDatabase(QStringLiteral("sample"));
    if (status != 0) {
        QFile::remove(building);
        return status;
    }
    QFile::remove(out);
    if (!QFile::rename(building, out))
        return fail(QStringLiteral("cannot replace ") + out);
    return 0;
}
