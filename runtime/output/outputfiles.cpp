#include "runtime/output/outputfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr int kMaxNameChars = 100;
constexpr int kMaxNameBytes = 200;

bool keepsInName(char32_t c) {
    return QChar::isLetter(c) || QChar::isDigit(c) || c == U' ' || c == U'-' || c == U'_';
}

QString documentsFolder() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath();
    QDir().mkpath(docs);
    return docs;
}

bool writableFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

// The document's own folder; empty for a document without a file name.
QString documentFolder(const QString& documentFileName) {
    return documentFileName.isEmpty() ? QString() : QFileInfo(documentFileName).absolutePath();
}

} // namespace

QString PlainFileName(const QString& id) {
    QString out;
    int chars = 0, bytes = 0;
    bool leading = true;
    for (const char32_t c : id.toUcs4()) {
        // Leading dots and blanks go before the rest is replaced ("..x" gives "x").
        if (leading && (c == U' ' || c == U'.'))
            continue;
        leading = false;
        const char32_t k = keepsInName(c) ? c : U'_';
        const int size = k < 0x80 ? 1 : k < 0x800 ? 2 : k < 0x10000 ? 3 : 4;
        if (chars + 1 > kMaxNameChars || bytes + size > kMaxNameBytes)
            break;
        out += QString::fromUcs4(&k, 1);
        ++chars;
        bytes += size;
    }
    return out.isEmpty() ? QStringLiteral("Book1") : out;
}

QString UniqueFilePath(const QString& folder, const QString& base, const QString& ext) {
    const QDir dir(folder);
    QString path = dir.filePath(base + ext);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext));
    return path;
}

OutputFolder OutputFolderOf(const QString& documentFileName) {
    const QString own = documentFolder(documentFileName);
    if (!own.isEmpty() && writableFolder(own))
        return {own, QString()};
    OutputFolder out{documentsFolder(), QString()};
    out.note = own.isEmpty()
                   ? QStringLiteral("the document has no folder: the file goes into \"%1\"").arg(out.path)
                   : QStringLiteral("the folder \"%1\" cannot be written: the file goes into \"%2\"").arg(own, out.path);
    return out;
}

QString LocalFilePath(const QString& documentFileName, const QString& name) {
    if (!name.isEmpty() && QFileInfo(name).isAbsolute())
        return name;
    QString folder = documentFolder(documentFileName);
    if (folder.isEmpty())
        folder = documentsFolder();
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

QString OutputFilePath(const QString& documentFileName, const QString& name, QString* note) {
    if (note)
        note->clear();
    if (QFileInfo(name).isAbsolute())
        return name;
    const OutputFolder folder = OutputFolderOf(documentFileName);
    if (note)
        *note = folder.note;
    return QDir(folder.path).filePath(name);
}

namespace {

// `path` itself, else a name of its folder equal to its own ignoring case.
QString existingIgnoringCase(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir dir = info.dir();
    const QString wanted = info.fileName();
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

} // namespace

QString FindInputFile(const QString& documentFileName, const QString& name) {
    if (QFileInfo(name).isAbsolute()) {
        const QString found = existingIgnoringCase(name);
        return found.isEmpty() ? name : found;
    }
    // The document's folder first; where a card could not write there (no
    // folder, or one that cannot be written) its files went to the documents folder.
    const QString own = documentFolder(documentFileName);
    QStringList folders;
    if (!own.isEmpty())
        folders << own;
    if (own.isEmpty() || !writableFolder(own))
        folders << documentsFolder();
    for (const QString& folder : folders) {
        const QString found = existingIgnoringCase(QDir(folder).filePath(name));
        if (!found.isEmpty())
            return found;
    }
    return QDir(folders.first()).filePath(name);
}
