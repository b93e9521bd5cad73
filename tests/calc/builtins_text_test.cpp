#include "builtins_fixture.h"

#include "calc/mysys.h"
#include "platform/strings/stringlist.h"

namespace builtintest {
namespace {

TEST_F(BuiltinsTest, TextPositionsAreOneBased) {
    run({
        {"LEN('abc')", val(3)},
        {"LENGTH(NULL)", val(0)},
        {"MID('abcdef',2,3)", val(str("bcd"))},
        {"MID('abc',2,0)", val(str(""))},
        {"MID('abc',5,2)", val(str(""))},
        {"MID('abc',0,2)", val(str("ab"))},
        {"MID('abc',2,99)", val(str("bc"))},
        {"POS('b','abc')", val(2)},
        {"FIND('c','abc')", val(3)},
        {"INSTR('abc','b')", val(2)},
        {"POS('','abc')", val(0)},
        {"POS('x','abc')", val(0)},
        {"POS(NULL,'abc')", val(0)},
        {"POS('a',NULL)", val(0)},
        {"DELETE('abcdef',2,3)", val(str("aef"))},
        {"DEL('abc',0,1)", val(str("abc"))},
        {"INSERT('X','abc',2)", val(str("aXbc"))},
        {"INS('X','abc',99)", val(str("abcX"))},
        {"REPLACE('a-b-c','-','+')", val(str("a+b+c"))},
        {"REPLACEB('aAa','a','b')", val(str("bAb"))},
        {"REPLACE('abc','','x')", val(str("abc"))},
    });
}

TEST_F(BuiltinsTest, CaseTrimAndCharacters) {
    run({
        {"TRIM(CHR(1)+'a ')", val(str("a"))},
        {"LTRIM('  a ')", val(str("a "))},
        {"RTRIM('  a '+CHR(9))", val(str("  a"))},
        {"UPPER('straße')", val(str("STRAßE"))},
        {"UPPER('é')", val(str("é"))},
        {"LOWER('ABC É')", val(str("abc É"))},
        {"AnsiUpperCase('é straße')", val(str("É STRAßE"))},
        {"AnsiLowerCase('É')", val(str("é"))},
        {"CHR(65)", val(str("A"))},
        {"CHAR(20013)", val(str("中"))},
        {"Ord('A')", val(65)},
        {"Ord('')", val(0)},
        {"Ord(66.4)", val(66)},
        {"VarToStr(NULL)", val(str(""))},
        {"VarToStr(12)", val(str("12"))},
        {"NBSP", val(str("&#160;"))},
        {"CompareStr('a','c')", val(-2)},
        {"CompareStr('A','a')", val(-32)},
        {"CompareText('A','a')", val(0)},
        {"AnsiCompareStr('a','B')", val(-1)},
        {"AnsiCompareText('abc','ABC')", val(0)},
    });
}

TEST_F(BuiltinsTest, NumberTexts) {
    run({
        {"VALUE('')", val(-1)},
        {"VALUE('12')", val(12)},
        {"VAL('1.5')", val(1.5)},
        {"VALUE('x')", err("Numeric error")},
        {"VALUE('1,5')", err("Numeric error")},
        {"HEX(255,4)", val(str("00FF"))},
        {"DEC2HEX(0-1,2)", val(str("FFFFFFFFFFFFFFFF"))},
        {"IntToHex(4096,1)", val(str("1000"))},
        {"HEX2DEC('ff')", val(255)},
        {"HEX2DEC('')", val(0)},
        {"HEX2DEC('x1y2')", val(18)},
        {"HextToInt('FFFFFFFF')", val(-1)},
        {"HEX2DEC('100000000')", err("Numeric error")},
        {"StrToInt(' -12')", val(-12)},
        {"StrToInt('$10')", val(16)},
        {"StrToFloat('2.5')", val(2.5)},
        {"FloatToStr(POWER(10,20))", val(str("1E20"))},
        {"FloatToStr(0.001)", val(str("0.001"))},
        {"FloatToStr(0.1+0.2)", val(str("0.3"))},
        {"STR(5)", val(str("5"))},
        {"STR(1.5)", val(str("1.5"))},
        {"STR(0.1+0.2)", val(str("0.3"))},
        {"STR('ab')", val(str("ab"))},
        {"STR(ANSI('ab'))", val(ansi("ab"))},
        {"STR(TRUE)", val(Variant())},
        {"STR(NULL)", val(Variant())},
        {"STR(NOW)", val(Variant())},
    });
}

TEST_F(BuiltinsTest, FormattingFunctions) {
    run({
        {"FormatFloat('0.00',2.675)", val(str("2.67"))},
        {"FormatFloat('#,##0.00;(#,##0.00)',0-1234)", val(str("(1,234.00)"))},
        {"FormatFloat('0.00',NULL)", val(Variant())},
        {"FormatFloat('0.00','x')", err("Numeric error")},
        {"TEXT(1234.5,'#,##0.00')", val(str("1,234.50"))},
        {"TEXT(7,'000')", val(str("007"))},
        {"TEXT(NOW,'yyyy-mm-dd')", val(str("2014-08-05"))},
        {"TEXT('5','0')", val(str(""))},
        {"TEXT(TRUE,'0')", val(str(""))},
        {"FORMAT('%x',255)", val(str("FF"))},
        {"FORMAT('%5.1f',3.14159)", val(str("  3.1"))},
        {"FORMAT('%n',1234.5)", val(str("1,234.50"))},
        {"FORMAT('%f',0.1+0.2)", val(str("0.30"))},      // currency goes as a number
        {"FORMAT('%.3d',7)", val(str("007"))},
        {"FORMAT('[%s]','ab')", val(str("[ab]"))},
        {"FORMAT('%s',TRUE)", val(str("True"))},          // other kinds as their text
        {"FORMAT('%s',NULL)", val(str(""))},
        {"FORMAT('%s',StrToTime('1:30 PM'))", val(str("1899/12/30 13:30:00"))},
        {"FORMAT('%d',1.5)", err("Numeric error")},
        {"FORMAT('%s %s','a')", err("Numeric error")},
        {"FORMAT('%f',5)", err("Numeric error")},
        {"FORMAT('%s',5)", err("Numeric error")},
        {"FORMAT('%d','12')", err("Numeric error")},
        {"FORMAT('%n %n %n','x')", err("Numeric error")},
    });
}

TEST_F(BuiltinsTest, LikeHtmlAndImg) {
    strings::StringList& session = SessionList();
    const QString saved = session.text();
    session.setValue("ip", "");
    session.setValue("image", "img");
    run({
        {"LIKE('hello world','yellow')", val(str("ello"))},
        {"LIKE('abc','xyz')", val(str(""))},
        {"LIKE('abcd','xbcdabc')", val(str("abc"))},  // only the first "a" of the second text is tried
        {"LIKE(NULL,'x')", val(str(""))},
        {"LIKE('x',NULL)", val(str(""))},
        {"HTML('a'+CHR(13)+CHR(10)+'b')", val(str("a<br/>b<br/>"))},
        {"HTML('a'+CHR(10)+CHR(10)+'b'+CHR(13))", val(str("a<br/><br/>b<br/>"))},
        {"HTML('')", val(str(""))},
        {"IMG('see {pics} now','a.jpg')", val(str("see <img src=\"img/picsa.jpg\"/> now"))},
        {"IMG('{ x }','n')", val(str("<img src=\"img/xn\"/>"))},
        {"IMG('no braces','n')", val(str("no braces"))},
        {"IMG('a{b','n')", val(str("a<img src=\"img/n\"/>a{b"))}, // without "}" the text follows whole
    });
    session.setValue("ip", "http://10.0.0.1/");
    run({{"IMG('{p}','.png')", val(str("<img src=\"http://10.0.0.1/img/p.png\"/>"))}});
    session.setText(saved);
}

TEST_F(BuiltinsTest, FileNameParts) {
    run({
        {"ExtractFilePath('C:\\dir\\f.txt')", val(str("C:\\dir\\"))},
        {"ExtractFileDir('C:\\dir\\f.txt')", val(str("C:\\dir"))},
        {"ExtractFileName('C:\\dir\\f.txt')", val(str("f.txt"))},
        {"ExtractFileExt('C:\\dir\\f.txt')", val(str(".txt"))},
        {"ExtractFileDrive('\\\\srv\\share\\f')", val(str("\\\\srv\\share"))},
        {"ExtractFileName('/tmp/a.b/c')", val(str("c"))},
    });
}

// The byte functions see the text in the system code page.
TEST_F(BuiltinsTest, BytesOfTheAnsiFormOnASingleBytePage) {
    run({
        {"ANSI('aé中')", val(ansi("aé?"))},
        {"ASC('é')", val(233)},
        {"AnsiLength('aé中')", val(3)},
        {"LENB('')", val(0)},
        {"AnsiMid('abcdef',2,3)", val(ansi("bcd"))},
        {"MIDB('abc',2,0)", val(ansi(""))},
        {"AnsiPos('c','abc')", val(3)},
        {"FINDB('','abc')", val(0)},
        {"AnsiDelete('abcdef',2,3)", val(ansi("aef"))},
        {"AnsiInsert('X','abc',2)", val(ansi("aXbc"))},
        {"LEADBYTE('é',1)", val(false)},
        {"LEADBYTE('a',2)", err("Numeric error")},
        {"LEADBYTE('a',0)", err("Numeric error")},
        {"MID('éab',1,1)", val(str("é"))},
        {"LIKE('éb','zéa')", val(str("é"))},
    });
}

TEST_F(BuiltinsTest, BytesOfTheAnsiFormOnADoubleBytePage) {
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    run({
        {"ANSI('é中')", val(ansi("?中"))},                // bytes 3F A4 A4
        {"LENB('é中')", val(3)},
        {"ASC('中')", val(0xA4)},
        {"MIDB('中文字',3,2)", val(ansi("文"))},
        {"MIDB('中文字',1,3)", val(ansi("中"))},          // no first byte without its second
        {"MIDB('中文字',2,3)", val(ansi("文"))},          // nor a second byte without its first
        {"FINDB('文','中文字')", val(3)},
        {"FINDB('憭','文中')", val(0)},                   // E5 A4 occurs only across two characters
        {"DELB('中文',1,2)", val(ansi("文"))},
        {"INSB('X','中文',3)", val(ansi("中X文"))},
        {"LEADBYTE('é',1)", val(true)},                   // 0xE9 starts a pair in 950
        {"LEADBYTE('中',1)", val(false)},                 // only characters below 256
        {"MID('éab',1,1)", val(str("éa"))},               // a lead-byte character takes the next along
        {"MID('xéab',2,1)", val(str("éa"))},
        {"MID('xéab',3,5)", val(str("b"))},
        {"LIKE('éb','zéa')", val(str(""))},               // a lead-byte character matches with its partner only
        {"LIKE('éa x','zéa')", val(str("éa"))},
    });
}

TEST_F(BuiltinsTest, DigestAndCipher) {
    // Digests of the first n bytes of the UTF-16LE text, computed independently.
    run({
        {"MD5('')", val(str("D41D8CD98F00B204E9800998ECF8427E"))},
        {"MD5('abc')", val(str("70350F6027BCE3713F6B76473084309B"))},
        {"MD5('a')", val(str("0CC175B9C0F1B6A831C399E269772661"))},
        {"MD5('abcd')", val(str("AA3A791E273BCE9CF4A2A7CAA9028B36"))},
        {"MD5('abzz')", val(str("AA3A791E273BCE9CF4A2A7CAA9028B36"))},
        {"MD5('中文')", val(str("7DA635444A82C0AB1BFD9717DA62101E"))},
        {"MD5('é')", val(str("3406877694691DDD1DFB0ACA54681407"))},
        {"MD5(NULL)", val(str("D41D8CD98F00B204E9800998ECF8427E"))},
        {"ENCRYPT('abc','k')", val(str("0A6263"))},
        {"ENCRYPT('abc','xy')", val(str("19621B"))},
        {"ENCRYPT('hello','key')", val(str("03006C070A"))},
        {"ENCRYPT('中','k')", val(str("46"))},
        {"DECRYPT('0A6263','k')", val(str("abc"))},
        {"DECRYPT('19621B','xy')", val(str("abc"))},
        {"DECRYPT('03006C070A','key')", val(str("hello"))},
        {"DECRYPT('03006c070a','key')", val(str("hello"))},
        {"DECRYPT('46','k')", val(str("-"))},
        {"DECRYPT('0A626','k')", val(str("ab"))},
        {"DECRYPT('ZZ','k')", err("Numeric error")},
        {"DECRYPT('0G','k')", err("Numeric error")},
        {"ENCRYPT('a','')", err("Numeric error")},
        {"DECRYPT('61','')", err("Numeric error")},
        {"ENCRYPT('','')", val(str(""))},
        {"DECRYPT('','')", val(str(""))},
    });
}

} // namespace
} // namespace builtintest
