// The positional engine on made-up lines: number texts, dates of the
// Republic of China calendar, ranges cut from byte and text lines, records
// written by OverwriteText, and the line list's file forms.
#include "runtime/data/positional.h"

#include "common/files.h"
#include "common/qtprint.h"
#include "runtime/document/errors.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using positional::Form;
using positional::Lines;
using positional::Record;

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }
QString u8(const char* s) { return QString::fromUtf8(s); }

// A list of one line given as bytes of the page (byte form) or as text.
Lines byteLine(const QByteArray& bytes, int page) {
    QTemporaryDir dir;
    const QString path = dir.filePath("l.txt");
    EXPECT_TRUE(testsupport::writeFile(path, bytes));
    Lines l(false, page);
    l.load(path, false);
    return l;
}
Lines textLine(const QString& text, int page) {
    Lines l(true, page);
    l.addText(text);
    return l;
}

} // namespace

TEST(Positional, RocDateToText) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"990405", "2010/04/05"},
        {"99AB05", "00/00/00"},
        {"990435", "00/00/00"},
        {"", "00/00/00"},
        {"991305", "2010/13/05"},  // the month is not checked
        {"000405", "1911/04/05"},
        {"1030405", "2014/04/05"},  // seven digits: a three-digit year
        {"0990405", "2010/04/05"},
        {"9904051", "00/00/00"},    // day 51
        {" 990405", "00/00/00"},    // a blank is no number text
        {"99040", "2010/04/0"},     // a day cut short is still a number text
        {"990405x", "2010/04/05"},  // not seven digits: the first six count
    };
    for (const auto& c : cases)
        EXPECT_EQ(positional::RocDateToText(u8(c.in)), u8(c.out)) << c.in;
    // a part that passes the character test but is no integer
    EXPECT_THROW(positional::RocDateToText(u8("1.0405")), rtl::EConvertError);
}

