#include "platform/rtl/filename.h"
#include "platform/rtl/strutils.h"

#include <gtest/gtest.h>

namespace {

TEST(RtlStrings, CopyIsOneBasedWithDelphiClamping) {
    struct Row { const char* s; qsizetype index, count; const char* expected; };
    const Row rows[] = {
        {"abcdef", 2, 3, "bcd"}, {"abc", 2, 0, ""},   {"abc", 5, 2, ""},   {"abc", 4, 1, ""},
        {"abc", 0, 2, "ab"},     {"abc", -3, 2, "ab"}, {"abc", 3, 10, "c"}, {"abc", 1, -1, ""},
        {"", 1, 1, ""},          {"abc", 1, 3, "abc"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rtl::Copy(QString::fromUtf8(r.s), r.index, r.count), QString::fromUtf8(r.expected))
            << r.s << " " << r.index << " " << r.count;
}

TEST(RtlStrings, PosAnswersZeroForMissingOrEmptyPattern) {
    struct Row { const char* sub; const char* s; qsizetype expected; };
    const Row rows[] = {
        {"b", "abc", 2}, {"", "abc", 0}, {"x", "abc", 0}, {"bc", "abcbc", 2},
        {"abc", "ab", 0}, {"a", "abc", 1}, {"", "", 0}, {"B", "abc", 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rtl::Pos(QString::fromUtf8(r.sub), QString::fromUtf8(r.s)), r.expected)
            << r.sub << " in " << r.s;
}

TEST(RtlStrings, DeleteAndInsertClipLikeDelphi) {
    struct Del { const char* s; qsizetype index, count; const char* expected; };
    const Del dels[] = {
        {"abcdef", 2, 3, "aef"}, {"abc", 0, 1, "abc"}, {"abc", 4, 1, "abc"},
        {"abc", 2, 100, "a"},    {"abc", 1, 0, "abc"}, {"abc", 1, -2, "abc"},
    };
    for (const Del& d : dels) {
        QString s = QString::fromUtf8(d.s);
        rtl::Delete(s, d.index, d.count);
        EXPECT_EQ(s, QString::fromUtf8(d.expected)) << d.s << " " << d.index << " " << d.count;
    }
    struct Ins { const char* part; const char* s; qsizetype index; const char* expected; };
    const Ins ins[] = {
        {"X", "abc", 1, "Xabc"}, {"X", "abc", 0, "Xabc"}, {"X", "abc", -5, "Xabc"},
        {"X", "abc", 4, "abcX"}, {"X", "abc", 99, "abcX"}, {"X", "abc", 2, "aXbc"},
        {"", "abc", 2, "abc"},
    };
    for (const Ins& i : ins) {
        QString s = QString::fromUtf8(i.s);
        rtl::Insert(QString::fromUtf8(i.part), s, i.index);
        EXPECT_EQ(s, QString::fromUtf8(i.expected)) << i.part << " into " << i.s << " at " << i.index;
    }
}

TEST(RtlStrings, StringReplace) {
    using rtl::rfIgnoreCase;
    using rtl::rfReplaceAll;
    struct Row { const char* s; const char* from; const char* to; int flags; const char* expected; };
    const Row rows[] = {
        {"aXbXc", "X", "-", rfReplaceAll, "a-b-c"},
        {"aXbXc", "X", "-", 0, "a-bXc"},
        {"abc", "", "-", rfReplaceAll, "abc"},
        {"aAa", "a", "b", rfReplaceAll | rfIgnoreCase, "bbb"},
        {"aAa", "a", "b", rfReplaceAll, "bAb"},
        {"xx", "x", "xx", rfReplaceAll, "xxxx"},
        {"abc", "abc", "", rfReplaceAll, ""},
        {"Straße STRASSE", "straße", "S", rfReplaceAll | rfIgnoreCase, "S STRASSE"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rtl::StringReplace(QString::fromUtf8(r.s), QString::fromUtf8(r.from),
                                     QString::fromUtf8(r.to), r.flags),
                  QString::fromUtf8(r.expected))
            << r.s << " " << r.from << " -> " << r.to;
}

TEST(RtlStrings, TrimStripsCodesZeroToThirtyTwoOnly) {
    const QString s = QString(QChar(1)) + " a\tb " + QChar(0) + QChar(32);
    EXPECT_EQ(rtl::Trim(s), "a\tb");
    EXPECT_EQ(rtl::TrimLeft(s), QString("a\tb ") + QChar(0) + QChar(32));
    EXPECT_EQ(rtl::TrimRight(s), QString(QChar(1)) + " a\tb");
    const QString nbsp = QString(QChar(0xA0)) + "a" + QChar(0x3000);
    EXPECT_EQ(rtl::Trim(nbsp), nbsp); // Unicode spaces are kept
    EXPECT_EQ(rtl::Trim(QString("\x01\x02 ")), "");
}

TEST(RtlStrings, CaseMapping) {
    struct Row { const char* s; const char* upper; const char* lower; const char* ansiUpper; const char* ansiLower; };
    const Row rows[] = {
        {"straße", "STRAßE", "straße", "STRAßE", "straße"},
        {"ÉcoLe", "ÉCOLE", "École", "ÉCOLE", "école"},
        {"abc123XYZ", "ABC123XYZ", "abc123xyz", "ABC123XYZ", "abc123xyz"},
    };
    for (const Row& r : rows) {
        const QString s = QString::fromUtf8(r.s);
        EXPECT_EQ(rtl::UpperCase(s), QString::fromUtf8(r.upper)) << r.s;
        EXPECT_EQ(rtl::LowerCase(s), QString::fromUtf8(r.lower)) << r.s;
        EXPECT_EQ(rtl::AnsiUpperCase(s), QString::fromUtf8(r.ansiUpper)) << r.s;
        EXPECT_EQ(rtl::AnsiLowerCase(s), QString::fromUtf8(r.ansiLower)) << r.s;
    }
}

TEST(RtlStrings, SameUpperComparesPerCharacterUpperCase) {
    struct Row { const char* a; const char* b; bool same; };
    const Row rows[] = {
        {"Edit1", "EDIT1", true},    {"école", "ÉCOLE", true},   {"straße", "STRAßE", true},
        {"straße", "STRASSE", false}, {"Form1", "Form2", false}, {"ab", "abc", false},
        {"ς", "Σ", true},            {"", "", true},             {"客戶", "客戶", true},
    };
    for (const Row& r : rows) {
        const QString a = QString::fromUtf8(r.a), b = QString::fromUtf8(r.b);
        EXPECT_EQ(rtl::SameUpper(a, b), r.same) << r.a << " " << r.b;
        EXPECT_EQ(rtl::SameUpper(b, a), r.same) << r.b << " " << r.a;
    }
}

// The answer of Qt's case-insensitive comparison, the ASCII letters folded
// directly and the rest by the full folding (the Kelvin sign is a "k").
TEST(RtlStrings, SameTextIsTheCaseInsensitiveComparison) {
    struct Row { const char* a; const char* b; bool same; };
    const Row rows[] = {
        {"customer", "CUSTOMER", true}, {"Amount", "amounT", true}, {"id", "ID", true},  {"", "", true},
        {"qty", "qtx", false},          {"ab", "abc", false},       {"@", "`", false},   {"[", "{", false},
        {"a_1", "A_1", true},           {"a1", "a!", false},        {"école", "ÉCOLE", true},
        {"xécole", "Xécole", true},     {"straße", "STRASSE", false}, {"\u212Aey", "key", true},
        {"客戶", "客戶", true},          {"客戶a", "客戶A", true},     {"客戶", "客户", false},
    };
    for (const Row& r : rows) {
        const QString a = QString::fromUtf8(r.a), b = QString::fromUtf8(r.b);
        EXPECT_EQ(rtl::SameText(a, b), r.same) << r.a << " " << r.b;
        EXPECT_EQ(rtl::SameText(b, a), r.same) << r.b << " " << r.a;
        EXPECT_EQ(rtl::SameText(a, b), a.compare(b, Qt::CaseInsensitive) == 0) << r.a << " " << r.b;
    }
}

TEST(RtlStrings, UpperCasedOnTheStackIsAnsiUpperCase) {
    const QString texts[] = {
        "", "edit1", QString::fromUtf8("straße école ς"), QString::fromUtf8("客戶名稱"),
        QString(100, u'x') + "_end",  // longer than the stack part of the buffer
    };
    for (const QString& t : texts) {
        const rtl::UpperCased upper(t);
        EXPECT_EQ(upper.view(), rtl::AnsiUpperCase(t)) << t.toStdString();
        EXPECT_EQ(upper.rawString(), rtl::AnsiUpperCase(t)) << t.toStdString();
    }
}

TEST(RtlStrings, OrdinalComparisonsAnswerTheDifference) {
    struct Row { const char* a; const char* b; int str; int text; };
    const Row rows[] = {
        {"a", "c", -2, -2},   {"abc", "ab", 1, 1}, {"A", "a", -32, 0},
        {"abc", "ABD", 32, -1}, {"", "", 0, 0},    {"b", "A", 33, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(rtl::CompareStr(QString(r.a), QString(r.b)), r.str) << r.a << " " << r.b;
        EXPECT_EQ(rtl::CompareText(QString(r.a), QString(r.b)), r.text) << r.a << " " << r.b;
    }
}

TEST(RtlStrings, LocaleComparisonsCollate) {
    // Ordinal order would put "B" (66) before "a" (97).
    EXPECT_EQ(rtl::AnsiCompareStr("a", "B"), -1);
    EXPECT_EQ(rtl::AnsiCompareText("a", "B"), -1);
    EXPECT_EQ(rtl::AnsiCompareText("abc", "ABC"), 0);
    EXPECT_NE(rtl::AnsiCompareStr("abc", "ABC"), 0);
    EXPECT_EQ(rtl::AnsiCompareStr("b", "a"), 1);
    EXPECT_EQ(rtl::AnsiCompareStr("same", "same"), 0);
}

TEST(RtlStrings, IntToHex) {
    EXPECT_EQ(rtl::IntToHex(255, 4), "00FF");
    EXPECT_EQ(rtl::IntToHex(qint64(-1), 2), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(rtl::IntToHex(qint32(-1), 2), "FFFFFFFF");
    EXPECT_EQ(rtl::IntToHex(qint64(-256), 0), "FFFFFFFFFFFFFF00");
    EXPECT_EQ(rtl::IntToHex(0, 0), "0");
    EXPECT_EQ(rtl::IntToHex(0x1234ABCD, 2), "1234ABCD");
    EXPECT_EQ(rtl::IntToHex(qint64(0x7FFFFFFFFFFFFFFF), 20), "00007FFFFFFFFFFFFFFF");
    EXPECT_EQ(rtl::IntToHex(1, 1000).size(), 32); // padding is capped
}

TEST(RtlFileNames, SplitByWindowsRulesAndSlash) {
    struct Row { const char* path; const char* filePath; const char* dir; const char* name; const char* ext; const char* drive; };
    const Row rows[] = {
        {R"(C:\dir\file.txt)", R"(C:\dir\)", R"(C:\dir)", "file.txt", ".txt", "C:"},
        {R"(C:\file)", R"(C:\)", R"(C:\)", "file", "", "C:"},
        {R"(C:file.txt)", "C:", "C:", "file.txt", ".txt", "C:"},
        {R"(\\server\share\dir\f.x)", R"(\\server\share\dir\)", R"(\\server\share\dir)", "f.x", ".x", R"(\\server\share)"},
        {R"(\\server\share)", R"(\\server\)", R"(\\server)", "share", "", R"(\\server\share)"},
        {"/home/u/a.tar.gz", "/home/u/", "/home/u", "a.tar.gz", ".gz", ""},
        {"//server/share/x", "//server/share/", "//server/share", "x", "", "//server/share"},
        {R"(dir.d\file)", R"(dir.d\)", "dir.d", "file", "", ""},
        {"file", "", "", "file", "", ""},
        {"", "", "", "", "", ""},
        {R"(a\\b)", R"(a\\)", R"(a\\)", "b", "", ""},
    };
    for (const Row& r : rows) {
        const QString p = QString::fromUtf8(r.path);
        EXPECT_EQ(rtl::ExtractFilePath(p), QString::fromUtf8(r.filePath)) << r.path;
        EXPECT_EQ(rtl::ExtractFileDir(p), QString::fromUtf8(r.dir)) << r.path;
        EXPECT_EQ(rtl::ExtractFileName(p), QString::fromUtf8(r.name)) << r.path;
        EXPECT_EQ(rtl::ExtractFileExt(p), QString::fromUtf8(r.ext)) << r.path;
        EXPECT_EQ(rtl::ExtractFileDrive(p), QString::fromUtf8(r.drive)) << r.path;
    }
}

} // namespace
