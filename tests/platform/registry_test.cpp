// The store of deck values: names as keys that reach no group, case-blind
// lookups, the file's modes, and the errors a refused read or write raises.
#include "common/files.h"
#include "platform/registry/registry.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using registry::FileStore;
using registry::RegistryError;

// The mode expected of the store's file. It holds owner bits only, so it can be compared with what
// ownerBits returns and not with the raw result of QFile::permissions.
constexpr QFileDevice::Permissions kOwnerRW = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Owner and user bits say the same on Linux.
QFileDevice::Permissions ownerBits(const QString& path) {
    // Masks out the user bits that Qt reports next to the owner bits; with them in, an equality
    // check against owner bits would fail for a file with the right mode.
    return QFile::permissions(path) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// Gives the message of the RegistryError the work raises, or a fixed text when it raises none, so
// a missing error shows up as a plain string mismatch. Other exceptions pass through and fail the
// test.
QString raised(const std::function<void()>& work) {
    try {
        work();
    } catch (const RegistryError& e) {
        return e.message();
    }
    return QStringLiteral("(nothing raised)");
}

// QSettings reads a slash in a key as a group separator, so slashes and backslashes are escaped.
// The percent sign is escaped as well, or the name "%2F" would decode to "/": it is stored as
// "%252F" and comes back whole. A lone "@" is the key of the empty name, which is why a real "@"
// has to become "%40".
TEST(Registry, NamesAreEncodedSoThatNoneReachesAGroup) {
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"plain", "plain"}, {"a/b", "a%2Fb"}, {"a\\b", "a%5Cb"}, {"a%b", "a%25b"},
        {"@", "%40"},       {"", "@"},        {"%2F", "%252F"},  {"x@y/z", "x%40y%2Fz"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(registry::encodeName(name), QString::fromUtf8(c.key)) << c.name;
        EXPECT_EQ(registry::decodeName(registry::encodeName(name)), name) << c.name;
    }
    // Hand-edited keys with other escapes keep them.
    EXPECT_EQ(registry::decodeName(u"a%41%2"), QStringLiteral("a%41%2"));
}

// Writes all the names before reading any, so two names that fell on the same key would show as a
// wrong value. "General" is included because the INI format uses it as a section name.
TEST(Registry, EveryNameIsAValueOfItsOwn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tarvesk/registry.conf");
    FileStore store(path);
    const QStringList names = {"a/b", "a\\b", "a%b", "@", "", "General", "中文"};
    for (int i = 0; i < names.size(); ++i)
        store.write(names[i], QStringLiteral("value %1").arg(i));
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(store.read(names[i]), std::optional<QString>(QStringLiteral("value %1").arg(i))) << names[i].toStdString();
    // Unencoded, "a/b" would be the key b in a group a; neither half may exist as a name.
    EXPECT_EQ(store.read("a"), std::nullopt);
    EXPECT_EQ(store.read("b"), std::nullopt);

    // Looks at the file through plain QSettings, past the store's own encoding: no groups, and one
    // key for each of the seven names.
    const QSettings file(path, QSettings::IniFormat);
    EXPECT_TRUE(file.childGroups().isEmpty());
    EXPECT_EQ(file.childKeys().size(), names.size());
    // Nothing else may stay behind in the folders, such as a lock or temporary file.
    EXPECT_EQ(testsupport::folderEntries(dir.path()), QStringList{"Tarvesk"});
    EXPECT_EQ(testsupport::folderEntries(dir.filePath("Tarvesk")), QStringList{"registry.conf"});
}

TEST(Registry, NamesCompareIgnoringCaseAndKeepTheirStoredSpelling) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.conf");
    FileStore store(path);
    store.write("Colour", "red");
    EXPECT_EQ(store.read("COLOUR"), std::optional<QString>("red"));
    // The second spelling has to find the existing key and change its value. If it added a key of
    // its own, the list checked at the end would hold two.
    store.write("cOLOUR", "blue");
    EXPECT_EQ(store.read("colour"), std::optional<QString>("blue"));
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).childKeys(), QStringList{"Colour"});
}

