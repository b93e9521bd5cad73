#include "builtins_fixture.h"

namespace builtintest {
namespace {

// The registration order of the language, as written down for deck authors:
// "/n" is the argument count where it is not 1, "/A" an argument list.
const char* const kOrder =
    "ENCRYPT/2 DECRYPT/2 DATE/0 DAY DAYOFMONTH DAYOFWEEK DAYOFYEAR DaysInAMonth/2 HOUR MINUTE "
    "MONTH NOW/0 SECOND TIME/0 TODAY/0 WEEK YEAR ASC ANSI AnsiDelete/3 AnsiInsert/3 AnsiLength "
    "AnsiMid/3 AnsiPos/2 CHR CHAR CODE DELETE/3 DEL/3 DELB/3 FIND/2 FINDB/2 FORMAT/2 "
    "FormatDateTime/2 FormatFloat/2 HEX/2 INSERT/3 INS/3 INSB/3 LEN LENB LENGTH LOWER LTRIM "
    "MID/3 MIDB/3 POS/2 REPLACE/3 REPLACEB/3 REPT/2 RTRIM TEXT/2 TRIM UPPER VALUE ABS ACOS ASIN "
    "ATAN CEIL COS EXP FIX FLOOR INT LN LOG MAX/2 MIN/2 PI/0 POWER/2 RAND ROUND/2 SIN SQRT TAN "
    "TRUNC DateTimeToStr DATE2STR DateToStr DEC2HEX/2 FloatToStr HEX2DEC HextToInt IntToHex/2 "
    "IntToStr STR2DATE StrToDate STR2DATETIME StrToDateTime StrToFloat StrToInt STR2TIME "
    "StrToTime TIME2STR TimeToStr STR VAL IsLeapYear LEADBYTE/2 ISEVEN ISNULL ISNUMBER ISODD "
    "ISTEXT TYPE FALSE/0 IF/3 TRUE/0 Beep/0 ExtractFileDir ExtractFileDrive ExtractFileExt "
    "ExtractFileName ExtractFilePath IMG/2 loCaseInsensitive/0 loPartialKey/0 MD5 VARTYPE "
    "AnsiCompareStr/2 AnsiCompareText/2 AnsiLowerCase AnsiUpperCase Assigned CompareStr/2 "
    "CompareText/2 COUNT/A DBX/0 DEFINE FRAC INSTR/2 LIKE/2 NBSP/0 NULL/0 Odd Ord SQR TDATE/0 "
    "VarIsNull VarArrayOf VarToStr HTML MyDate MyDateTime GetFreeRes/0 GetUrlContent "
    "GetMacPhysicalAddress/0 GetPhysMem/0";

TEST_F(BuiltinsTest, AllNamesRegisterInOrderWithTheirArgumentCounts) {
    const QStringList words = QString::fromLatin1(kOrder).split(u' ');
    ASSERT_EQ(words.size(), 149);
    ASSERT_EQ(parser.IdentCount(), 149); // nothing else is registered by the library
    for (int i = 0; i < words.size(); ++i) {
        const QStringList parts = words[i].split(u'/');
        const QString count = parts.size() > 1 ? parts[1] : QStringLiteral("1");
        const TParser::TStIdentRec& rec = parser.Ident(i);
        SCOPED_TRACE(words[i].toStdString());
        EXPECT_EQ(rec.Name, parts[0].toUpper());
        EXPECT_EQ(rec.Kind, TParser::ikFunction);
        EXPECT_EQ(rec.PCount, count == u"A" ? 1 : count.toInt());
        // The routine's type follows the count (1..4: 0..3 arguments, 6: a list).
        EXPECT_EQ(int(rec.Func.index()), count == u"A" ? 6 : count.toInt() + 1);
        EXPECT_EQ(parser.FindIdent(parts[0].toLower()), i); // case-insensitive
    }
    EXPECT_TRUE(parser.Error().isEmpty()) << "no name registered twice";
    EXPECT_EQ(parser.FindIdent(u"HEXTOINT"), -1); // the name keeps its spelling
}

TEST_F(BuiltinsTest, CallingConventions) {
    run({
        {"NOW()", err("Invalid end stoken")},
        {"LEN('ab','c')", err("Right parenthesis expected")},
        {"MID('abc',1)", err("List separator expected")},
        {"LEN 'ab'", err("Left parenthesis expected")},
        {"len('abc')", val(3)},
        {"PI", val(3.141592653589793)},
        {"TRUE", val(true)},
        {"DBX", val(false)},
        {"NULL", val(Variant::null())},
    });
    // A function's entry holds the empty value and ignores SetVar.
    parser.SetVar("DATE", Variant(1));
    EXPECT_TRUE(parser.GetVar(u"DATE").isEmpty());
    run({{"DATE", val(date(41856))}});
}

TEST_F(BuiltinsTest, NamesWithoutARoutineAnswerEmpty) {
    run({
        {"CODE(1)", val(Variant())},
        {"ISTEXT('a')", val(Variant())},
        {"REPT('a',3)", val(Variant())},
        {"FIX(1.5)", val(Variant())},
        {"LOG(10)", val(Variant())},
    });
}

TEST_F(BuiltinsTest, AnyFailureInsideACallIsNumericError) {
    run({
        {"LN(0)", err("Numeric error")},
        {"SQRT(-1)", err("Numeric error")},
        {"COUNT(5)", err("Numeric error")},
        {"ASC('')", err("Numeric error")},
        {"StrToInt('x')", err("Numeric error")},
        {"ABS(NULL)", err("Numeric error")},
        {"IF(NULL,1,2)", err("Numeric error")},
        {"IF(1 > 0, 1, LN(0))", err("Numeric error")}, // both branches are evaluated
        {"LEN(LN(0))", err("Numeric error")},
    });
}

} // namespace
} // namespace builtintest
