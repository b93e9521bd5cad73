#pragma once
// A document's file: its bytes decoded by the shared detector, text encoded
// in the document's code page. Files are read and written whole
// (rtl::ReadWholeFile, rtl::WriteWholeFile), so a failed save leaves the old
// file as it was.
#include "platform/codepage/codepage.h"

#include <QByteArray>
#include <QString>

namespace docfile {

struct Decoded {
    QString text;
    int codePage = 65001;
    bool byteOrderMark = false;
    // The first byte that does not read in the page (offset -1: none), and
    // the page's name as the file gives it, for the message.
    codepage::Undecodable fault;
    QString encoding;
};

// The code page of a file's bytes: its byte-order mark, an encoding it
// declares that we know, strict UTF-8, else the system code page.
int detectCodePage(const QByteArray& bytes);
// The text of a file's bytes in the page detectCodePage finds, without the
// byte-order mark; a byte that does not read in that page is the fault.
Decoded decode(const QByteArray& bytes);
// The bytes of a text in a code page; UTF-16 and UTF-32 always begin with
// their byte-order mark, UTF-8 when `byteOrderMark` asks for it.
QByteArray encode(const QString& text, int codePage, bool byteOrderMark);

} // namespace docfile
