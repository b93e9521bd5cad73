#include "runtime/run/runconnection.h"

#include "runtime/run/runcommand.h"

RunConnector::~RunConnector() = default;

namespace {

// "host", "host:port" or "[address]:port"; a bare IPv6 address has no port.
void splitHostPort(const QString& server, QString& host, int& port) {
    host = server.trimmed();
    port = 0;
    QString portText;
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0 || (close + 1 < host.size() && host[close + 1] != u':'))
            return;
        if (close + 1 < host.size())
            portText = host.mid(close + 2);
        host = host.mid(1, close - 1);
        if (portText.isNull())
            return;
    } else if (host.count(u':') == 1) {
        const qsizetype colon = host.indexOf(u':');
        portText = host.mid(colon + 1);
        host = host.left(colon);
    } else {
        return;
    }
    bool ok = false;
    const int p = portText.trimmed().toInt(&ok);
    if (!ok || p <= 0 || p > 65535)
        db::raise(QStringLiteral("'%1' is not a valid port in SERVER").arg(portText));
    port = p;
}

} // namespace

std::optional<db::Connection::Settings> DriverConnector::connectionSettings(const RunSettings& settings,
                                                                            const QString& folder) {
    if (settings.driver == u"DBX")
        return std::nullopt;
    db::Connection::Settings s;
    if (settings.driver == u"MSDAC")
        s.kind = db::Connection::Kind::MsSql;
    else if (settings.driver == u"MYDAC")
        s.kind = db::Connection::Kind::MySql;
    else
        s.kind = db::Connection::Kind::Sqlite;
    s.server = settings.server;
    if (s.kind == db::Connection::Kind::MySql)
        splitHostPort(settings.server, s.server, s.port);
    s.database = settings.database;
    s.user = settings.userName;
    s.password = settings.password;
    s.unicode = settings.unicode;
    s.folder = folder;
    return s;
}

std::unique_ptr<db::Connection> DriverConnector::open(const RunSettings& settings, const QString& folder) {
    const std::optional<db::Connection::Settings> s = connectionSettings(settings, folder);
    if (!s)
        return nullptr;
    auto connection = std::make_unique<db::Connection>(*s);
    connection->open();
    return connection;
}

RunConnector& defaultRunConnector() {
    static DriverConnector connector;
    return connector;
}
