#pragma once
// Path splitting by the Windows rules decks were written for: "\" and ":"
// separate, a leading "\\server\share" is the drive part. "/" separates too,
// so paths written the Unix way split the same. Pure text operations: nothing
// here touches the file system.
#include <QString>
#include <QStringView>

namespace rtl {

QString ExtractFilePath(QStringView fileName);  // folder with its final separator
QString ExtractFileDir(QStringView fileName);   // folder without it
QString ExtractFileName(QStringView fileName);  // the name part
QString ExtractFileExt(QStringView fileName);   // the extension with its "."
QString ExtractFileDrive(QStringView fileName); // "C:" or "\\server\share"

} // namespace rtl
