#include "platform/codepage/codepage.h"

#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextCodec>
#include <memory>
#include <optional>
#include <unordered_map>

namespace codepage {

namespace {

struct Page {
    int codePage;
    const char* codecName; // as ICU knows it
    const char* description;
};

// The editor lists these in this order; each is converted by the codec named.
constexpr Page kPages[] = {
    {Utf8, "UTF-8", "Unicode (UTF-8)"},
    {Utf16LE, "UTF-16LE", "Unicode"},
    {Utf16BE, "UTF-16BE", "Unicode (Big-Endian)"},
    {Utf32LE, "UTF-32LE", "Unicode (UTF-32)"},
    {Utf32BE, "UTF-32BE", "Unicode (UTF-32 Big-Endian)"},
    {950, "windows-950", "Chinese Traditional (Big5)"},
    {936, "windows-936", "Chinese Simplified (GB2312)"},
    {54936, "GB18030", "Chinese Simplified (GB18030)"},
    {932, "windows-932", "Japanese (Shift-JIS)"},
    {949, "windows-949", "Korean"},
    {874, "windows-874", "Thai (Windows)"},
    {1250, "windows-1250", "Central European (Windows)"},
    {1251, "windows-1251", "Cyrillic (Windows)"},
    {1252, "windows-1252", "Western European (Windows)"},
    {1253, "windows-1253", "Greek (Windows)"},
    {1254, "windows-1254", "Turkish (Windows)"},
    {1255, "windows-1255", "Hebrew (Windows)"},
    {1256, "windows-1256", "Arabic (Windows)"},
    {1257, "windows-1257", "Baltic (Windows)"},
    {1258, "windows-1258", "Vietnamese (Windows)"},
    {437, "IBM437", "OEM United States"},
    {850, "IBM850", "Western European (DOS)"},
    {852, "IBM852", "Central European (DOS)"},
    {866, "IBM866", "Cyrillic (DOS)"},
    {10000, "macintosh", "Western European (Mac)"},
    {20127, "US-ASCII", "US-ASCII"},
    {20866, "KOI8-R", "Cyrillic (KOI8-R)"},
    {21866, "KOI8-U", "Cyrillic (KOI8-U)"},
    {28591, "ISO-8859-1", "Western European (ISO)"},
    {28592, "ISO-8859-2", "Central European (ISO)"},
    {28593, "ISO-8859-3", "Latin 3 (ISO)"},
    {28594, "ISO-8859-4", "Baltic (ISO)"},
    {28595, "ISO-8859-5", "Cyrillic (ISO)"},
    {28596, "ISO-8859-6", "Arabic (ISO)"},
    {28597, "ISO-8859-7", "Greek (ISO)"},
    {28598, "ISO-8859-8", "Hebrew (ISO-Visual)"},
    {28599, "ISO-8859-9", "Turkish (ISO)"},
    {28603, "ISO-8859-13", "Estonian (ISO)"},
    {28605, "ISO-8859-15", "Latin 9 (ISO)"},
    {50220, "ISO-2022-JP", "Japanese (JIS)"},
    {51932, "EUC-JP", "Japanese (EUC)"},
    {51949, "EUC-KR", "Korean (EUC)"},
};

const Page* findPage(int codePage) {
    for (const Page& p : kPages) {
        if (p.codePage == codePage)
            return &p;
    }
    return nullptr;
}

std::optional<QStringConverter::Encoding> unicodeEncoding(int codePage) {
    switch (codePage) {
    case Utf8: return QStringConverter::Utf8;
    case Utf16LE: return QStringConverter::Utf16LE;
    case Utf16BE: return QStringConverter::Utf16BE;
    case Utf32LE: return QStringConverter::Utf32LE;
    case Utf32BE: return QStringConverter::Utf32BE;
    default: return std::nullopt;
    }
}

// A codec converts without a state of its own by opening a new ICU
// converter on every call. One kept per page and direction is reused; a
// conversion that leaves something pending in it (a surrogate cut at the
// end) drops it, so that nothing of one call reaches the next.
struct Converters {
    QTextCodec::ConverterState encode, decode;
};

Converters& convertersFor(int codePage) {
    static std::unordered_map<int, std::unique_ptr<Converters>> all;
    auto& slot = all[codePage];
    if (!slot)
        slot = std::make_unique<Converters>();
    return *slot;
}

void settle(QTextCodec::ConverterState& state) {
    if (state.remainingChars != 0)
        state = QTextCodec::ConverterState();  // closes the converter; the next call opens one
    state.invalidChars = 0;
}

QTextCodec* codecFor(int codePage) {
    // Looking a codec up by name goes through ICU's alias tables: once per
    // page, not once per conversion.
    static QHash<int, QTextCodec*> codecs;
    const auto known = codecs.constFind(codePage);
    if (known != codecs.constEnd())
        return known.value();
    const Page* p = findPage(codePage);
    QTextCodec* codec = p ? QTextCodec::codecForName(p->codecName) : nullptr;
    codecs.insert(codePage, codec);
    return codec;
}

// Length of the prefix that holds whole characters, for the pages whose
// codec silently drops a character cut at the end.
qsizetype wholeCharacters(QByteArrayView bytes, int codePage) {
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    if (codePage == 54936) {
        while (i < n) {
            const uchar b = uchar(bytes[i]);
            qsizetype len = 1;
            if (b >= 0x81 && b <= 0xFE)
                len = (i + 1 < n && uchar(bytes[i + 1]) >= 0x30 && uchar(bytes[i + 1]) <= 0x39) ? 4 : 2;
            if (i + len > n)
                return i;
            i += len;
        }
        return n;
    }
    if (!isFarEast(codePage))
        return n;
    while (i < n) {
        const qsizetype len = isLeadByte(codePage, uchar(bytes[i])) ? 2 : 1;
        if (i + len > n)
            return i;
        i += len;
    }
    return n;
}

int derivedSystemPage() {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QString value = qEnvironmentVariable(var);
        if (!value.isEmpty())
            return codePageForLocale(QLocale(value));
    }
    return 1252;
}

int& systemPageSlot() {
    static int page = 0; // 0 until first derived
    return page;
}

bool isAsciiCompatibleAt(QByteArrayView bytes, const char* text) {
    return bytes.startsWith(QByteArrayView(text));
}

// The value of the encoding pseudo-attribute of a declaration already
// converted to ASCII bytes; empty when there is none.
QByteArray declaredEncoding(QByteArrayView decl) {
    const qsizetype end = decl.indexOf("?>");
    if (end < 0)
        return {};
    decl = decl.first(end);
    qsizetype i = 5; // after "<?xml"
    while (i < decl.size()) {
        while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n'))
            ++i;
        const qsizetype nameStart = i;
        while (i < decl.size() && decl[i] != '=' && decl[i] != ' ' && decl[i] != '\t' &&
               decl[i] != '\r' && decl[i] != '\n')
            ++i;
        const QByteArrayView name = decl.sliced(nameStart, i - nameStart);
        while (i < decl.size() && decl[i] != '=')
            ++i;
        ++i;
        while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n'))
            ++i;
        if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
            return {};
        const char quote = decl[i++];
        const qsizetype valueStart = i;
        while (i < decl.size() && decl[i] != quote)
            ++i;
        if (i >= decl.size())
            return {};
        if (name == "encoding")
            return decl.sliced(valueStart, i - valueStart).toByteArray();
        ++i;
    }
    return {};
}

// A declaration is short; this much of the text is enough to find it.
constexpr qsizetype kDeclarationScan = 1024;

bool isUnicodePage(int codePage) { return unicodeEncoding(codePage).has_value(); }

} // namespace

