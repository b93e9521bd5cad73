#include "platform/codepage/codepage.h"

#include <QLocale>
#include <QSet>
#include <QTextCodec>
#include <string_view>
#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// Keeps the system code page and locale variables of a test to itself.
class SystemPage : public ::testing::Test {
protected:
    void SetUp() override {
        page_ = codepage::systemCodePage();
        for (const char* var : kVars)
            saved_.append({var, qgetenv(var), qEnvironmentVariableIsSet(var)});
    }
    void TearDown() override {
        for (const auto& s : saved_) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
        codepage::setSystemCodePage(page_);
    }
    static void setLocaleEnv(const char* lcAll, const char* lcCtype, const char* lang) {
        auto put = [](const char* var, const char* v) {
            if (v)
                qputenv(var, v);
            else
                qunsetenv(var);
        };
        put("LC_ALL", lcAll);
        put("LC_CTYPE", lcCtype);
        put("LANG", lang);
    }

private:
    static constexpr const char* kVars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QList<Saved> saved_;
    int page_ = 0;
};

} // namespace

TEST(Codepage, ConvertsByPageNumber) {
    struct Case {
        int page;
        const char* text;  // UTF-8
        const char* bytes; // hex
    } cases[] = {
        {950, "中文", "a4a4a4e5"},
        {950, "‧", "a145"},          // a Windows-950 mapping that plain Big5 lacks
        {936, "中文", "d6d0cec4"},
        {936, "€", "80"},
        {54936, "\xF0\xA0\x80\x80", "95328236"}, // four bytes for a character outside the BMP
        {932, "日本", "93fa967b"},
        {932, "ｱ", "b1"},             // half-width katakana: one byte
        {932, "～", "8160"},
        {949, "한국", "c7d1b1b9"},
        {1252, "€é", "80e9"},
        {1251, "Жж", "c6e6"},
        {65001, "中", "e4b8ad"},
        {1200, "A中", "41002d4e"},
        {1201, "A中", "00414e2d"},
        {12000, "A", "41000000"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(codepage::fromUnicode(text, c.page).toHex(), QByteArray(c.bytes)) << c.page << " " << c.text;
        EXPECT_EQ(codepage::toUnicode(hex(c.bytes), c.page), text) << c.page << " " << c.bytes;
    }
}

TEST(Codepage, UnmappableAndMalformedInput) {
    // What a page cannot hold becomes "?".
    EXPECT_EQ(codepage::fromUnicode(u"é中", 950).toHex(), "3fa4a4");
    EXPECT_EQ(codepage::fromUnicode(u"中", 1252).toHex(), "3f");
    // A character cut at the end is not dropped in silence.
    struct Case {
        int page;
        const char* bytes;
        const char* text;
    } cases[] = {
        {950, "a4a4a4", "中\xEF\xBF\xBD"},
        {932, "6193", "a\xEF\xBF\xBD"},
        {932, "61b1", "aｱ"}, // B1 is a whole character in 932
        {936, "d6", "\xEF\xBF\xBD"},
        {54936, "8130", "\xEF\xBF\xBD"},
        {65001, "61e4b8", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codepage::toUnicode(hex(c.bytes), c.page), QString::fromUtf8(c.text)) << c.page << " " << c.bytes;

    // Nothing of one conversion reaches the next: a cut character, a lone
    // surrogate at the end.
    for (int page : {950, 932}) {
        EXPECT_EQ(codepage::toUnicode(hex("6181"), page).back(), QChar(QChar::ReplacementCharacter)) << page;
        EXPECT_EQ(codepage::toUnicode(hex("41"), page), "A") << page;
        codepage::fromUnicode(QString(QChar(0xD83D)), page);
        EXPECT_EQ(codepage::fromUnicode(u"a", page), "a") << page;
        codepage::fromUnicode(QString(QChar(0xD83D)), page);
        EXPECT_EQ(codepage::fromUnicode(QString(QChar(0xDE00)) + u'b', page), "?b") << page;
    }

    // A byte-order mark stays a character here; only the detector skips it.
    EXPECT_EQ(codepage::toUnicode(hex("efbbbf61"), 65001), QString(QChar(0xFEFF)) + u'a');
    EXPECT_EQ(codepage::toUnicode(hex("fffe6100"), 1200), QString(QChar(0xFEFF)) + u'a');

    EXPECT_FALSE(codepage::isSupported(12345));
    EXPECT_TRUE(codepage::fromUnicode(u"abc", 12345).isEmpty());
    EXPECT_TRUE(codepage::toUnicode("abc", 12345).isEmpty());
}

TEST(Codepage, CanEncodeOnlyWhatReadsBackTheSame) {
    struct Case {
        const char* text;
        int page;
        bool can;
    } cases[] = {
        {"中文€", 950, true},
        {"中文€", 1252, false},
        {"é€", 1252, true},
        {"é", 950, false},
        {"Ā", 1252, false},  // no A in its place
        {"😀", 65001, true},
        {"😀", 1200, true},
        {"😀", 936, false},
        {"😀", 54936, true},
        {"abc", 12345, false},
        {"", 950, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codepage::canEncode(QString::fromUtf8(c.text), c.page), c.can) << c.text << " " << c.page;
    // a lone surrogate cannot be written in any Unicode form
    EXPECT_FALSE(codepage::canEncode(QString(QChar(0xD800)), 65001));
}

TEST(Codepage, ByteOrderMarksOfTheUnicodePagesOnly) {
    const std::pair<int, const char*> cases[] = {
        {65001, "efbbbf"}, {1200, "fffe"}, {1201, "feff"}, {12000, "fffe0000"}, {12001, "0000feff"},
        {950, ""}, {1252, ""},
    };
    for (const auto& [page, bom] : cases) {
        EXPECT_EQ(codepage::byteOrderMark(page).toHex(), QByteArray(bom)) << page;
        // the detector reads each mark back as its own page
        if (*bom) {
            EXPECT_EQ(codepage::detect(codepage::byteOrderMark(page) + "a").codePage, page);
        }
    }
}

TEST(Codepage, LeadBytes) {
    struct Case {
        int page;
        uchar byte;
        bool lead;
    } cases[] = {
        {932, 0x80, false}, {932, 0x81, true},  {932, 0x9F, true},  {932, 0xA0, false},
        {932, 0xDF, false}, {932, 0xE0, true},  {932, 0xFC, true},  {932, 0xFD, false},
        {950, 0x80, false}, {950, 0x81, true},  {950, 0xFE, true},  {950, 0xFF, false},
        {936, 0x81, true},  {949, 0xFE, true},  {950, 0x41, false}, {1252, 0x81, false},
        {65001, 0xE4, false}, {54936, 0x81, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codepage::isLeadByte(c.page, c.byte), c.lead) << c.page << " " << int(c.byte);

    // The tables agree with the codecs: every byte that starts a two-byte
    // character is a lead byte, every byte that is a character alone is not.
    for (int page : {932, 936, 949, 950}) {
        EXPECT_TRUE(codepage::isFarEast(page));
        QTextCodec* codec = QTextCodec::codecForName(QByteArray("windows-") + QByteArray::number(page));
        ASSERT_NE(codec, nullptr) << page;
        QSet<int> starts, singles;
        for (char32_t u = 0x80; u <= 0xFFFF; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            const QByteArray enc = codec->fromUnicode(QString(QChar(char16_t(u))));
            if (enc.size() == 2)
                starts.insert(uchar(enc[0]));
            else if (enc.size() == 1 && enc != "?")
                singles.insert(uchar(enc[0]));
        }
        ASSERT_FALSE(starts.isEmpty()) << page;
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (starts.contains(b)) {
                EXPECT_TRUE(codepage::isLeadByte(page, uchar(b))) << page << " " << b;
            }
            if (singles.contains(b)) {
                EXPECT_FALSE(codepage::isLeadByte(page, uchar(b))) << page << " " << b;
            }
        }
    }
    EXPECT_FALSE(codepage::isFarEast(1252));
    EXPECT_FALSE(codepage::isFarEast(54936));
    EXPECT_FALSE(codepage::isFarEast(65001));
}

TEST(Codepage, WidthModelCountsTheBytesThePageWrites) {
    struct Case {
        const char* ch;  // UTF-8, one character
        int page;
        int width;
        bool held;
    } cases[] = {
        {"A", 950, 1, true},   {"A", 936, 1, true},  {"A", 932, 1, true},  {"A", 1252, 1, true},
        {"中", 950, 2, true},  {"中", 936, 2, true}, {"中", 932, 2, true}, {"中", 949, 2, true},
        {"中", 1252, 1, false},
        {"ｱ", 932, 1, true},   // half-width katakana: one byte (B1)
        {"们", 950, 1, false}, // Simplified only: "?" on 950
        {"们", 936, 2, true},
        {"€", 1252, 1, true},  {"€", 936, 1, true},  // 80
        {"€", 950, 2, true},   // A3 E1
        {"é", 950, 1, false},  {"é", 1252, 1, true},
        {"😀", 950, 1, false}, // outside the plane: once
        {"中", 65001, 1, false}, {"A", 12345, 1, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.ch);
        const codepage::Widths& w = codepage::widths(c.page);
        const char32_t code = text.toUcs4().front();
        EXPECT_EQ(w.width(code), c.width) << c.ch << " " << c.page;
        EXPECT_EQ(codepage::byteWidth(c.page, code), c.width) << c.ch << " " << c.page;
        EXPECT_EQ(w.holds(code), c.held) << c.ch << " " << c.page;
        EXPECT_EQ(w.width(text), c.width) << c.ch << " " << c.page;
        // where the page holds it, the width is what the page writes
        if (c.held) {
            EXPECT_EQ(codepage::fromUnicode(text, c.page).size(), c.width) << c.ch << " " << c.page;
        }
    }
    // Texts: a surrogate pair counts once, a lone surrogate once.
    const codepage::Widths& big5 = codepage::widths(950);
    EXPECT_EQ(big5.width(QString::fromUtf8("a中😀b")), 5);
    EXPECT_EQ(big5.width(QString(QChar(0xD800)) + u'a'), 2);
    EXPECT_TRUE(big5.holdsAll(QString::fromUtf8("a中€")));
    EXPECT_FALSE(big5.holdsAll(QString::fromUtf8("a们")));
    EXPECT_FALSE(big5.holdsAll(QString::fromUtf8("😀")));
    EXPECT_TRUE(big5.holdsAll(u""));
    // The table is built once per page.
    EXPECT_EQ(&codepage::widths(950), &big5);
}

TEST(Codepage, WidthModelAgreesWithTheCodecOverThePlane) {
    // Every held character writes as many bytes as its width and reads back
    // as itself; every other one would not read back. Every 7th character of
    // the plane keeps the test short.
    for (int page : {932, 936, 949, 950, 1252}) {
        const codepage::Widths& w = codepage::widths(page);
        int held = 0;
        for (char32_t u = 0; u <= 0xFFFF; u += 7) {
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            const QString ch{QChar(char16_t(u))};
            if (w.holds(u)) {
                ++held;
                ASSERT_EQ(codepage::fromUnicode(ch, page).size(), w.width(u)) << page << " " << int(u);
            }
            ASSERT_EQ(w.holds(u), codepage::canEncode(ch, page)) << page << " " << int(u);
        }
        EXPECT_GT(held, page == 1252 ? 30 : 1000) << page;
    }
}

TEST(Codepage, NamesAndTheEditorsList) {
    struct Case {
        const char* name;
        int page;
    } cases[] = {
        {"big5", 950},        {"BIG5", 950},     {" Big5 ", 950},     {"gb2312", 936},
        {"GBK", 936},         {"gb18030", 54936}, {"Shift_JIS", 932}, {"windows-31j", 932},
        {"euc-kr", 949},      {"utf-8", 65001},  {"UTF-16", 1200},    {"windows-1252", 1252},
        {"iso-8859-1", 28591}, {"koi8-r", 20866}, {"x-nonsense", 0},   {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codepage::codePageForName(c.name), c.page) << c.name;

    const QList<codepage::PageInfo> pages = codepage::supportedPages();
    QList<int> numbers;
    for (const auto& p : pages) {
        numbers.append(p.codePage);
        EXPECT_TRUE(codepage::isSupported(p.codePage)) << p.codePage;
        EXPECT_FALSE(p.description.isEmpty()) << p.codePage;
    }
    for (int page : {65001, 950, 936, 932, 949, 54936, 1252})
        EXPECT_TRUE(numbers.contains(page)) << page;
    EXPECT_EQ(numbers.first(), 65001);
    EXPECT_EQ(codepage::description(950), "Chinese Traditional (Big5)");
    EXPECT_EQ(codepage::description(12345), "");
}

// The first byte that does not read in a page: its offset and its line and
// column in the text before it; a U+FFFD the bytes spell themselves reads.
TEST(Codepage, FirstByteThatDoesNotRead) {
    struct Case {
        int page;
        const char* bytes;  // hex
        qsizetype offset;   // -1: every byte reads
        int line, column;
    } cases[] = {
        {65001, "61e4b8ad62", -1, 0, 0},
        {65001, "efbfbd", -1, 0, 0},             // U+FFFD written out
        {65001, "61e4b8ada4a4", 4, 1, 3},        // Big5 bytes after "a中"
        {65001, "610d0a620a63c0af", 6, 3, 2},    // CR LF and LF end lines; an overlong form
        {65001, "610d62e4b8", 3, 2, 2},          // CR alone ends a line; a cut sequence
        {950, "a4a4a4a4", -1, 0, 0},
        {950, "a4a4a40a", 2, 1, 2},              // a lead byte without its trail byte
        {950, "3c613ea4a4a43c2f613e", 5, 1, 5},  // before a "<"
        {950, "a4a4a4", 2, 1, 2},                // cut at the end
        {54936, "84318236", -1, 0, 0},           // U+FFFD in GB18030's four bytes
    };
    for (const auto& c : cases) {
        const codepage::Undecodable u = codepage::findUndecodable(hex(c.bytes), c.page);
        EXPECT_EQ(u.offset, c.offset) << c.page << " " << c.bytes;
        if (c.offset < 0)
            continue;
        EXPECT_EQ(u.byte, static_cast<unsigned char>(hex(c.bytes)[c.offset])) << c.bytes;
        EXPECT_EQ(u.line, c.line) << c.page << " " << c.bytes;
        EXPECT_EQ(u.column, c.column) << c.page << " " << c.bytes;
    }
    codepage::Undecodable u;
    u.byte = 0xa4;
    EXPECT_EQ(codepage::undecodableMessage(u, QStringLiteral("UTF-8")), "Byte 0xA4 cannot be read as UTF-8");
}

TEST(Codepage, StrictUtf8) {
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"", true},           {"616263", true},     {"e4b8ad", true},     {"f09f9880", true},
        {"c0af", false},      {"e080af", false},    // overlong
        {"eda080", false},    // a surrogate
        {"f4908080", false},  // past U+10FFFF
        {"e4b8", false},      {"80", false},        {"f888808080", false}, {"e4b861", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codepage::isValidUtf8(hex(c.bytes)), c.valid) << c.bytes;
}

TEST_F(SystemPage, FollowsTheLocalesLanguageAndIsNeverUtf8) {
    struct Case {
        const char* locale;
        int page;
    } cases[] = {
        {"zh_TW.UTF-8", 950}, {"zh_HK", 950}, {"zh_MO", 950}, {"zh_CN.UTF-8", 936},
        {"zh_SG", 936},       {"ja_JP.UTF-8", 932}, {"ko_KR.UTF-8", 949}, {"en_US.UTF-8", 1252},
        {"de_DE", 1252},      {"C", 1252},   {"POSIX", 1252},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codepage::codePageForLocale(QLocale(QString::fromLatin1(c.locale))), c.page) << c.locale;

    // LC_ALL, then LC_CTYPE, then LANG.
    setLocaleEnv("zh_TW.UTF-8", "ja_JP.UTF-8", "ko_KR.UTF-8");
    codepage::resetSystemCodePage();
    EXPECT_EQ(codepage::systemCodePage(), 950);
    setLocaleEnv(nullptr, "ja_JP.UTF-8", "ko_KR.UTF-8");
    codepage::resetSystemCodePage();
    EXPECT_EQ(codepage::systemCodePage(), 932);
    setLocaleEnv(nullptr, nullptr, "zh_CN.UTF-8");
    codepage::resetSystemCodePage();
    EXPECT_EQ(codepage::systemCodePage(), 936);
    setLocaleEnv(nullptr, nullptr, nullptr);
    codepage::resetSystemCodePage();
    EXPECT_EQ(codepage::systemCodePage(), 1252);
}

TEST_F(SystemPage, SetExplicitly) {
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    EXPECT_TRUE(codepage::systemIsFarEast());
    EXPECT_TRUE(codepage::isSystemLeadByte(0xA4));
    EXPECT_FALSE(codepage::isSystemLeadByte(0x41));
    for (int refused : {65001, 1200, 54936, 28591, 12345}) {
        EXPECT_FALSE(codepage::setSystemCodePage(refused)) << refused;
        EXPECT_EQ(codepage::systemCodePage(), 950);
    }
    ASSERT_TRUE(codepage::setSystemCodePage(1252));
    EXPECT_FALSE(codepage::systemIsFarEast());
    EXPECT_FALSE(codepage::isSystemLeadByte(0xA4));
}

TEST_F(SystemPage, DetectorOrder) {
    using D = codepage::Detection;
    const QByteArray big5Decl = QByteArray("<?xml version=\"1.0\" encoding=\"big5\"?><a>") + hex("a4a4") + "</a>";
    struct Case {
        const char* what;
        QByteArray bytes;
        int systemPage;
        D::Source source;
        int page;
        int bom;
        const char* text; // UTF-8; null: not compared
    } cases[] = {
        {"utf-8 mark", hex("efbbbf") + "<?xml encoding=\"big5\"?>", 1252, D::ByteOrderMark, 65001, 3,
         "<?xml encoding=\"big5\"?>"},
        {"utf-16le mark", hex("fffe41002d4e"), 1252, D::ByteOrderMark, 1200, 2, "A中"},
        {"utf-16be mark", hex("feff00414e2d"), 1252, D::ByteOrderMark, 1201, 2, "A中"},
        {"utf-32le mark", hex("fffe000041000000"), 1252, D::ByteOrderMark, 12000, 4, "A"},
        {"utf-32be mark", hex("0000feff00000041"), 1252, D::ByteOrderMark, 12001, 4, "A"},
        {"declared big5", big5Decl, 1252, D::Declaration, 950, 0,
         "<?xml version=\"1.0\" encoding=\"big5\"?><a>中</a>"},
        {"declared, single quotes", "<?xml version='1.0' encoding='GBK' ?>" + hex("d6d0"), 1252,
         D::Declaration, 936, 0, "<?xml version='1.0' encoding='GBK' ?>中"},
        {"declared unknown", "<?xml version=\"1.0\" encoding=\"x-klingon\"?><a/>", 1252, D::Declaration,
         0, 0, ""},
        {"declared utf-16 in single bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", 1252,
         D::Declaration, 0, 0, ""},
        {"utf-16le declaration without mark",
         codepage::fromUnicode(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", 1200), 1252,
         D::Declaration, 1200, 0, "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>"},
        {"declaration without encoding", "<?xml version=\"1.0\"?><a>" + hex("e4b8ad") + "</a>", 950,
         D::ValidUtf8, 65001, 0, "<?xml version=\"1.0\"?><a>中</a>"},
        {"plain ascii", "abc", 950, D::ValidUtf8, 65001, 0, "abc"},
        {"not utf-8, system 950", hex("a4a4"), 950, D::SystemPage, 950, 0, "中"},
        {"not utf-8, system 1252", hex("a4a4"), 1252, D::SystemPage, 1252, 0, "¤¤"},
        {"overlong is not utf-8", hex("c0af"), 1252, D::SystemPage, 1252, 0, "À¯"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(codepage::setSystemCodePage(c.systemPage));
        D found;
        const QString text = codepage::decode(c.bytes, &found);
        EXPECT_EQ(found.source, c.source) << c.what;
        EXPECT_EQ(found.codePage, c.page) << c.what;
        EXPECT_EQ(found.bomLength, c.bom) << c.what;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.what;
    }
    EXPECT_EQ(codepage::detect(big5Decl).declared, "big5");
}

TEST_F(SystemPage, TextReaderTakesTheThreeMarksElseTheSystemPage) {
    using namespace std::string_view_literals;
    struct Case {
        const char* what;
        QByteArray bytes;
        int page;  // 0: the mark decides
        std::u16string_view text;
    } cases[] = {
        {"utf-8 mark", hex("efbbbf") + "caf" + hex("c3a9"), 0, u"café"sv},
        {"utf-16le mark", hex("fffe41002d4e"), 0, u"A中"sv},
        {"utf-16be mark", hex("feff00414e2d"), 0, u"A中"sv},
        // no UTF-32 here: FF FE is the mark, 00 00 the first character
        {"utf-32le mark reads as utf-16le", hex("fffe000041000000"), 0, u"\0A\0"sv},
        {"no mark: system page", "caf" + hex("e9"), 0, u"café"sv},
        {"utf-8 without a mark is not guessed", "caf" + hex("c3a9"), 0, u"cafÃ©"sv},
        {"cut utf-8 mark", hex("efbb") + "a", 0, u"ï»a"sv},
        {"cut utf-16 mark", hex("ff") + "a", 0, u"ÿa"sv},
        {"empty", "", 0, u""sv},
        {"page given: its own mark skipped", hex("efbbbf") + "caf" + hex("c3a9"), 65001, u"café"sv},
        {"page given: no mark", "caf" + hex("c3a9"), 65001, u"café"sv},
        {"page given: another page's mark is text", hex("fffe") + "a", 1252, u"ÿþa"sv},
        {"page given: utf-32 mark skipped", hex("fffe000041000000"), 12000, u"A"sv},
    };
    ASSERT_TRUE(codepage::setSystemCodePage(1252));
    for (const Case& c : cases)
        EXPECT_EQ(codepage::decodeText(c.bytes, c.page), QStringView(c.text).toString()) << c.what;
}
