#pragma once
// Values of the card language in SQL text. A deck writes "$name",
// "$(expression)" and "$$" into its statements, in one of two styles: the
// MySQL style (values escaped, the deck supplies the quotes) and the SQL
// Server style (every text and date a complete quoted literal).
//
// The text is scanned once into literal parts and evaluated values. Two
// things are made of that:
//  - text(): the text as each style writes it, for what is only shown
//    (messages, property texts);
//  - compile(): statements to run. The template is lexed in the dialect of
//    the run's connection (never the substituted result), and values never
//    enter the SQL text: a quoted literal holding values becomes one bound
//    parameter of the composed text, a value in code position is bound or,
//    for numbers we write ourselves, written as a number; names are written
//    only in a name position and only after validation.
#include "platform/db/sqldialect.h"
#include "platform/variant/variant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace sqlsubst {

enum class Style { MySql, MsSql };

// The warning logged, after the statement ran, for a MySQL-style text in an
// unquoted position that was bound as a value.
inline const char* const kTextBound = "text value in an unquoted SQL position bound as a value";
inline const char* const kUnclosed = "unclosed \"$(\" in the SQL text";
inline const char* const kBadQuotedName = "a value inside a quoted SQL name holds its closing quote or a line break";
inline const char* const kOwnMarks = "the SQL text holds parameter marks of its own beside values";

struct Template {
    Style style = Style::MySql;
    QStringList parts;                  // text around the values: values.size() + 1 parts
    std::vector<var::Variant> values;   // the evaluated values, in order
    bool unclosed = false;              // a "$(" without its ")": the last part holds it as written

    // The text as the style writes it.
    QString text() const;
};

using Evaluate = std::function<var::Variant(const QString& expression)>;

// Scans text: "$$" is one "$"; "$(" starts an expression up to its matching
// ")" (parentheses counted, quotes not); "$" and a run of A-Z, a-z, 0-9, "_"
// and "." is a name; a "$" before any other character stays a "$". Each
// expression or name is evaluated in order.
Template scan(const QString& text, Style style, const Evaluate& evaluate);

// A value as the style writes it into text.
QString legacyValue(Style style, const var::Variant& value);

struct Compiled {
    std::vector<db::Statement> statements;   // split at ";" between statements
    QStringList warnings;                    // to log once the statements ran without error
    QString error;                           // not empty: refused, nothing runs
};

Compiled compile(const Template& t, db::SqlDialect::Kind dialect);

} // namespace sqlsubst

// "'" and "?" become "`", ":" becomes "::", "\" becomes "\\".
QString EscapeMySQL(const QString& S);
// "'" doubled.
QString EscapeMSSQL(const QString& S);
