// Field values: the kinds given to the evaluator, the platform's text forms
// and the conversions of text assignment, with their error texts.
#include "common/files.h"
#include "common/qtprint.h"
#include "platform/codepage/codepage.h"
#include "common/tabledataset.h"
#include "platform/db/datasource.h"
#include "platform/rtl/formatsettings.h"

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace db;
using qktest::MemTable;
using qktest::TableDataSet;

namespace {

struct TextCase {
    FieldType type;
    QVariant stored;          // storage form
    const char* format;       // DisplayFormat
    quint16 kind;             // value().type()
    const char* asString;
    const char* displayText;
};

class FieldText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FieldText, KindsAndTexts) {
    rtl::FormatSettings::reset();
    const TextCase& c = GetParam();
    auto t = std::make_shared<MemTable>();
    t->defs.push_back(FieldDef{"f", c.type});
    t->rows.push_back({c.stored});
    TableDataSet ds(t);
    ds.open();
    Field* f = ds.fieldByName("f");
    f->displayFormat = c.format;
    EXPECT_EQ(f->value().type(), c.kind);
    EXPECT_EQ(f->asString(), c.asString);
    EXPECT_EQ(f->displayText(), c.displayText);
}

const double kAug5 = storage::toDateTime(QDateTime(QDate(2014, 8, 5), QTime(10, 0)));
const double kAug5Midnight = storage::toDateTime(QDate(2014, 8, 5));

const TextCase kTextCases[] = {
    {FieldType::String, QString("abc"), "", var::varString, "abc", "abc"},
    {FieldType::WideString, QString("中文"), "", var::varOleStr, "中文", "中文"},
    {FieldType::Smallint, 12, "", var::varInteger, "12", "12"},
    {FieldType::Integer, 1234567, "#,##0", var::varInteger, "1234567", "1,234,567"},
    {FieldType::Largeint, qlonglong(9007199254740993LL), "", var::varInt64, "9007199254740993", "9007199254740993"},
    {FieldType::Float, 2.5, "0.00", var::varDouble, "2.5", "2.50"},
    {FieldType::Float, 1e20, "", var::varDouble, "1E20", "1E20"},
    {FieldType::Currency, qlonglong(12345000), "", var::varDouble, "1234.5", "$1,234.50"},
    {FieldType::BCD, QString("12.3456"), "", var::varCurrency, "12.3456", "12.3456"},
    {FieldType::FMTBcd, QString("-0.5"), "", var::varFMTBcd, "-0.5", "-0.5"},
    {FieldType::Boolean, true, "", var::varBoolean, "True", "True"},
    {FieldType::Date, kAug5Midnight, "", var::varDate, "2014/08/05", "2014/08/05"},
    {FieldType::DateTime, kAug5, "", var::varDate, "2014/08/05 10:00:00", "2014/08/05 10:00:00"},
    {FieldType::DateTime, kAug5Midnight, "", var::varDate, "2014/08/05", "2014/08/05"},
    {FieldType::DateTime, kAug5, "dd mmm yyyy", var::varDate, "2014/08/05 10:00:00", "05 Aug 2014"},
    {FieldType::Time, storage::toDateTime(QTime(9, 5, 7)), "", var::varDate, "09:05:07", "09:05:07"},
    {FieldType::TimeStamp, kAug5, "", var::varSQLTimeStamp, "2014/08/05 10:00:00", "2014/08/05 10:00:00"},
    {FieldType::Memo, QString("long text"), "", var::varString, "long text", "(MEMO)"},
    {FieldType::Memo, QVariant(), "", var::varNull, "", "(Memo)"},
    {FieldType::Graphic, QByteArray("\xff\xd8"), "", var::varString, "\xc3\xbf\xc3\x98", "(GRAPHIC)"},
    {FieldType::Integer, QVariant(), "0", var::varNull, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, FieldText, ::testing::ValuesIn(kTextCases));

struct AssignCase {
    FieldType type;
    const char* text;
    QVariant stored;      // invalid: null
    const char* error;    // nullptr: no error
};

class FieldAssign : public ::testing::TestWithParam<AssignCase> {};

TEST_P(FieldAssign, TextAssignmentConvertsOrRaises) {
    rtl::FormatSettings::reset();
    const AssignCase& c = GetParam();
    auto t = std::make_shared<MemTable>();
    t->defs.push_back(FieldDef{"f", c.type});
    TableDataSet ds(t);
    ds.open();
    ds.append();
    Field* f = ds.fieldByName("f");
    f->setDisplayLabel("Amount");
    if (c.error) {
        try {
            f->setAsString(c.text);
            FAIL() << c.text;
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message, c.error);
        }
        return;
    }
    f->setAsString(c.text);
    EXPECT_EQ(f->data(), c.stored) << c.text;
}

