#pragma once
// Text values that decks keep for the current user between runs, standing for
// the user's key "\Software\Tarvesk": one INI file of its own, apart from the
// editor's settings, in a folder and a file that only the user can read.
//
// Every value is one key of the file's General section. Names are written
// with "%", "/", "\" and "@" as %25, %2F, %5C and %40, and the empty name
// (the key's default value) as "@", so that no name reaches a group or
// another file; lookups compare the decoded names ignoring case, as the
// registry does.
#include "platform/rtl/sysutils.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace registry {

// The registry's refusals: "Failed to get data for 'NAME'", "Failed to set
// data for 'NAME'".
class RegistryError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

class Store {
public:
    virtual ~Store();
    // The value stored under name; nullopt when there is none. Raises
    // RegistryError when the store cannot be read.
    virtual std::optional<QString> read(const QString& name) = 0;
    // Stores value under name; a name stored in other case is replaced under
    // its stored spelling. Raises RegistryError when it cannot be written.
    virtual void write(const QString& name, const QString& value) = 0;
};

// A store in one INI file. The folder is made when missing and kept 0700,
// the file kept 0600 after every write (each write makes a new file). A
// file its owner made read-only is not written.
class FileStore : public Store {
public:
    explicit FileStore(QString path);
    // The path worked out again on each use.
    explicit FileStore(std::function<QString()> path);
    std::optional<QString> read(const QString& name) override;
    void write(const QString& name, const QString& value) override;
    QString path() const { return path_(); }

private:
    std::function<QString()> path_;
};

// Tarvesk/registry.conf in the user's config folder (XDG_CONFIG_HOME when
// set), worked out on each call.
QString userFile();
// The current user's store, over userFile().
Store& userStore();

// A value name as the file's key, and back.
QString encodeName(QStringView name);
QString decodeName(QStringView key);

} // namespace registry
