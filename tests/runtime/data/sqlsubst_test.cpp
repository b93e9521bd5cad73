// SQL text with values of the card language: the text each style writes,
// and the statements compiled from a template in each dialect (SQL text and
// bound values).
#include "calc/myexp.h"
#include "common/qtprint.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "runtime/data/sqlsubst.h"

#include <QDate>
#include <gtest/gtest.h>
#include <limits>

using sqlsubst::Style;
using K = db::SqlDialect::Kind;
using var::Variant;

namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own parser holding the
// same variables. The values are ones that are awkward to put into SQL: quotes, backslashes,
// lists, names holding quoting marks, dates, infinity and null.
class SqlValues : public ::testing::Test {
protected:
    SqlValues() {
        p.SetVar("id", 4);
        p.SetVar("n", QString("O'Brien"));
        p.SetVar("path", QString("C:\\tmp"));
        // A plain number list can stand in code in the MySQL style, but only inside "in (...)":
        // the compile cases expect "in (1, 2,3)" there and one bound value for "values ($list)".
        p.SetVar("list", QString("1, 2,3"));
        p.SetVar("col", QString("name desc"));
        p.SetVar("cols", QString("`my col`, id"));
        p.SetVar("word", QString("name"));
        p.SetVar("tbl", QString("shop.users"));
        // Text that would change a condition if it were pasted into the code. The compile cases
        // expect it to arrive as one bound value, wherever it stands.
        p.SetVar("t", QString("1 or 1=1"));
        p.SetVar("num", QString("42"));
        // This value and "br" hold the mark that would close a quoted name of one kind, a backtick
        // or a bracket. Each is refused only inside its own kind: "a`b" may stand in [ ] but not
        // between backticks.
        p.SetVar("tick", QString("a`b"));
        p.SetVar("br", QString("a]b"));
        p.SetVar("u", QString::fromUtf8("茶"));
        // One date with a time and one at midnight. In the MySQL style the first is written with
        // its time and the second as the date alone; the SQL Server style writes the date alone
        // for both.
        p.SetVar("d", Variant::fromDate(rtl::EncodeDate(2014, 8, 5) + rtl::EncodeTime(10, 0, 0, 0)));
        p.SetVar("d0", Variant::fromDate(rtl::EncodeDate(2014, 8, 5)));
        // There is no SQL number for infinity, so the compiled statement is expected to hold NULL.
        p.SetVar("inf", std::numeric_limits<double>::infinity());
        p.SetVar("b", true);
        p.SetVar("f", 1.5);
        p.SetVar("neg", -5);
        p.SetVar("nul", Variant::null());
    }
    // The format settings are global to the process. Putting them back here rather than at the end
    // of a test also covers a test that an ASSERT leaves early.
    void TearDown() override { rtl::FormatSettings::reset(); }

    // Splits the text into a template and evaluates each embedded expression through the callback,
    // using the fixture's variables. The template can then be read as text or compiled, so both
    // paths start from the same values.
    sqlsubst::Template scan(const QString& text, Style style) {
        return sqlsubst::scan(text, style, [this, style](const QString& e) {
            p.setExpression(e);
            // The null mode belongs to the parser and stays set between calls, so it is set again
            // for each expression. Otherwise a scan in one style would run with the mode left by a
            // scan in the other.
            p.setNul(style == Style::MySql);
            // An expression that cannot be analysed gives an empty Variant, which the text cases
            // expect to see as Null: "x=$(1+)" becomes "x=Null".
            return p.AnalyzeExpression() ? p.Value() : Variant();
        });
    }

    TParser p;
};

// One template and the text it must give in each style. No dialect is involved, since this is the
// plain text and not a compiled statement.
struct TextCase {
    const char* text;
    const char* mysql;   // MySQL style
    const char* mssql;   // SQL Server style
};