const AssignCase kAssignCases[] = {
    {FieldType::Integer, " 42", 42, nullptr},
    {FieldType::Integer, "", QVariant(), nullptr},   // "" clears a number
    {FieldType::Integer, "4x", {}, "'4x' is not a valid integer value for field 'Amount'"},
    {FieldType::Smallint, "40000", {}, "40000 is not a valid value for field 'Amount'. The allowed range is -32768 to 32767"},
    {FieldType::Float, "2.5", 2.5, nullptr},
    {FieldType::Float, "2,5", {}, "'2,5' is not a valid floating point value for field 'Amount'"},
    {FieldType::Currency, "1.23456", qlonglong(12346), nullptr},   // four places, half to even
    {FieldType::Boolean, "t", true, nullptr},
    {FieldType::Boolean, "FALSE", false, nullptr},
    {FieldType::Boolean, "yes", {}, "'yes' is not a valid boolean value for field 'Amount'"},
    {FieldType::Date, "2014/08/05", kAug5Midnight, nullptr},
    {FieldType::Date, "2014/13/05", {}, "'2014/13/05' is not a valid date"},
    {FieldType::DateTime, "2014/08/05 10:00", kAug5, nullptr},
    {FieldType::DateTime, "2014/08/05", kAug5Midnight, nullptr},
    {FieldType::Date, "2014/08/05 10:00", kAug5Midnight, nullptr},     // the day of a date and time
    {FieldType::Time, "2014/08/05 10:00", kAug5 - kAug5Midnight, nullptr},  // its time of day
    {FieldType::Time, "10:00", 10.0 / 24, nullptr},
    {FieldType::Time, "25:00", {}, "'25:00' is not a valid time"},
    {FieldType::Date, "", QVariant(), nullptr},
    {FieldType::String, "", QString(""), nullptr},   // "" stays a text
};

INSTANTIATE_TEST_SUITE_P(Cases, FieldAssign, ::testing::ValuesIn(kAssignCases));

TEST(FieldClasses, PlatformClassTestsAndValidChars) {
    struct Case {
        FieldType type;
        bool numeric, string, dateTime, blob;
        const char* cls;
    };
    const Case cases[] = {
        {FieldType::Integer, true, false, false, false, "TIntegerField"},
        {FieldType::Float, true, false, false, false, "TFloatField"},
        {FieldType::WideString, false, true, false, false, "TWideStringField"},
        {FieldType::Date, false, false, true, false, "TDateField"},
        {FieldType::TimeStamp, false, false, false, false, "TSQLTimeStampField"},
        {FieldType::Memo, false, false, false, true, "TMemoField"},
        {FieldType::Graphic, false, false, false, true, "TGraphicField"},
    };
    for (const Case& c : cases) {
        Field f(c.type);
        EXPECT_EQ(f.isNumeric(), c.numeric) << c.cls;
        EXPECT_EQ(f.isStringField(), c.string) << c.cls;
        EXPECT_EQ(f.isDateTimeField(), c.dateTime) << c.cls;
        EXPECT_EQ(f.isBlob(), c.blob) << c.cls;
        EXPECT_EQ(f.className(), c.cls);
    }
    Field i(FieldType::Integer), d(FieldType::Float), s(FieldType::String);
    EXPECT_TRUE(i.isValidChar(u'-'));
    EXPECT_FALSE(i.isValidChar(u'.'));
    EXPECT_TRUE(d.isValidChar(u'.'));
    EXPECT_TRUE(d.isValidChar(u'E'));
    EXPECT_FALSE(d.isValidChar(u'x'));
    EXPECT_TRUE(s.isValidChar(u'x'));
}

