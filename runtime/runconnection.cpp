#include "runtime/runconnection.h"

#include "runtime/runcommand.h"

RunConnector::~RunConnector() = default;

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