bool isSupported(int codePage) {
    return isUnicodePage(codePage) || codecFor(codePage) != nullptr;
}

QByteArray fromUnicode(QStringView text, int codePage) {
    if (auto enc = unicodeEncoding(codePage)) {
        QStringEncoder encoder(*enc, QStringConverter::Flag::Stateless);
        return encoder.encode(text);
    }
    QTextCodec* codec = codecFor(codePage);
    if (!codec)
        return {};
    // ICU keeps a high surrogate at the end for the next call.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        return codec->fromUnicode(text);
    QTextCodec::ConverterState& state = convertersFor(codePage).encode;
    QByteArray bytes = codec->fromUnicode(text.constData(), int(text.size()), &state);
    settle(state);
    return bytes;
}

bool canEncode(QStringView text, int codePage) {
    if (!isSupported(codePage))
        return false;
    // The round trip also catches best-fit mappings, which write a
    // different character rather than "?".
    return toUnicode(fromUnicode(text, codePage), codePage) == text;
}

QByteArray byteOrderMark(int codePage) {
    switch (codePage) {
    case Utf8: return QByteArrayLiteral("\xEF\xBB\xBF");
    case Utf16LE: return QByteArrayLiteral("\xFF\xFE");
    case Utf16BE: return QByteArrayLiteral("\xFE\xFF");
    case Utf32LE: return QByteArray("\xFF\xFE\x00\x00", 4);
    case Utf32BE: return QByteArray("\x00\x00\xFE\xFF", 4);
    default: return {};
    }
}