TEST(Positional, IsNumberText) {
    const std::pair<const char*, bool> cases[] = {
        {"-", true}, {"1.5", true}, {"0123", true}, {"-1.2.3", true},
        {"", false}, {"1,5", false}, {" 1", false}, {"1e3", false}, {"*", false},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(positional::IsNumberText(u8(text)), number) << text;
}

TEST(Positional, ARangeHoldsWholeCharactersOnly) {
    // Big5: 王 A4 FD, 小 A4 70, a lead byte A9 left before the next field by
    // an older installation, then AB12; 中 A4 A4.
    const Lines older = byteLine(hex("a4fda470a9414231320d0a"), 950);
    ASSERT_EQ(older.count(), 1);
    const positional::Line l = older.line(0);
    EXPECT_EQ(l.form(), Form::Bytes);
    EXPECT_EQ(l.width(), 9);
    EXPECT_EQ(l.cut(1, 5), u8("王小"));
    EXPECT_EQ(l.cut(6, 4), u8("AB12"));

    const struct {
        int pos, size;
        const char* value;
    } cases[] = {
        {1, 3, "ab"},      // ends inside 中
        {1, 4, "ab中"},
        {3, 2, "中"},
        {5, 9, "cd"},      // shorter where the line ends
        {7, 2, ""},        // past the end
        {1, 0, ""},
        {0, 3, ""},
    };
    const Lines bytes = byteLine(hex("6162a4a46364"), 950);
    const Lines text = textLine(u8("ab中cd"), 950);
    for (const auto& c : cases) {
        EXPECT_EQ(bytes.line(0).cut(c.pos, c.size), u8(c.value)) << "bytes " << c.pos << "," << c.size;
        EXPECT_EQ(text.line(0).cut(c.pos, c.size), u8(c.value)) << "text " << c.pos << "," << c.size;
    }
    // Starting on the second half: the bytes are read as they stand (A4 63
    // is a character of its own); on a text line the cut character goes.
    EXPECT_EQ(bytes.line(0).cut(4, 3), u8("勺d"));
    EXPECT_EQ(text.line(0).cut(4, 3), u8("cd"));
    EXPECT_EQ(text.line(0).width(), 6);
    // A character outside the plane, and one the page lacks, count one column.
    const Lines wide = textLine(u8("😀们中x"), 950);
    EXPECT_EQ(wide.line(0).width(), 5);
    EXPECT_EQ(wide.line(0).cut(2, 1), u8("们"));
    EXPECT_EQ(wide.line(0).cut(3, 3), u8("中x"));
}

TEST(Positional, OverwriteTextReplacesAsManyColumnsAsTheTextIsWide) {
    // A blank record of each form, 1024 columns.
    for (const bool utf8 : {false, true}) {
        const Lines list(utf8, 950);
        const char* form = utf8 ? "text" : "bytes";
        {
            Record r(list);
            EXPECT_EQ(r.width(), 1024) << form;
            EXPECT_FALSE(positional::OverwriteText(r, u"abc", 3));
            EXPECT_EQ(r.text(), u8("  abc") + QString(1019, u' ')) << form;
        }
        {   // a value that ends at column 1024, one that runs past it
            Record r(list);
            positional::OverwriteText(r, u"xy", 1023);
            EXPECT_EQ(r.width(), 1024) << form;
            EXPECT_TRUE(r.text().endsWith(u"xy")) << form;
            positional::OverwriteText(r, u"pq", 1024);
            EXPECT_EQ(r.width(), 1025) << form;
            EXPECT_TRUE(r.text().endsWith(u"xpq")) << form;
        }
        {   // a position past the end appends at the end
            Record r(list);
            positional::OverwriteText(r, u"z", 1030);
            EXPECT_EQ(r.width(), 1025) << form;
            EXPECT_EQ(r.text(), QString(1024, u' ') + u'z') << form;
        }
        {   // 中 is two columns: covering either half blanks the other
            Record r(list);
            positional::OverwriteText(r, u8("中中"), 1);
            positional::OverwriteText(r, u"a", 2);
            EXPECT_EQ(r.text().left(6), u8(" a中   ")) << form;
            positional::OverwriteText(r, u"b", 3);
            EXPECT_EQ(r.text().left(6), u8(" ab   ")) << form;
            positional::OverwriteText(r, u8("中"), 2);
            EXPECT_EQ(r.text().left(6), u8(" 中    ")) << form;
            EXPECT_EQ(r.width(), 1024) << form;
        }
    }
    // The page's bytes of a byte record: "?" for what Big5 lacks, once per
    // character, and the answer says so; a text record keeps it.
    const Lines bytes(false, 950);
    Record r(bytes);
    EXPECT_TRUE(positional::OverwriteText(r, u8("们€😀"), 1));
    EXPECT_EQ(r.bytes().left(6), hex("3fa3e13f2020"));
    EXPECT_EQ(r.width(), 1024);
    EXPECT_EQ(r.widthOf(u8("们€😀")), 4);
    const Lines text(true, 950);
    Record t(text);
    EXPECT_FALSE(positional::OverwriteText(t, u8("们€😀"), 1));
    EXPECT_EQ(t.text().left(5), u8("们€😀 "));
    EXPECT_EQ(t.width(), 1024);
    // an empty text changes nothing, even on half a character
    Record e(bytes);
    positional::OverwriteText(e, u8("中"), 1);
    positional::OverwriteText(e, u"", 2);
    EXPECT_EQ(e.bytes().left(3), hex("a4a420"));
}

TEST(Positional, TheListKeepsTheFormItsFileGives) {
    QTemporaryDir dir;
    const struct {
        QByteArray bytes;
        bool utf8;
        Form form;
        QStringList lines;
    } cases[] = {
        // 許 B3 5C: its second byte is "\"; 80 and A0 read back as bytes
        {hex("b35c410d0a8020a00a0d0a"), false, Form::Bytes, {u8("許A"), QString(), QString()}},
        {hex("efbbbfe4b8ad0d0a"), false, Form::Text, {u8("中")}},
        {hex("fffe2d4e0a00"), false, Form::Text, {u8("中")}},
        {hex("e4b8ad0d61"), true, Form::Text, {u8("中"), "a"}},
        {hex(""), false, Form::Bytes, {}},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("in.txt");
        ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
        Lines l(true, 950);
        l.load(path, c.utf8);
        EXPECT_EQ(l.form(), c.form) << c.bytes.toHex().constData();
        ASSERT_EQ(l.count(), c.lines.size()) << c.bytes.toHex().constData();
        for (int i = 0; i < l.count(); ++i)
            if (!c.lines[i].isNull())
                EXPECT_EQ(l.text(i), c.lines[i]) << c.bytes.toHex().constData();
    }
    // Bytes the page cannot decode go back out as they came in.
    const QByteArray odd = hex("b35c80a0fd20854061");
    Lines l = byteLine(odd, 932);
    EXPECT_EQ(l.line(0).width(), 9);
    l.save(dir.filePath("out.txt"), false);
    EXPECT_EQ(testsupport::readFile(dir.filePath("out.txt")), odd + "\r\n");
}
