#include "editor/documentfile.h"

#include "platform/codepage/codepage.h"

namespace docfile {

int detectCodePage(const QByteArray& bytes) {
    const codepage::Detection d = codepage::detect(bytes);
    if (d.codePage != 0)
        return d.codePage;
    // An encoding declared that we have no page for: read it as if it
    // declared none.
    return codepage::isValidUtf8(bytes) ? codepage::Utf8 : codepage::systemCodePage();
}

Decoded decode(const QByteArray& bytes) {
    Decoded out;
    out.codePage = detectCodePage(bytes);
    const QByteArray mark = codepage::byteOrderMark(out.codePage);
    out.byteOrderMark = !mark.isEmpty() && bytes.startsWith(mark);
    out.text = codepage::decodeText(bytes, out.codePage);
    const QByteArrayView body = QByteArrayView(bytes).sliced(out.byteOrderMark ? mark.size() : 0);
    if (out.codePage == codepage::Utf8 ? !codepage::isValidUtf8(body)
                                       : out.text.contains(QChar::ReplacementCharacter)) {
        out.fault = codepage::findUndecodable(body, out.codePage);
        const QByteArray declared = codepage::detect(bytes).declared;
        out.encoding = declared.isEmpty() ? codepage::description(out.codePage) : QString::fromLatin1(declared);
    }
    return out;
}

QByteArray encode(const QString& text, int codePage, bool byteOrderMark) {
    const bool wide = codePage == codepage::Utf16LE || codePage == codepage::Utf16BE ||
                      codePage == codepage::Utf32LE || codePage == codepage::Utf32BE;
    QByteArray bytes = (wide || byteOrderMark) ? codepage::byteOrderMark(codePage) : QByteArray();
    bytes += codepage::fromUnicode(text, codePage);
    return bytes;
}

} // namespace docfile
