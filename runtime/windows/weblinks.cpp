#include "runtime/windows/weblinks.h"

#include "calc/mysys.h"
#include "platform/dialogs/dialogs.h"
#include "platform/net/http.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

QString defaultConfigFile() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quindlekit.conf"));
}

QString userConfigFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("QuindleKit/quindlekit.conf"));
}

namespace weblinks {

namespace {

const QString kUpdateFailed = QStringLiteral("The update check failed");

bool isScheme(const QUrl& url, std::initializer_list<const char*> schemes) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    for (const char* s : schemes)
        if (url.scheme().compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A value as written: QSettings reads an unquoted value with commas as a list.
QString settingText(const QSettings& s, const QString& key) {
    const QVariant v = s.value(key);
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString();
}

// Opens a web page, refusing every other kind of address.
void openWebPage(const QString& address, dialogs::Service& dialogs, const Services& services) {
    const QUrl url(address, QUrl::StrictMode);
    if (!isScheme(url, {"http", "https"})) {
        dialogs.error(QStringLiteral("Only web pages are opened: %1").arg(net::displayUrl(address)));
        return;
    }
    if (!services.open || !services.open(url))
        dialogs.error(QStringLiteral("The web page could not be opened: %1").arg(net::displayUrl(address)));
}

// The keys of one section of an INI text ("key=value" lines; ";" and "#"
// begin comments), names ignoring case.
QString iniValue(const QString& text, const QString& section, const QString& key) {
    QString current;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || current.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

bool versionParts(const QString& v, QList<qlonglong>* parts) {
    const QStringList items = v.trimmed().split(u'.');
    for (const QString& item : items) {
        bool ok = false;
        const qlonglong n = item.toLongLong(&ok);
        if (!ok || n < 0 || item.startsWith(u'+'))
            return false;
        parts->append(n);
    }
    return !items.isEmpty();
}

FetchResult httpsFetch(const QString& url) {
    net::Request request;
    request.url = url;
    request.schemes = net::Schemes::Https;
    request.successOnly = true;
    request.userAgent = QByteArrayLiteral("QuindleKit/") + GetVersionString().toUtf8();
    FetchResult result;
    const net::Response response = net::get(request, &result.body);
    result.ok = response.ok();
    if (!result.ok) {
        result.body.clear();
        result.error = !response.error.isEmpty() ? response.error
                       : response.status != 0   ? QStringLiteral("HTTP status %1").arg(response.status)
                                                : QStringLiteral("The transfer did not complete");
    }
    return result;
}

} // namespace

Services Services::real() {
    Services s;
    s.open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    s.fetch = httpsFetch;
    return s;
}

QString setting(const QString& key, const QString& defaultsFile) {
    {
        const QSettings user(userConfigFile(), QSettings::IniFormat);
        if (user.contains(key))
            return settingText(user, key);
    }
    if (!QFileInfo::exists(defaultsFile))
        return {};
    return settingText(QSettings(defaultsFile, QSettings::IniFormat), key);
}

QString setting(const QString& key) {
    return setting(key, defaultConfigFile());
}

void openSettingPage(const QString& key, dialogs::Service& dialogs, const Services& services) {
    const QString address = setting(key);
    if (address.isEmpty()) {
        dialogs.message(QStringLiteral("No web address is set for this item (%1 in quindlekit.conf)").arg(key));
        return;
    }
    openWebPage(address, dialogs, services);
}

void openHelp(dialogs::Service& dialogs, const Services& services) {
    openSettingPage(QStringLiteral("Web/HelpPage"), dialogs, services);
}

void openHomePage(dialogs::Service& dialogs, const Services& services) {
    openSettingPage(QStringLiteral("Web/HomePage"), dialogs, services);
}

int compareVersions(const QString& a, const QString& b, bool* ok) {
    QList<qlonglong> pa, pb;
    const bool valid = versionParts(a, &pa) && versionParts(b, &pb);
    if (ok)
        *ok = valid;
    if (!valid)
        return 0;
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qlonglong x = pa.value(i, 0), y = pb.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

void checkForUpdates(dialogs::Service& dialogs, const Services& services) {
    const QString key = QStringLiteral("Web/UpdateInfo");
    const QString address = setting(key);
    if (address.isEmpty()) {
        dialogs.message(QStringLiteral("No web address is set for this item (%1 in quindlekit.conf)").arg(key));
        return;
    }
    // Refused before any request: the description decides what the user is
    // sent to, so it comes over a checked connection or not at all.
    if (!isScheme(QUrl(address, QUrl::StrictMode), {"https"})) {
        dialogs.error(kUpdateFailed, QStringLiteral("only https addresses are fetched: %1").arg(net::displayUrl(address)));
        return;
    }
    const FetchResult fetched = services.fetch ? services.fetch(address) : FetchResult{false, {}, "no fetch"};
    if (!fetched.ok) {
        dialogs.error(kUpdateFailed, fetched.error);
        return;
    }
    const QString text = QString::fromUtf8(fetched.body);
    const QString version = iniValue(text, QStringLiteral("Update"), QStringLiteral("Version"));
    const QString current = GetVersionString();
    bool ok = false;
    const int order = compareVersions(version, current, &ok);
    if (version.isEmpty() || !ok) {
        dialogs.error(kUpdateFailed, version.isEmpty()
                                         ? QStringLiteral("the description holds no version")
                                         : QStringLiteral("the description's version is not a version: %1")
                                               .arg(version.left(100)));
        return;
    }
    if (order <= 0) {
        dialogs.message(QStringLiteral("QuindleKit is up to date (version %1).").arg(current));
        return;
    }
    const QString question =
        QStringLiteral("QuindleKit %1 is available (this is %2). Open the download page?").arg(version, current);
    if (dialogs.question(dialogs::Kind::YesNo, question) == dialogs::Answer::Yes)
        openWebPage(iniValue(text, QStringLiteral("Update"), QStringLiteral("Page")), dialogs, services);
}

} // namespace weblinks
