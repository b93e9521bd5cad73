#pragma once
// The web addresses of the product and the update check, shared by the card
// menus' Help items and the editor's Help menu. It knows no card and needs no
// document: each call takes the caller's dialog service and its services.
//
// Only web pages reach the desktop: an address that is not http or https
// (a "file:" address would open or run a local file) is refused. The update
// check only checks: it fetches a small description over https, compares
// versions and offers the download page to the browser; nothing else is
// downloaded, nothing written, installed or run.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

namespace dialogs {
class Service;
}

// The programs' configuration: the file installed beside the program, and
// the user's own (<config folder>/QuindleKit/quindlekit.conf).
QString defaultConfigFile();
QString userConfigFile();

namespace weblinks {

struct FetchResult {
    bool ok = false;
    QByteArray body;
    QString error;  // why it failed; never holds the address's secrets
};

// What the links need of the outside world.
struct Services {
    // Hands an address to the desktop's browser; false when it could not.
    std::function<bool(const QUrl&)> open;
    // Fetches a text over https only (certificates verified, redirects to
    // https only); a final status outside 2xx is a failure.
    std::function<FetchResult(const QString& url)> fetch;

    // QDesktopServices::openUrl and the https-only GET of platform/net.
    static Services real();
};

// The setting `key` of the configuration: a key present in the user's file
// wins, even when empty; otherwise the key of `defaultsFile` (read, never
// copied); empty when neither has it.
QString setting(const QString& key, const QString& defaultsFile);
QString setting(const QString& key);

// "Quindle Help" (Web/HelpPage) and "Quindle Home Page" (Web/HomePage).
void openHelp(dialogs::Service& dialogs, const Services& services);
void openHomePage(dialogs::Service& dialogs, const Services& services);
// The page of a setting in the browser, with the messages of both.
void openSettingPage(const QString& key, dialogs::Service& dialogs, const Services& services);

// "Check for updates": the description at Web/UpdateInfo, an INI text with
// section [Update], keys Version (dotted numbers) and Page (the download
// page). Fetches exactly once and returns when done.
void checkForUpdates(dialogs::Service& dialogs, const Services& services);

// Dotted version numbers compared part by part, missing parts 0: negative,
// 0 or positive. False in *ok when either is not dotted numbers.
int compareVersions(const QString& a, const QString& b, bool* ok = nullptr);

} // namespace weblinks