// Texts that the INI format or QSettings could take for something else: a comma makes a list, a
// leading @ marks a typed value, a semicolon starts a comment, and blanks at the ends may be
// trimmed. The empty text must come back as a value that is present, not as nullopt.
TEST(Registry, ValuesAreTextAsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.conf");
    FileStore store(path);
    const QStringList values = {"", "a,b", "@Variant(0)", "line\r\nbreak", " blanks ", "x=y;z"};
    for (int i = 0; i < values.size(); ++i)
        store.write(QString::number(i), values[i]);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(store.read(QString::number(i)), std::optional<QString>(values[i])) << i;
    // A value someone edited by hand into a list reads back joined.
    ASSERT_TRUE(testsupport::writeFile(path, "[General]\nlist=a, b, c\n"));
    // The store was made before the file was replaced, so this also shows that a read sees what is
    // on disk now. The blanks after the commas are lost in the joined text.
    EXPECT_EQ(store.read("list"), std::optional<QString>("a,b,c"));
}

// Covers a folder made by the first write and one whose mode was widened later; a write has to
// narrow both again.
TEST(Registry, TheFolderAndTheFileAreTheUsersOnly) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Tarvesk");
    const QString path = folder + "/registry.conf";
    FileStore store(path);
    EXPECT_EQ(store.read("k"), std::nullopt);  // nothing made by a read
    EXPECT_FALSE(QFileInfo::exists(folder));
    store.write("k", "1");
    // The folder needs the execute bit as well, without which its owner could not reach the file
    // inside.
    EXPECT_EQ(ownerBits(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ownerBits(path), kOwnerRW);
    // Each write makes a new file: the mode holds after the second too.
    QFile::setPermissions(path, kOwnerRW | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOther | QFileDevice::ExeOther);
    store.write("k", "2");
    EXPECT_EQ(ownerBits(path), kOwnerRW);
    EXPECT_EQ(ownerBits(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(store.read("k"), std::optional<QString>("2"));
}

// In each part the store object is made without an error; the failure comes from the read or write
// itself, and its message gives the name that was asked for.
TEST(Registry, RefusedWritesAndReadsRaise) {
    QTemporaryDir dir;
    // A file its owner made read-only.
    const QString readOnly = dir.filePath("ro.conf");
    FileStore ro(readOnly);
    ro.write("k", "old");
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    // The refused write must leave the file as it was, byte for byte, and still readable.
    const QByteArray before = testsupport::readFile(readOnly);
    EXPECT_EQ(raised([&] { ro.write("k", "new"); }), "Failed to set data for 'k'");
    EXPECT_EQ(testsupport::readFile(readOnly), before);
    EXPECT_EQ(ro.read("k"), std::optional<QString>("old"));

    // A folder that cannot be made: a file stands in its place.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("plain"), "not a folder"));
    FileStore noFolder(dir.filePath("plain/registry.conf"));
    EXPECT_EQ(raised([&] { noFolder.write("name", "v"); }), "Failed to set data for 'name'");

    // A store that cannot be read: a folder where the file should be.
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.conf"));
    FileStore unreadable(dir.filePath("folder.conf"));
    // Something that is there but can't be read raises, while a file that does not exist simply
    // reads as nullopt. Callers can tell a missing value from a broken store.
    EXPECT_EQ(raised([&] { unreadable.read("name"); }), "Failed to get data for 'name'");
    EXPECT_EQ(raised([&] { unreadable.write("name", "v"); }), "Failed to set data for 'name'");
}

// Points XDG_CONFIG_HOME at temporary folders, so the user's real settings are not touched while
// the test runs.
TEST(Registry, TheUsersStoreFollowsTheConfigFolder) {
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    EXPECT_EQ(registry::userFile(), dir.filePath("Tarvesk/registry.conf"));
    registry::userStore().write("k", "v");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Tarvesk/registry.conf")));
    // A second, empty folder: finding no k there proves that the path was not remembered from the
    // first call.
    QTemporaryDir other;
    qputenv("XDG_CONFIG_HOME", other.path().toLocal8Bit());
    EXPECT_EQ(registry::userStore().read("k"), std::nullopt);  // worked out again on each use
    qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