QString toUnicode(QByteArrayView bytes, int codePage) {
    if (auto enc = unicodeEncoding(codePage)) {
        QStringDecoder decoder(*enc, QStringConverter::Flag::Stateless |
                                         QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    QTextCodec* codec = codecFor(codePage);
    if (!codec)
        return {};
    const qsizetype whole = wholeCharacters(bytes, codePage);
    QTextCodec::ConverterState& state = convertersFor(codePage).decode;
    QString text = codec->toUnicode(bytes.constData(), int(whole), &state);
    settle(state);
    if (whole < bytes.size())
        text += QChar::ReplacementCharacter;
    return text;
}

qsizetype Widths::width(QStringView text) const {
    qsizetype w = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;  // one character, width 1
            ++w;
            continue;
        }
        w += width(u);
    }
    return w;
}

bool Widths::holdsAll(QStringView text) const {
    for (const QChar c : text)
        if (entries_[c.unicode()] == 0)
            return false;
    return true;
}

const Widths& widths(int codePage) {
    static std::unordered_map<int, std::unique_ptr<Widths>> tables;
    auto& slot = tables[codePage];
    if (slot)
        return *slot;
    slot = std::make_unique<Widths>();
    QTextCodec* codec = isUnicodePage(codePage) ? nullptr : codecFor(codePage);
    if (!codec)
        return *slot;
    // One conversion per character, once per page; a stateless converter so
    // that nothing of one character carries into the next.
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QChar ch{char16_t(c)};
        const QByteArray bytes = codec->fromUnicode(&ch, 1);
        if (bytes.isEmpty() || bytes.size() > 4)
            continue;
        const QString back = codec->toUnicode(bytes);
        if (back.size() == 1 && back[0] == ch)
            slot->entries_[c] = static_cast<unsigned char>(bytes.size());
    }
    return *slot;
}

int byteWidth(int codePage, char32_t c) { return widths(codePage).width(c); }

bool isFarEast(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool isLeadByte(int codePage, uchar byte) {
    switch (codePage) {
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
    }
}

int codePageForLocale(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::Chinese: {
        const auto t = locale.territory();
        if (t == QLocale::Taiwan || t == QLocale::HongKong || t == QLocale::Macao ||
            locale.script() == QLocale::TraditionalHanScript)
            return 950;
        return 936;
    }
    case QLocale::Japanese: return 932;
    case QLocale::Korean: return 949;
    default: return 1252;
    }
}

int systemCodePage() {
    int& page = systemPageSlot();
    if (page == 0)
        page = derivedSystemPage();
    return page;
}

bool setSystemCodePage(int codePage) {
    // Only the pages Windows uses as an ANSI page qualify.
    const bool ansi = codePage == 874 || isFarEast(codePage) || (codePage >= 1250 && codePage <= 1258);
    if (!ansi || !isSupported(codePage))
        return false;
    systemPageSlot() = codePage;
    return true;
}

void resetSystemCodePage() { systemPageSlot() = derivedSystemPage(); }

bool systemIsFarEast() { return isFarEast(systemCodePage()); }

bool isSystemLeadByte(uchar byte) { return isLeadByte(systemCodePage(), byte); }

int codePageForName(QByteArrayView name) {
    const QByteArray key = name.trimmed().toByteArray().toLower();
    if (key.isEmpty())
        return 0;
    // Names of the byte-order-marked forms that ICU would take as something
    // else; without a mark Windows reads them little-endian.
    if (key == "utf-16" || key == "unicode" || key == "ucs-2")
        return Utf16LE;
    if (key == "utf-32")
        return Utf32LE;
    static const QHash<QTextCodec*, int> byCodec = [] {
        QHash<QTextCodec*, int> h;
        for (const Page& p : kPages) {
            if (QTextCodec* c = QTextCodec::codecForName(p.codecName); c && !h.contains(c))
                h.insert(c, p.codePage);
        }
        return h;
    }();
    QTextCodec* codec = QTextCodec::codecForName(key);
    return codec ? byCodec.value(codec, 0) : 0;
}

QList<PageInfo> supportedPages() {
    QList<PageInfo> list;
    for (const Page& p : kPages) {
        if (isSupported(p.codePage))
            list.append({p.codePage, QString::fromLatin1(p.description)});
    }
    return list;
}

QString description(int codePage) {
    const Page* p = findPage(codePage);
    return p && isSupported(codePage) ? QString::fromLatin1(p->description) : QString();
}

bool isValidUtf8(QByteArrayView bytes) { return firstInvalidUtf8(bytes) < 0; }

qsizetype firstInvalidUtf8(QByteArrayView bytes) {
    const auto* s = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        qsizetype len;
        char32_t cp;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
        } else {
            return i; // continuation byte first, C0/C1 overlong lead, or past U+10FFFF
        }
        if (i + len > n)
            return i;
        for (qsizetype k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return -1;
}