TEST(FieldClasses, AlignmentByTypeAndByName) {
    struct Case {
        FieldType type;
        Alignment want;
    };
    const Case cases[] = {
        {FieldType::String, taLeftJustify},    {FieldType::WideString, taLeftJustify},
        {FieldType::Smallint, taRightJustify}, {FieldType::Integer, taRightJustify},
        {FieldType::Word, taRightJustify},     {FieldType::AutoInc, taRightJustify},
        {FieldType::Largeint, taRightJustify}, {FieldType::Float, taRightJustify},
        {FieldType::Currency, taRightJustify}, {FieldType::BCD, taRightJustify},
        {FieldType::FMTBcd, taRightJustify},   {FieldType::Boolean, taLeftJustify},
        {FieldType::Date, taLeftJustify},      {FieldType::DateTime, taLeftJustify},
        {FieldType::Memo, taLeftJustify},      {FieldType::Blob, taLeftJustify},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Field(c.type).alignment(), c.want) << Field(c.type).className().toStdString();

    // Published: set by its name (as decks do) or by number; a set value
    // reaches the controls of an open dataset as a data change.
    auto t = MemTable::make("qty:i,name:s20");
    t->add({5, "x"});
    TableDataSet ds(t);
    ds.open();
    DataSource src;
    src.setDataSet(&ds);
    int changes = 0;
    QObject::connect(&src, &DataSource::dataChanged, [&] { ++changes; });
    Field* qty = ds.fieldByName("qty");
    EXPECT_TRUE(qty->setProperty("Alignment", QStringLiteral("taCenter")));
    EXPECT_EQ(qty->alignment(), taCenter);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(qty->setProperty("Alignment", int(taLeftJustify)));
    EXPECT_EQ(qty->property("Alignment").value<Alignment>(), taLeftJustify);
    EXPECT_FALSE(qty->setProperty("Alignment", QStringLiteral("taNowhere")));
    EXPECT_EQ(qty->alignment(), taLeftJustify);
    EXPECT_EQ(changes, 2);
}

TEST(FieldClasses, ValuesFromTheEvaluatorKeepTheirMeaning) {
    auto t = MemTable::make("s:s20,i:i,c:c,d:dt,f:f");
    TableDataSet ds(t);
    ds.open();
    ds.append();
    ds.fieldByName("s")->setValue(var::Variant::fromDate(kAug5));   // a date into text: its text
    ds.fieldByName("i")->setValue(var::Variant(2.5));                // half to even
    ds.fieldByName("c")->setValue(var::Variant::fromCurrencyTicks(15));
    ds.fieldByName("d")->setValue(var::Variant::fromDate(kAug5));
    ds.fieldByName("f")->setValue(var::Variant::null());
    EXPECT_EQ(ds.fieldByName("s")->asString(), "2014/08/05 10:00:00");
    EXPECT_EQ(ds.fieldByName("i")->asInteger(), 2);
    EXPECT_EQ(ds.fieldByName("c")->data().toLongLong(), 15);
    EXPECT_DOUBLE_EQ(ds.fieldByName("d")->asDateTime(), kAug5);
    EXPECT_TRUE(ds.fieldByName("f")->isNull());
}

TEST(FieldClasses, FilesLoadAndSaveBlobBytesAndMemoTextInTheSystemCodePage) {
    QTemporaryDir dir;
    auto t = MemTable::make("m:m,o:o");
    TableDataSet ds(t);
    ds.open();
    ds.append();
    Field* memo = ds.fieldByName("m");
    Field* blob = ds.fieldByName("o");

    const QByteArray bytes = testsupport::awkwardBytes(3000);
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("in.bin"), bytes));
    blob->loadFromFile(dir.filePath("in.bin"));
    blob->saveToFile(dir.filePath("out.bin"));
    EXPECT_EQ(testsupport::readFile(dir.filePath("out.bin")), bytes);

    // "中文" and a line break in Big5.
    const QByteArray big5("\xa4\xa4\xa4\xe5\r\n", 6);
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("in.txt"), big5));
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    memo->loadFromFile(dir.filePath("in.txt"));
    memo->saveToFile(dir.filePath("out.txt"));
    codepage::setSystemCodePage(1252);
    EXPECT_EQ(memo->asString(), QStringLiteral(u"中文\r\n"));
    EXPECT_EQ(testsupport::readFile(dir.filePath("out.txt")), big5);
}

} // namespace
