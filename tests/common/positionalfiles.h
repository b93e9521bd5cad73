#pragma once
// The fixed-position files of three code pages, with the items that import
// and export them: what goes into a table and what comes out again byte for
// byte, in the code page and in UTF-8.
#include <QByteArray>

#include <algorithm>
#include <initializer_list>

namespace positionalfiles {

inline QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// A written line as its pieces: each at a column, with its bytes in the
// page, its text and its width; blanks everywhere else, up to column 1024
// or the end of the last piece.
struct Piece {
    int column;
    const char* pageHex;
    const char* text;  // UTF-8
    int width;
};

inline QByteArray pageLine(std::initializer_list<Piece> pieces) {
    QByteArray line;
    for (const Piece& p : pieces) {
        line += QByteArray(p.column - 1 - line.size(), ' ');
        line += hex(p.pageHex);
    }
    return line + QByteArray(std::max<qsizetype>(0, 1024 - line.size()), ' ') + "\r\n";
}

inline QByteArray utf8Line(std::initializer_list<Piece> pieces) {
    QByteArray line;
    int column = 1;
    for (const Piece& p : pieces) {
        line += QByteArray(p.column - column, ' ');
        line += p.text;
        column = p.column + p.width;
    }
    return line + QByteArray(std::max(0, 1025 - column), ' ') + "\r\n";
}

// The records each fixture holds, read back from the table.
inline const char* const kRecords = "CREATE TABLE r (id INTEGER PRIMARY KEY, name VARCHAR(20), amt INTEGER, code VARCHAR(10))";
inline const char* const kImportItems =
    R"(<item field="name" pos="1" size="4"/><item field="id" pos="5" size="2"/>)"
    R"(<item field="amt" pos="7" size="6"/><item field="code" pos="13" size="8"/>)";
// 1234 right-aligned at 10 in 6 columns, and too wide for 3; an 8-character
// code written whole from 20 although its size is 5, and again from 1020,
// past the end of the line; the name from 40.
inline const char* const kExportItems =
    R"(<x field="amt" pos="10" size="6"/><x field="amt" pos="30" size="3"/><x field="code" pos="20" size="5"/>)"
    R"(<x field="name" pos="40" size="10"/><x field="code" pos="1020" size="8"/>)";

struct PageFixture {
    int page;
    const char* name1Hex;  // four bytes of double-byte characters before the fields
    const char* name1;
    const char* name2Hex;  // "A", then three bytes (ｱ and a double-byte one on 932)
    const char* name2;
};

inline const PageFixture kPages[] = {
    {950, "b35ca4a4", "許中", "4142a4a4", "AB中"},    // 許 B3 5C ends in "\"
    {936, "b35cd6d0", "砛中", "4142d6d0", "AB中"},    // 砛 B3 5C
    {932, "955c835c", "表ソ", "41b19286", "Aｱ中"},   // 表 95 5C, ソ 83 5C, ｱ B1, 中 92 86
};

inline QByteArray importFile(const PageFixture& p, bool utf8) {
    auto name = [&](const char* pageHex, const char* text) { return utf8 ? QByteArray(text) : hex(pageHex); };
    return (utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + name(p.name1Hex, p.name1) +
           "01  1234ABCDEFGH\r\n" + name(p.name2Hex, p.name2) + "02    12Z\r\nabc 03     5Q\r\n";
}

inline QByteArray exportFile(const PageFixture& p, bool utf8) {
    const auto line = [utf8](std::initializer_list<Piece> pieces) { return utf8 ? utf8Line(pieces) : pageLine(pieces); };
    return (utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray()) +
           line({{12, "31323334", "1234", 4}, {20, "4142434445464748", "ABCDEFGH", 8}, {30, "2a2a2a", "***", 3},
                 {40, p.name1Hex, p.name1, 4}, {1020, "4142434445464748", "ABCDEFGH", 8}}) +
           line({{14, "3132", "12", 2}, {20, "5a", "Z", 1}, {31, "3132", "12", 2}, {40, p.name2Hex, p.name2, 4},
                 {1020, "5a", "Z", 1}}) +
           line({{15, "35", "5", 1}, {20, "51", "Q", 1}, {32, "35", "5", 1}, {40, "61626320", "abc ", 4},
                 {1020, "51", "Q", 1}});
}

} // namespace positionalfiles