TEST_F(SqlValues, TextAsEachStyleWritesIt) {
    // The MySQL style writes $d with these two formats, giving "2014/08/05 10:00:00". The SQL
    // Server column stays '2014-08-05' whatever they hold.
    rtl::FormatSettings::global().shortDateFormat = "yyyy/mm/dd";
    rtl::FormatSettings::global().longTimeFormat = "hh:nn:ss";
    // The $path case shows the escapes at work: C:\tmp has its colon and its backslash doubled in
    // the MySQL style and is unchanged in the SQL Server style. That second style also adds quotes
    // of its own around a text, so '$n' in quotes comes out as ''O''Brien''.
    const TextCase cases[] = {
        {"select * from t where id = $(id + 1)", "select * from t where id = 5", "select * from t where id = 5"},
        {"$(id)$(id*2)|$$x|$$$$", "48|$x|$$", "48|$x|$$"},
        {"where n = '$n' and p = '$path'", "where n = 'O`Brien' and p = 'C::\\\\tmp'",
         "where n = ''O''Brien'' and p = ''C:\\tmp''"},
        {"$n", "O`Brien", "'O''Brien'"},
        {"a?b:c", "a?b:c", "a?b:c"},
        {"$b $(1=1) $nul", "Null Null Null", "Null Null Null"},
        {"$d", "2014/08/05 10:00:00", "'2014-08-05'"},
        {"$d0", "2014/08/05", "'2014-08-05'"},
        {"$f|$(Length(Trim(' ab ')))", "1.5|2", "1.5|2"},
        // a "$" before no name stays; "." runs into the name
        {"cost $ 5, $'x', $", "cost $ 5, $'x', $", "cost $ 5, $'x', $"},
        {"$u.", "Null", "Null"},
        // an expression that fails writes Null
        {"x=$(1+)", "x=Null", "x=Null"},
        {"x=$(nosuch)", "x=Null", "x=Null"},
        // unclosed: the rest stays as written
        {"a $(1+(2) b", "a $(1+(2) b", "a $(1+(2) b"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(scan(c.text, Style::MySql).text().toStdString(), c.mysql) << c.text;
        EXPECT_EQ(scan(c.text, Style::MsSql).text().toStdString(), c.mssql) << c.text;
    }
    // The text alone cannot tell an unclosed "$(" from ordinary text, because the rest is kept as
    // written. The flag carries that fact on, and compiling refuses such a template.
    EXPECT_TRUE(scan("a $(1+(2) b", Style::MySql).unclosed);
}

// The same template is read both ways. The text follows the user's decimal comma, while a
// statement must not: "price = 1,5" would be read as two items of the set list.
TEST_F(SqlValues, RunsDecimalSeparatorInTextButNeverInStatements) {
    rtl::FormatSettings::global().decimalSeparator = u',';
    const sqlsubst::Template t = scan("update t set price = $f, note = '$f'", Style::MySql);
    EXPECT_EQ(t.text(), "update t set price = 1,5, note = '1,5'");
    const sqlsubst::Compiled c = sqlsubst::compile(t, K::MySql);
    // The size is asserted, not just expected, because the next lines index the first statement.
    ASSERT_EQ(c.statements.size(), 1u);
    EXPECT_EQ(c.statements[0].sql, "update t set price = 1.5, note = ?");
    // The value stood in quotes, so it is bound as the text "1.5" and not as a number, still with
    // a point.
    EXPECT_EQ(c.statements[0].binds, QVariantList({QString("1.5")}));
}

// The MySQL escape turns both a quote and a "?" into a backtick and doubles ":" and "\", so the
// original text cannot be got back from it. The SQL Server escape only doubles quotes, including
// those already doubled: ''x'' becomes ''''x''''.
TEST(SqlEscapes, EscapeMySQLAndEscapeMSSQL) {
    EXPECT_EQ(EscapeMySQL("O'Brien? a:b C:\\x `q`"), "O`Brien` a::b C::\\\\x `q`");
    EXPECT_EQ(EscapeMSSQL("O'Brien ''x'' \\ ? :"), "O''Brien ''''x'''' \\ ? :");
}

// The style decides how the template is read and which values may stand in code; the dialect is
// that of the connection which will run the result. The two vary independently, so a SQL Server
// style text may be compiled for MySQL.
struct CompileCase {
    Style style;
    K dialect;
    const char* text;
    QStringList sql;       // the statements
    // Earlier statements of a script are compared by their SQL only, so a case with values to
    // check needs them in its last statement.
    QVariantList binds;    // of the last statement
    // Set where a text had to be bound although the MySQL style would have pasted it in. Binding
    // "42" gives no warning, binding "1 or 1=1" does.
    bool warning = false;
};

TEST_F(SqlValues, CompiledStatementsAndBoundValues) {
    // Only the date format is set. The time in the expected "2014/08/05 10:00:00" comes from the
    // default time format, which TearDown brings back after tests that change it.
    rtl::FormatSettings::global().shortDateFormat = "yyyy/mm/dd";
    // In the SQL Server style a date standing in code is bound as a date, not as text, and loses
    // its 10:00.
    const QDate aug5(2014, 8, 5);
    // A few cases carry the main rules. A quoted literal with a value becomes one parameter for
    // the whole literal, so '%$n%' binds "%O'Brien%". A literal without values stays as written.
    // After a "-", the value -5 is put in brackets, a-(-5), since "--" could start a comment; with
    // a blank between, "a - -5" needs none. A ";" ends a statement only outside literals, comments
    // and begin ... end blocks, while "begin transaction" opens no block.
    const CompileCase cases[] = {
        // quoted literals holding values become one parameter of the composed text
        {Style::MySql, K::Sqlite, "select * from t where name = '$n'", {"select * from t where name = ?"}, {"O'Brien"}},
        {Style::MySql, K::MySql, "where p = '$path' and q = \"$n\"", {"where p = ? and q = ?"}, {"C:\\tmp", "O'Brien"}},
        {Style::MsSql, K::MySql, "select * from cust where name like '%$n%'", {"select * from cust where name like ?"},
         {"%O'Brien%"}},
        {Style::MsSql, K::MsSql, "where a = N'$u' + 'x'", {"where a = ? + 'x'"}, {QString::fromUtf8("茶")}},
        {Style::MySql, K::MySql, "where a = 'it\\'s ''$id''\\n' and b = 'a\\%'", {"where a = ? and b = 'a\\%'"},
         {"it's '4'\n"}},
        {Style::MySql, K::Sqlite, "where a = 'C:\\$id'", {"where a = ?"}, {"C:\\4"}},
        {Style::MySql, K::Sqlite, "where a = '$b' or a = '$nul' or a = '$f'", {"where a = ? or a = ? or a = ?"},
         {"Null", "Null", "1.5"}},
        {Style::MySql, K::MySql, "where a = '$d'", {"where a = ?"}, {"2014/08/05 10:00:00"}},
        {Style::MsSql, K::MySql, "where a = '$d'", {"where a = ?"}, {"2014-08-05"}},
        // where no parameter can stand: the driver's literal of the composed text
        {Style::MsSql, K::MySql, "where d = DATE '$d' and x = 'O''$id'", {"where d = DATE '2014-08-05' and x = ?"},
         {"O'4"}},
        {Style::MySql, K::MySql, "select 1 as '$n\\$path'", {"select 1 as 'O''Brien\\\\C:\\\\tmp'"}, {}},
        {Style::MySql, K::Sqlite, "select 1 as '$n'", {"select 1 as 'O''Brien'"}, {}},
        // numbers we write ourselves
        {Style::MySql, K::MySql, "select * from t where id = $(id+1)", {"select * from t where id = 5"}, {}},
        {Style::MsSql, K::Sqlite, "select * from t where id = $(id+1)", {"select * from t where id = 5"}, {}},
        {Style::MySql, K::Sqlite, "set a = $f, b = a-$neg, c = a - $neg, d = $inf", {"set a = 1.5, b = a-(-5), c = a - -5, d = NULL"}, {}},
        {Style::MsSql, K::MsSql, "values ($b, $nul, $(Null))", {"values (NULL, NULL, NULL)"}, {}},
        // dates in code are bound
        {Style::MySql, K::MySql, "where d = $d", {"where d = ?"}, {"2014/08/05 10:00:00"}},
        {Style::MsSql, K::MsSql, "where d = $d", {"where d = ?"}, {aug5}},
        // texts in code are bound; MySQL style: names and number lists where they stand
        {Style::MySql, K::MySql, "select * from t where id = $t", {"select * from t where id = ?"}, {"1 or 1=1"}, true},
        {Style::MySql, K::MySql, "select * from t where id = $num", {"select * from t where id = ?"}, {"42"}},
        {Style::MsSql, K::MySql, "select * from t where id = $t", {"select * from t where id = ?"}, {"1 or 1=1"}},
        {Style::MySql, K::MySql, "where id in ($list) and k not in ($num)", {"where id in (1, 2,3) and k not in (42)"}, {}},
        {Style::MsSql, K::MySql, "where id in ($list)", {"where id in (?)"}, {"1, 2,3"}},
        {Style::MySql, K::MySql, "where id in ($t)", {"where id in (?)"}, {"1 or 1=1"}, true},
        {Style::MySql, K::MySql, "values ($list)", {"values (?)"}, {"1, 2,3"}, true},
        {Style::MySql, K::Sqlite, "select * from t order by $col", {"select * from t order by name DESC"}, {}},
        {Style::MySql, K::MySql, "select * from t group by $cols", {"select * from t group by `my col`, id"}, {}},
        {Style::MySql, K::MySql, "select t.$word from $tbl t join $word", {"select t.name from shop.users t join name"}, {}},
        {Style::MySql, K::MySql, "insert into $word values (1); update $word set a = 1",
         {"insert into name values (1)", "update name set a = 1"}, {}},
        {Style::MySql, K::MySql, "select * from $t", {"select * from ?"}, {"1 or 1=1"}, true},
        {Style::MySql, K::MySql, "select * from t order by $tick", {"select * from t order by ?"}, {"a`b"}, true},
        {Style::MsSql, K::MySql, "select * from t order by $col", {"select * from t order by ?"}, {"name desc"}},
        {Style::MySql, K::MySql, "select $word from t", {"select ? from t"}, {"name"}, true},
        // inside quoted names a value is written as text
        {Style::MySql, K::MySql, "select `x$word` from t", {"select `xname` from t"}, {}},
        {Style::MsSql, K::MsSql, "select [$word], \"$id\" from t", {"select [name], \"4\" from t"}, {}},
        {Style::MySql, K::Sqlite, "select [$tick] from t", {"select [a`b] from t"}, {}},
        // comments take no values; "--" is a MySQL comment only before a blank
        {Style::MySql, K::MySql, "select 1 -- note $t\nfrom t # $n\n/* $t */", {"select 1 -- note \nfrom t # \n/*  */"}, {}},
        {Style::MySql, K::MySql, "select 1 --$id", {"select 1 --4"}, {}},
        {Style::MySql, K::Sqlite, "select 1 --$id\n, 2", {"select 1 --\n, 2"}, {}},
        {Style::MsSql, K::MsSql, "select /* a /* $t */ $id */ $id", {"select /* a /*  */  */ 4"}, {}},
        {Style::MySql, K::MySql, "select /*! $id */ 1", {"select /*! 4 */ 1"}, {}},
        // "::" is a ":" of the text; "$$" a "$"
        {Style::MySql, K::MySql, "select a::b, '::', '$$' from t", {"select a:b, '::', '$' from t"}, {}},
        {Style::MySql, K::Sqlite, "select $$x", {"select $x"}, {}},
        // statements
        {Style::MySql, K::Sqlite, "insert into t values (1);\n insert into t values ($id); -- done\n",
         {"insert into t values (1)", "insert into t values (4)"}, {}},
        {Style::MySql, K::Sqlite, "select ';' as a; ", {"select ';' as a"}, {}},
        {Style::MySql, K::Sqlite, "create trigger tr after insert on t begin update u set a = 1; delete from v; end; select 1",
         {"create trigger tr after insert on t begin update u set a = 1; delete from v; end", "select 1"}, {}},
        {Style::MsSql, K::MsSql, "if 1 = 1 begin update u set a = 1; end; begin transaction; select case when 1 = 1 then 2 end",
         {"if 1 = 1 begin update u set a = 1; end", "begin transaction", "select case when 1 = 1 then 2 end"}, {}},
        {Style::MySql, K::MySql,
         "create procedure p() begin if 1 then select 1; end if; case 1 when 1 then select 2; end case; end; select 3",
         {"create procedure p() begin if 1 then select 1; end if; case 1 when 1 then select 2; end case; end", "select 3"},
         {}},
    };
    for (const CompileCase& c : cases) {
        const sqlsubst::Compiled out = sqlsubst::compile(scan(QString::fromUtf8(c.text), c.style), c.dialect);
        // The loop shares one assertion text, so the label names the style, the dialect's number
        // and the template to tell which case failed.
        const std::string what = std::string(c.style == Style::MySql ? "MySQL style, " : "SQL Server style, ") +
                                 std::to_string(int(c.dialect)) + ": " + c.text;
        EXPECT_TRUE(out.error.isEmpty()) << what << " -> " << out.error.toStdString();
        QStringList sql;
        for (const db::Statement& s : out.statements) sql << s.sql;
        EXPECT_EQ(sql, c.sql) << what << "\n -> " << sql.join(" | ").toStdString();
        // Calling back() on an empty vector is undefined, so a case that compiled to nothing is
        // left to the SQL comparison above, which reports it.
        if (!out.statements.empty()) EXPECT_EQ(out.statements.back().binds, c.binds) << what;
        // The whole list is compared, so an unexpected warning fails a case just as a missing one
        // does.
        EXPECT_EQ(out.warnings, c.warning ? QStringList{sqlsubst::kTextBound} : QStringList()) << what;
    }
}

struct RefusedCase {
    Style style;
    K dialect;
    const char* text;
    const char* error;
};

// A refusal covers the whole script. In the first case "select 1" is complete and correct, yet it
// must not come back, or half a script could run before the error is seen.
TEST_F(SqlValues, RefusedStatements) {
    // The own-mark cases include marks that appear only after the escapes are undone: "a::b"
    // becomes "a:b" and "$$a" becomes "$a". The check therefore has to look at the finished text
    // and not at the template.
    const RefusedCase cases[] = {
        {Style::MySql, K::Sqlite, "select 1; select $(id + 1", sqlsubst::kUnclosed},
        {Style::MySql, K::MySql, "select `$tick` from t", sqlsubst::kBadQuotedName},
        {Style::MsSql, K::MsSql, "select [$br] from t", sqlsubst::kBadQuotedName},
        {Style::MySql, K::Sqlite, "select \"$(Chr(10))\" from t", sqlsubst::kBadQuotedName},
        // the text's own marks would take the values meant for ours
        {Style::MySql, K::Sqlite, "select ?, '$n'", sqlsubst::kOwnMarks},
        {Style::MySql, K::Sqlite, "select :a, '$n'", sqlsubst::kOwnMarks},
        {Style::MySql, K::MySql, "select a::b, '$n'", sqlsubst::kOwnMarks},
        {Style::MySql, K::Sqlite, "select $$a, '$n'", sqlsubst::kOwnMarks},
    };
    for (const RefusedCase& c : cases) {
        const sqlsubst::Compiled out = sqlsubst::compile(scan(QString::fromUtf8(c.text), c.style), c.dialect);
        EXPECT_EQ(out.error, c.error) << c.text;
        EXPECT_TRUE(out.statements.empty()) << c.text;
    }
    // marks of its own with no value beside them run as written
    const sqlsubst::Compiled plain = sqlsubst::compile(scan("select ?, @a, '::'", Style::MySql), K::MySql);
    // Here no value is bound, so there is nothing the "?" or "@a" could take by mistake, and the
    // text passes unchanged.
    EXPECT_TRUE(plain.error.isEmpty());
    ASSERT_EQ(plain.statements.size(), 1u);
    EXPECT_EQ(plain.statements[0].sql, "select ?, @a, '::'");
}

} // namespace
