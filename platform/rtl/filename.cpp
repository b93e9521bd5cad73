#include "platform/rtl/filename.h"

namespace rtl {

namespace {
inline bool isPathDelim(QChar c) { return c == u'\\' || c == u'/'; }
inline bool isPathOrDrive(QChar c) { return isPathDelim(c) || c == u':'; }

// 0-based index of the last path or drive delimiter, -1 when there is none.
qsizetype lastDelimiter(QStringView s) {
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (isPathOrDrive(s[i]))
            return i;
    return -1;
}
} // namespace

QString ExtractFilePath(QStringView fileName) {
    return fileName.left(lastDelimiter(fileName) + 1).toString();
}

QString ExtractFileDir(QStringView fileName) {
    qsizetype end = lastDelimiter(fileName) + 1; // length kept
    // Drop the final "\" unless it belongs to a root such as "C:\" or "\\".
    if (end > 1 && isPathDelim(fileName[end - 1]) && !isPathOrDrive(fileName[end - 2]))
        --end;
    return fileName.left(end).toString();
}

QString ExtractFileName(QStringView fileName) {
    return fileName.mid(lastDelimiter(fileName) + 1).toString();
}

QString ExtractFileExt(QStringView fileName) {
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        if (fileName[i] == u'.')
            return fileName.mid(i).toString();
        if (isPathOrDrive(fileName[i]))
            break;
    }
    return QString();
}

QString ExtractFileDrive(QStringView fileName) {
    const qsizetype len = fileName.size();
    if (len >= 2 && fileName[1] == u':')
        return fileName.left(2).toString();
    if (len >= 2 && isPathDelim(fileName[0]) && isPathDelim(fileName[1])) {
        // "\\server\share": up to, not including, the separator after the share.
        int seps = 0;
        qsizetype i = 2;
        while (i < len - 1 && seps < 2) {
            if (isPathDelim(fileName[i]))
                ++seps;
            if (seps < 2)
                ++i;
        }
        if (i < len && isPathDelim(fileName[i]))
            --i;
        return fileName.left(i + 1).toString();
    }
    return QString();
}

} // namespace rtl