Detection detect(QByteArrayView bytes) {
    Detection d;
    auto bom = [&](const char* mark, qsizetype len, int page) {
        if (bytes.size() >= len && bytes.first(len) == QByteArrayView(mark, len)) {
            d.source = Detection::ByteOrderMark;
            d.codePage = page;
            d.bomLength = int(len);
            return true;
        }
        return false;
    };
    // UTF-32LE's mark begins with UTF-16LE's, so it is tried first.
    if (bom("\xEF\xBB\xBF", 3, Utf8) || bom("\xFF\xFE\x00\x00", 4, Utf32LE) ||
        bom("\x00\x00\xFE\xFF", 4, Utf32BE) || bom("\xFF\xFE", 2, Utf16LE) ||
        bom("\xFE\xFF", 2, Utf16BE))
        return d;

    const QByteArrayView head = bytes.first(std::min(bytes.size(), kDeclarationScan));
    // A declaration in UTF-16 without a mark shows by its zero bytes.
    for (int page : {Utf16LE, Utf16BE}) {
        const QByteArray start = fromUnicode(u"<?xml", page);
        if (head.startsWith(start)) {
            d.source = Detection::Declaration;
            d.codePage = page;
            d.declared = declaredEncoding(toUnicode(head, page).toLatin1());
            return d;
        }
    }
    if (isAsciiCompatibleAt(head, "<?xml")) {
        d.declared = declaredEncoding(head);
        if (!d.declared.isEmpty()) {
            d.source = Detection::Declaration;
            const int page = codePageForName(d.declared);
            // A page of 16- or 32-bit units cannot have written this
            // declaration in single bytes.
            d.codePage = (page == Utf16LE || page == Utf16BE || page == Utf32LE || page == Utf32BE) ? 0 : page;
            return d;
        }
    }
    if (isValidUtf8(bytes)) {
        d.source = Detection::ValidUtf8;
        d.codePage = Utf8;
        return d;
    }
    d.source = Detection::SystemPage;
    d.codePage = systemCodePage();
    return d;
}

QString decode(QByteArrayView bytes, Detection* found) {
    const Detection d = detect(bytes);
    if (found)
        *found = d;
    if (d.codePage == 0)
        return {};
    return toUnicode(bytes.sliced(d.bomLength), d.codePage);
}

QString decodeText(QByteArrayView bytes, int codePage) {
    if (codePage == 0) {
        struct Mark {
            QByteArrayView bytes;
            int page;
        };
        static const Mark marks[] = {
            {QByteArrayView("\xEF\xBB\xBF", 3), Utf8},
            {QByteArrayView("\xFF\xFE", 2), Utf16LE},
            {QByteArrayView("\xFE\xFF", 2), Utf16BE},
        };
        for (const Mark& m : marks)
            if (bytes.startsWith(m.bytes))
                return toUnicode(bytes.sliced(m.bytes.size()), m.page);
        return toUnicode(bytes, systemCodePage());
    }
    const QByteArray mark = byteOrderMark(codePage);
    if (!mark.isEmpty() && bytes.startsWith(mark))
        bytes = bytes.sliced(mark.size());
    return toUnicode(bytes, codePage);
}

namespace {

// Line and column (1-based; a line ends at CR, LF or CR LF; a surrogate pair
// is one column) of the end of text.
void endPosition(QStringView text, int& line, int& column) {
    line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++line;
            start = i + 1;
        }
    }
    column = 1;
    for (qsizetype i = start; i < text.size(); ++i)
        if (!text[i].isLowSurrogate())
            ++column;
}

} // namespace

Undecodable findUndecodable(QByteArrayView bytes, int codePage) {
    Undecodable u;
    if (codePage == Utf8) {
        u.offset = firstInvalidUtf8(bytes);
    } else {
        // A U+FFFD in the text stands for bytes the page could not read,
        // unless the bytes there spell U+FFFD themselves.
        const QString text = toUnicode(bytes, codePage);
        const QByteArray own = fromUnicode(u"\uFFFD", codePage);
        const bool pageHasIt = toUnicode(own, codePage) == u"\uFFFD";
        for (qsizetype i = text.indexOf(QChar::ReplacementCharacter); i >= 0;
             i = text.indexOf(QChar::ReplacementCharacter, i + 1)) {
            const qsizetype at = fromUnicode(QStringView(text).left(i), codePage).size();
            if (pageHasIt && bytes.sliced(std::min(at, bytes.size())).startsWith(own))
                continue;
            u.offset = std::min(at, bytes.size() - 1);
            break;
        }
    }
    if (u.offset < 0)
        return u;
    u.byte = static_cast<unsigned char>(bytes[u.offset]);
    endPosition(toUnicode(bytes.first(u.offset), codePage), u.line, u.column);
    return u;
}

QString undecodableMessage(const Undecodable& u, const QString& encoding) {
    const QString hex = QString::number(u.byte, 16).toUpper().rightJustified(2, u'0');
    return QStringLiteral("Byte 0x%1 cannot be read as %2").arg(hex, encoding);
}

} // namespace codepage
