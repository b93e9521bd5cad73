#pragma once
// The web settings of the programs' configuration under test: the user's
// file in the suite's private home folder, written with the keys wanted,
// and the doubles of the browser and the fetch of weblinks::Services.
#include "common/files.h"
#include "runtime/windows/weblinks.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <QUrl>

namespace testsupport {

// Writes the user's configuration file with these "[Web]" lines. QSettings
// keeps a file it read by its size and time, so each write gets a time of
// its own.
inline bool writeWebSettings(const QStringList& lines) {
    static int writes = 0;
    const QString path = userConfigFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeFile(path, "[Web]\n" + lines.join(u'\n').toUtf8() + "\n"))
        return false;
    QFile f(path);
    return f.open(QIODevice::ReadWrite) &&
           f.setFileTime(QDateTime::currentDateTime().addSecs(-100000 + ++writes), QFileDevice::FileModificationTime);
}

inline void removeWebSettings() {
    QFile::remove(userConfigFile());
}

// Every file below a folder with its size and time: what a check must leave as it was.
inline QStringList folderState(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        out << f.filePath() + u' ' + QString::number(f.size()) + u' ' +
                   QString::number(f.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// The browser and the fetch, recorded: what the opener was handed, and the
// addresses fetched, each answered from `served` when it holds the address,
// else from `answer`.
struct RecordedWeb {
    QList<QUrl> opened;
    QStringList fetched;
    weblinks::FetchResult answer{true, {}, {}};
    QMap<QString, weblinks::FetchResult> served;
    std::function<void()> duringFetch;

    // Serves `text` at `url`.
    void serve(const QString& url, const QString& text) { served[url] = {true, text.toUtf8(), {}}; }

    weblinks::Services services() {
        weblinks::Services s;
        s.open = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        s.fetch = [this](const QString& url) {
            fetched << url;
            if (duringFetch)
                duringFetch();
            return served.value(url, answer);
        };
        return s;
    }
};

} // namespace testsupport
