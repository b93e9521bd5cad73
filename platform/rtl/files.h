#pragma once
// Whole files in one step, with the run-time library's messages for a file
// that cannot be read ("Cannot open file "PATH". REASON") or written
// ("Cannot create file "PATH". REASON"). Callers raise their own error with
// the message, or show it.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QSaveFile;

namespace rtl {

// The bytes of the file. False when it cannot be read; *error (when given)
// is then the message and bytes are left empty.
bool ReadWholeFile(const QString& path, QByteArray& bytes, QString* error = nullptr);
// Writes the file atomically: the bytes go to a new file that replaces the
// old one only once complete, so a failure leaves the old file as it was.
// False when it cannot be written; *error (when given) is then the message.
bool WriteWholeFile(const QString& path, QByteArrayView bytes, QString* error = nullptr);
// The same through a save file the caller made (named, not open yet).
bool WriteWholeFile(QSaveFile& file, QByteArrayView bytes, QString* error = nullptr);

} // namespace rtl
