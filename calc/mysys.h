#pragma once
// System helpers shared by the evaluator, the card runtime and the editor:
// the session and message lists, the version text, binding controls by
// property name, HTTP downloads, component and field lookup, the token
// scanner and the number-picture masks of positional imports.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

class QIODevice;

namespace strings {
class StringList;
}
namespace db {
class DataSet;
class Field;
} // namespace db
namespace calc {
class CodePageQuery;
}

// The running program's session values: the settings file's lines and what
// the Run command adds. One list for the whole process.
strings::StringList& SessionList();
// Translations of message texts (name = the text as written, value = its
// translation). Nothing fills it, so texts pass unchanged.
strings::StringList& MessageList();

// The translation of Msg in MessageList, else Msg itself.
QString TranslateMsg(const QString& Msg);

// The program's version, from the build's project version.
void GetFileVersion(quint16& Major, quint16& Minor, quint16& Release, quint16& Build);
// "Major.Minor.Release.Build".
QString GetVersionString();

// Sets the string property PropName of Instance; false, changing nothing,
// when Instance has no such writable property of a string kind.
bool SetStringProperty(QObject* Instance, const QString& PropName, const QString& Value);
// Binds a windowed control (a widget) to a data source through its property
// "DataSource"; false when it is no widget or has no such object property.
bool SetDataSource(QObject* Control, QObject* DataSource);
// Sets a windowed control's property "DataField".
bool SetDataField(QObject* Control, const QString& FieldName);

// Downloads a document over http or https and appends it to Stream as it
// arrives. False when the transfer fails (what arrived before stays in
// Stream) or the final status is not 2xx (nothing is appended).
bool DownloadURL(const QString& URL, QIODevice* Stream);
bool DownloadURL(const QString& URL, QByteArray& Stream);
// Downloads a picture. Only a final status of exactly 200 with a non-zero
// Content-Length answers true; otherwise Stream is left untouched.
bool DownloadImage(const QString& URL, QIODevice* Stream);
bool DownloadImage(const QString& URL, QByteArray& Stream);
// Downloads a text document and decodes it (byte-order mark, XML
// declaration, UTF-8, else the system code page). On failure Text keeps
// what it had.
void GetURLText(const QString& URL, QString& Text);

// True when DataSet exists and is open.
bool DataSetActive(const db::DataSet* DataSet);
// "Form.Name": Name in the global component Form; "Name": Name in Owner.
// Names compare ignoring case; nullptr when anything is missing.
QObject* FindComponentByPath(QObject* Owner, QStringView Path);
// The first field whose display label, or field name when the label is
// empty, equals Name ignoring case.
db::Field* FindFieldByDisplayName(const db::DataSet* DataSet, const QString& Name);

// The evaluator's view of the process's system code page: far-east on 932,
// 936, 949 and 950, Japanese on 932, lead bytes by the page's table.
const calc::CodePageQuery& SystemCodePage();

// Cuts the next token of Text from the 1-based position Pos up to
// Delimiter, and moves Pos past the delimiter; Pos becomes -1 once no token
// is left. A one-character delimiter matches as it is; any other is matched
// as a word (" AND ") ignoring case. Pos below 1 leaves everything as it is.
void ScanToken(const QString& Text, const QString& Delimiter, int& Pos, QString& Token);
// The edit mask of a number picture such as "N9.2" or "C7.2"; Mode 1 makes
// "X" placeholders, any other "#".
void PictureToMask(const QString& Picture, int Mode, QString& Mask);
// Formats a number text by such a mask, right-aligned to the mask's width.
void FormatByMask(const QString& Value, const QString& Mask, QString& Text);
