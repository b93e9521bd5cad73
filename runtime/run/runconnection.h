#pragma once
// Opening the database connection of a run from the values of its settings
// file. The Run command and the headless runner go through a RunConnector;
// the default one opens, over the database layer, the connection that
// DRIVER names.
#include "platform/db/connection.h"

#include <QString>
#include <memory>
#include <optional>

// What a settings file gives a run. Each run starts from empty values.
struct RunSettings {
    bool found = false;  // the folder holds the settings file
    QString driver, server, database, userName, password;
    bool unicode = false;
    QString dateFormat;
    QString templateText;  // "quindle.htm", when the folder holds one
};

class RunConnector {
public:
    virtual ~RunConnector();
    // The open connection that settings.driver names; null for a driver that
    // opens none. `folder` is the document's folder. Raises an exception
    // whose text is the reason (db::DatabaseError), never holding the
    // password.
    virtual std::unique_ptr<db::Connection> open(const RunSettings& settings, const QString& folder) = 0;
};

// DRIVER, compared exactly: "DBX" opens nothing, "MSDAC" SQL Server, "MYDAC"
// MySQL; anything else, empty included, the embedded engine over the file
// that DATABASE names (relative to the document's folder), which must exist.
// There is no port key: SERVER carries it, "host:port" ("[v6 address]:port")
// for MySQL, "host,port" for SQL Server.
class DriverConnector : public RunConnector {
public:
    std::unique_ptr<db::Connection> open(const RunSettings& settings, const QString& folder) override;
    // What open() connects with; nullopt for "DBX". Raises
    // db::DatabaseError for a MySQL port that is no port.
    static std::optional<db::Connection::Settings> connectionSettings(const RunSettings& settings,
                                                                       const QString& folder);
};

RunConnector& defaultRunConnector();
