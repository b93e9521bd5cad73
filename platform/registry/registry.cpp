/*
 * Stores named text values in an INI file through QSettings, which is opened afresh for each read
 * and write. Both look for an existing key with storedKey(), which compares decoded names, and a
 * write falls back to encodeName() for a new one. The path comes from a function called once per
 * operation, so a store can follow a location that changes. Failures that are detected surface as
 * RegistryError, while a missing file or name reads as nullopt.
 */
#include "platform/registry/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace registry {

namespace {

constexpr QFileDevice::Permissions kFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

[[noreturn]] void failedToGet(const QString& name) {
    throw RegistryError(QStringLiteral("Failed to get data for '%1'").arg(name));
}

[[noreturn]] void failedToSet(const QString& name) {
    throw RegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
}

// The key of the General section whose decoded name equals name ignoring
// case; empty when there is none.
QString storedKey(const QSettings& settings, const QString& name) {
    // An empty result can stand for "not found" because even the empty name is stored under a key,
    // "@".
    for (const QString& key : settings.childKeys())
        if (decodeName(key).compare(name, Qt::CaseInsensitive) == 0)
            return key;
    return {};
}

} // namespace

Store::~Store() = default;

// A fixed path is wrapped in a function, so the other methods need to know only one form.
FileStore::FileStore(QString path) : path_([p = std::move(path)] { return p; }) {}

FileStore::FileStore(std::function<QString()> path) : path_(std::move(path)) {}

std::optional<QString> FileStore::read(const QString& name) {
    const QString file = path_();
    // Before the first write there is no file, which means no value rather than an error.
    if (!QFileInfo::exists(file))
        return std::nullopt;
    const QSettings settings(file, QSettings::IniFormat);
    const QString key = storedKey(settings, name);
    // QSettings reports a file it could not read only through its status.
    if (settings.status() != QSettings::NoError)
        failedToGet(name);
    if (key.isEmpty())
        return std::nullopt;
    const QVariant value = settings.value(key);
    // A hand-edited value with commas reads as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

void FileStore::write(const QString& name, const QString& value) {
    const QString file = path_();
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    // The mode is set on every write, so a folder that already existed with wider access is
    // narrowed too.
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kFolderMode))
        failedToSet(name);
    // The owner's write bit is honoured even where the process could write
    // regardless of it.
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner))
        failedToSet(name);
    {
        // The inner scope destroys the QSettings object before the file's mode is set below, so
        // its destructor has nothing left to do to the file afterwards.
        QSettings settings(file, QSettings::IniFormat);
        QString key = storedKey(settings, name);
        if (settings.status() != QSettings::NoError)
            failedToSet(name);
        // A key already found keeps its spelling: writing "VOLUME" over a stored "Volume" replaces
        // that value instead of adding a second key that differs only in case.
        if (key.isEmpty())
            key = encodeName(name);
        settings.setValue(key, value);
        // Writes now, so that the status can show a failure; left to the destructor, an error
        // would go unnoticed.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            failedToSet(name);
    }
    // Each sync writes a new file, made with the process's default mode.
    if (!QFile::setPermissions(file, kFileMode))
        failedToSet(name);
}

QString userFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tarvesk/registry.conf"));
}

Store& userStore() {
    // Passes userFile itself, not its result, so the one shared store does not fix the path at
    // first use.
    static FileStore store{std::function<QString()>(userFile)};
    return store;
}

QString encodeName(QStringView name) {
    if (name.isEmpty())
        return QStringLiteral("@");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        switch (c.unicode()) {
        case u'%': out += QLatin1String("%25"); break;
        case u'/': out += QLatin1String("%2F"); break;
        case u'\\': out += QLatin1String("%5C"); break;
        // Escaped so that a value named "@" becomes "%40" and stays apart from the empty name.
        case u'@': out += QLatin1String("%40"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString decodeName(QStringView key) {
    if (key == u"@")
        return {};
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        // Needs two characters after the "%": "a%2Fb" gives "a/b". A "%" with fewer, or with a
        // code not listed here, is kept as it stands.
        if (key[i] == u'%' && i + 2 < key.size()) {
            const QStringView code = key.sliced(i + 1, 2);
            const char16_t c = code.compare(u"25", Qt::CaseInsensitive) == 0   ? u'%'
                               : code.compare(u"2F", Qt::CaseInsensitive) == 0 ? u'/'
                               : code.compare(u"5C", Qt::CaseInsensitive) == 0 ? u'\\'
                               : code.compare(u"40", Qt::CaseInsensitive) == 0 ? u'@'
                                                                               : 0;
            if (c) {
                out += QChar(c);
                i += 2;
                continue;
            }
        }
        out += key[i];
    }
    return out;
}

} // namespace registry
