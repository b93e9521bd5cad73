#include "calc/builtins.h"

#include "calc/builtins_routines.h"
#include "calc/myexp.h"
#include "calc/services.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/sysutils.h"

namespace calc {

namespace builtin {

double dateOf(const Variant& v) {
    if (v.isString()) {
        // A number of days as text, or a date (and time) as the process writes it.
        const QString s = v.rawString();
        double d = 0;
        if (rtl::TryStrToFloat(s, d) ||
            rtl::TryStrToDateTime(s, d, rtl::FormatSettings::global(), currentYear()))
            return d;
        throw rtl::EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(s));
    }
    return v.toDateTime();
}

Variant finiteResult(double d) { return Variant(rtl::checkFinite(d)); }

int currentYear() { return services().now().date().year(); }

} // namespace builtin

namespace {

using namespace builtin;

using BuiltinFn0 = Variant (*)();
using BuiltinFn1 = Variant (*)(const Variant&);
using BuiltinFn2 = Variant (*)(const Variant&, const Variant&);
using BuiltinFn3 = Variant (*)(const Variant&, const Variant&, const Variant&);
using BuiltinFnA = Variant (*)(const Variant* elements, int high);

struct BuiltinRow {
    const char* name;
    int argc; // 0..3; -1: an argument list (COUNT)
    BuiltinFn0 f0;
    BuiltinFn1 f1;
    BuiltinFn2 f2;
    BuiltinFn3 f3;
    BuiltinFnA fa;
};

constexpr BuiltinRow f0(const char* n, BuiltinFn0 f) { return {n, 0, f, nullptr, nullptr, nullptr, nullptr}; }
constexpr BuiltinRow f1(const char* n, BuiltinFn1 f) { return {n, 1, nullptr, f, nullptr, nullptr, nullptr}; }
constexpr BuiltinRow f2(const char* n, BuiltinFn2 f) { return {n, 2, nullptr, nullptr, f, nullptr, nullptr}; }
constexpr BuiltinRow f3(const char* n, BuiltinFn3 f) { return {n, 3, nullptr, nullptr, nullptr, f, nullptr}; }
constexpr BuiltinRow fa(const char* n, BuiltinFnA f) { return {n, -1, nullptr, nullptr, nullptr, nullptr, f}; }

// Registration order: decks see the functions in this order at the front of
// the identifier table.
const BuiltinRow kBuiltins[] = {
    f2("ENCRYPT", Encrypt),
    f2("DECRYPT", Decrypt),
    f0("DATE", Date),
    f1("DAY", Day),
    f1("DAYOFMONTH", Day),
    f1("DAYOFWEEK", DayOfWeek),
    f1("DAYOFYEAR", DayOfYear),
    f2("DaysInAMonth", DaysInAMonth),
    f1("HOUR", Hour),
    f1("MINUTE", Minute),
    f1("MONTH", Month),
    f0("NOW", Now),
    f1("SECOND", Second),
    f0("TIME", Time),
    f0("TODAY", Date),
    f1("WEEK", Week),
    f1("YEAR", Year),
    f1("ASC", Asc),
    f1("ANSI", Ansi),
    f3("AnsiDelete", AnsiDelete),
    f3("AnsiInsert", AnsiInsert),
    f1("AnsiLength", AnsiLength),
    f3("AnsiMid", AnsiMid),
    f2("AnsiPos", AnsiPos),
    f1("CHR", Chr),
    f1("CHAR", Chr),
    f1("CODE", Nothing1),
    f3("DELETE", Delete),
    f3("DEL", Delete),
    f3("DELB", AnsiDelete),
    f2("FIND", Pos),
    f2("FINDB", AnsiPos),
    f2("FORMAT", Format),
    f2("FormatDateTime", FormatDateTime),
    f2("FormatFloat", FormatFloat),
    f2("HEX", Hex),
    f3("INSERT", Insert),
    f3("INS", Insert),
    f3("INSB", AnsiInsert),
    f1("LEN", Len),
    f1("LENB", AnsiLength),
    f1("LENGTH", Len),
    f1("LOWER", Lower),
    f1("LTRIM", LTrim),
    f3("MID", Mid),
    f3("MIDB", AnsiMid),
    f2("POS", Pos),
    f3("REPLACE", Replace),
    f3("REPLACEB", Replace),
    f2("REPT", Nothing2),
    f1("RTRIM", RTrim),
    f2("TEXT", Text),
    f1("TRIM", Trim),
    f1("UPPER", Upper),
    f1("VALUE", Value),
    f1("ABS", Abs),
    f1("ACOS", ACos),
    f1("ASIN", ASin),
    f1("ATAN", ATan),
    f1("CEIL", Ceil),
    f1("COS", Cos),
    f1("EXP", Exp),
    f1("FIX", Nothing1),
    f1("FLOOR", Floor),
    f1("INT", Int),
    f1("LN", Ln),
    f1("LOG", Nothing1),
    f2("MAX", Max),
    f2("MIN", Min),
    f0("PI", Pi),
    f2("POWER", Power),
    f1("RAND", Rand),
    f2("ROUND", Round),
    f1("SIN", Sin),
    f1("SQRT", Sqrt),
    f1("TAN", Tan),
    f1("TRUNC", Trunc),
    f1("DateTimeToStr", DateTimeToStr),
    f1("DATE2STR", DateToStr),
    f1("DateToStr", DateToStr),
    f2("DEC2HEX", Hex),
    f1("FloatToStr", FloatToStr),
    f1("HEX2DEC", Hex2Dec),
    f1("HextToInt", Hex2Dec),
    f2("IntToHex", Hex),
    f1("IntToStr", IntToStr),
    f1("STR2DATE", StrToDate),
    f1("StrToDate", StrToDate),
    f1("STR2DATETIME", StrToDateTime),
    f1("StrToDateTime", StrToDateTime),
    f1("StrToFloat", StrToFloat),
    f1("StrToInt", StrToInt),
    f1("STR2TIME", StrToTime),
    f1("StrToTime", StrToTime),
    f1("TIME2STR", TimeToStr),
    f1("TimeToStr", TimeToStr),
    f1("STR", Str),
    f1("VAL", Value),
    f1("IsLeapYear", IsLeapYear),
    f2("LEADBYTE", LeadByte),
    f1("ISEVEN", IsEven),
    f1("ISNULL", IsNull),
    f1("ISNUMBER", IsNumber),
    f1("ISODD", IsOdd),
    f1("ISTEXT", Nothing1),
    f1("TYPE", Type),
    f0("FALSE", FalseValue),
    f3("IF", If),
    f0("TRUE", TrueValue),
    f0("Beep", Beep),
    f1("ExtractFileDir", ExtractFileDir),
    f1("ExtractFileDrive", ExtractFileDrive),
    f1("ExtractFileExt", ExtractFileExt),
    f1("ExtractFileName", ExtractFileName),
    f1("ExtractFilePath", ExtractFilePath),
    f2("IMG", Img),
    f0("loCaseInsensitive", LoCaseInsensitive),
    f0("loPartialKey", LoPartialKey),
    f1("MD5", Md5),
    f1("VARTYPE", Type),
    f2("AnsiCompareStr", AnsiCompareStr),
    f2("AnsiCompareText", AnsiCompareText),
    f1("AnsiLowerCase", AnsiLowerCase),
    f1("AnsiUpperCase", AnsiUpperCase),
    f1("Assigned", Assigned),
    f2("CompareStr", CompareStr),
    f2("CompareText", CompareText),
    fa("COUNT", Count),
    f0("DBX", FalseValue),
    f1("DEFINE", Define),
    f1("FRAC", Frac),
    f2("INSTR", InStr),
    f2("LIKE", Like),
    f0("NBSP", Nbsp),
    f0("NULL", NullValue),
    f1("Odd", IsOdd),
    f1("Ord", Ord),
    f1("SQR", Sqr),
    f0("TDATE", TDate),
    f1("VarIsNull", IsNull),
    f1("VarArrayOf", VarArrayOf),
    f1("VarToStr", VarToStr),
    f1("HTML", Html),
    f1("MyDate", MyDate),
    f1("MyDateTime", MyDateTime),
    f0("GetFreeRes", GetFreeRes),
    f1("GetUrlContent", GetUrlContent),
    f0("GetMacPhysicalAddress", GetMacPhysicalAddress),
    f0("GetPhysMem", GetPhysMem),
};

static_assert(std::size(kBuiltins) == 149);

} // namespace

void AddInternalFunctions(TParser& parser) {
    for (const BuiltinRow& row : kBuiltins) {
        const QString name = QString::fromLatin1(row.name);
        switch (row.argc) {
        case 0: parser.AddFunction0Param(name, row.f0); break;
        case 1: parser.AddFunction1Param(name, row.f1); break;
        case 2: parser.AddFunction2Param(name, row.f2); break;
        case 3: parser.AddFunction3Param(name, row.f3); break;
        default: parser.AddFunctionAParam(name, row.fa); break;
        }
    }
}

} // namespace calc
