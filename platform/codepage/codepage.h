#pragma once
// Windows code pages by number, over Qt's codecs (ICU backed), and the
// process's system code page: the 8-bit page that "ANSI" text, lead bytes and
// byte lengths refer to. It is never UTF-8: it follows the locale's language
// (Traditional Chinese 950, Simplified Chinese 936, Japanese 932, Korean 949,
// anything else 1252) and tests set it explicitly.
//
// Also the one detector for text without a declared encoding, shared by
// downloads, the deck loader and the editor.
#include <QByteArray>
#include <QList>
#include <QString>

class QLocale;

namespace codepage {

constexpr int Utf8 = 65001;
constexpr int Utf16LE = 1200;
constexpr int Utf16BE = 1201;
constexpr int Utf32LE = 12000;
constexpr int Utf32BE = 12001;

// True when text can be converted to and from the page.
bool isSupported(int codePage);

// Text to bytes; characters the page cannot hold become "?".
QByteArray fromUnicode(QStringView text, int codePage);
// Whether the page holds every character of text: its bytes read back as
// the same text (no "?" and no best-fit stand-in). False for a page that is
// not supported.
bool canEncode(QStringView text, int codePage);
// The byte-order mark of a Unicode page (UTF-8, UTF-16 and UTF-32 in either
// order); empty for every other page.
QByteArray byteOrderMark(int codePage);
// Bytes to text; a byte-order mark is kept as U+FEFF. Malformed bytes, and
// an incomplete character at the end, become U+FFFD, never nothing. An unsupported page
// gives an empty text.
QString toUnicode(QByteArrayView bytes, int codePage);

// The width model of a page: how many bytes the page writes for a
// character (1 or 2 on 932, 936, 949 and 950; 1 on the single-byte pages),
// and whether it holds the character at all. A character the page cannot
// hold counts 1, the "?" it becomes; so does a character outside the Basic
// Multilingual Plane (a surrogate pair counts once), and a lone surrogate.
// Positional text files count their positions and sizes in these widths.
class Widths {
public:
    int width(char32_t c) const { return c < 0x10000 && entries_[c] > 1 ? entries_[c] : 1; }
    bool holds(char32_t c) const { return c < 0x10000 && entries_[c] != 0; }
    // The width of a text: each character (a surrogate pair is one) counted
    // by width().
    qsizetype width(QStringView text) const;
    // Whether the page holds every character of text.
    bool holdsAll(QStringView text) const;

private:
    friend const Widths& widths(int codePage);
    unsigned char entries_[0x10000] = {};  // bytes written; 0: not held
};
// The table of a page, filled once on first use from the page's codec with
// a round-trip check (best-fit stand-ins count as not held). Unicode and
// unsupported pages hold nothing.
const Widths& widths(int codePage);
// widths(codePage).width(c).
int byteWidth(int codePage, char32_t c);

// The double-byte pages 932, 936, 949 and 950.
bool isFarEast(int codePage);
// The first byte of a double-byte character of the page; always false on
// single-byte pages and on UTF-8.
bool isLeadByte(int codePage, uchar byte);

// The page a locale's language gives; never UTF-8.
int codePageForLocale(const QLocale& locale);
// The system code page; first use derives it from the environment's locale
// (LC_ALL, LC_CTYPE, LANG in that order).
int systemCodePage();
// Sets the system code page (tests, and the settings that choose one).
// Only pages that serve as a Windows ANSI page are taken (874, 932, 936,
// 949, 950, 1250-1258); anything else, UTF-8 above all, answers false and
// changes nothing.
bool setSystemCodePage(int codePage);
// Derives it from the environment again.
void resetSystemCodePage();
bool systemIsFarEast();
bool isSystemLeadByte(uchar byte);

// The page that an encoding name (as in an XML declaration or a charset
// parameter) stands for, ignoring case; 0 when we have no page for it.
int codePageForName(QByteArrayView name);

// One entry of the list the editor offers.
struct PageInfo {
    int codePage;
    QString description;
};
// The supported pages in the editor's order, with their descriptions.
QList<PageInfo> supportedPages();
// The description of a page, or "" when it is not in the list.
QString description(int codePage);

// What the detector found.
struct Detection {
    enum Source { ByteOrderMark, Declaration, ValidUtf8, SystemPage };
    Source source = SystemPage;
    int codePage = 0;      // 0: a declared encoding we cannot decode
    int bomLength = 0;     // bytes of the byte-order mark to skip
    QByteArray declared;   // the name an XML declaration gave, as written
};

// Byte-order mark, then the encoding of an XML declaration at the very start,
// then strict UTF-8 (plain ASCII included), then the system code page.
Detection detect(QByteArrayView bytes);
// Decodes by what detect() finds, without the byte-order mark. A declared
// encoding we cannot decode gives an empty text; `found` tells why.
QString decode(QByteArrayView bytes, Detection* found = nullptr);

// The text reader of files and streams that become lines of text (the
// settings' template, text-file cards, the editor's load). With codePage 0
// a byte-order mark decides: UTF-8 (EF BB BF), UTF-16LE (FF FE) or UTF-16BE
// (FE FF), the reader knowing no other, so FF FE 00 00 is UTF-16LE; without
// one the text is in the system code page. With a codePage given the text is
// in that page, and that page's own byte-order mark, when the bytes start
// with it, is skipped. The mark is never part of the text.
QString decodeText(QByteArrayView bytes, int codePage = 0);

// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no cut sequence.
bool isValidUtf8(QByteArrayView bytes);
// The offset of the first byte where bytes stop being well-formed UTF-8;
// -1 when they are.
qsizetype firstInvalidUtf8(QByteArrayView bytes);

// The first byte of bytes (without a byte-order mark) that does not form a
// character of the page, where decoding would put U+FFFD: its offset, its
// value and its line and column (1-based, a line ending at CR, LF or CR LF)
// in the text before it. offset is -1 when every byte reads.
struct Undecodable {
    qsizetype offset = -1;
    unsigned char byte = 0;
    int line = 0, column = 0;
};
Undecodable findUndecodable(QByteArrayView bytes, int codePage);
// "Byte 0xA4 cannot be read as ENCODING".
QString undecodableMessage(const Undecodable& u, const QString& encoding);

} // namespace codepage
