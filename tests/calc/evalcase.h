#pragma once
// Rows of expression tests: the text and what the evaluation must give, a
// value (kind and content), a recorded error text, or an error raised to the
// caller.
#include "calc/myexp.h"

#include "common/variant_print.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace evaltest {

struct Outcome {
    enum Kind { Value, Error, Raises } kind = Value;
    var::Variant value;
    std::string text;
};

inline Outcome val(var::Variant v) { return {Outcome::Value, std::move(v), {}}; }
inline Outcome err(const char* text) { return {Outcome::Error, {}, text}; }
inline Outcome raises(const char* text) { return {Outcome::Raises, {}, text}; }

struct Case {
    QString expr;
    Outcome expected;
};

inline QString q(const char* utf8) { return QString::fromUtf8(utf8); }
inline var::Variant str(const char* utf8) { return var::Variant(QString::fromUtf8(utf8)); }
inline var::Variant curr(qint64 ticks) { return var::Variant::fromCurrencyTicks(ticks); }

// What one evaluation gave, in the same form.
inline Outcome evaluate(TParser& p, const QString& expr, bool nul = false) {
    p.setExpression(expr);
    p.setNul(nul);
    try {
        if (p.AnalyzeExpression()) return val(p.Value());
        return {Outcome::Error, {}, p.Error().toStdString()};
    } catch (const std::exception& e) {
        return {Outcome::Raises, {}, e.what()};
    }
}

inline std::string show(const Outcome& o) {
    switch (o.kind) {
    case Outcome::Value: return "value " + testsupport::describe(o.value);
    case Outcome::Error: return "error \"" + o.text + "\"";
    default: return "raises \"" + o.text + "\"";
    }
}

inline void expectOutcome(const Outcome& got, const Outcome& want) {
    bool same = got.kind == want.kind &&
                (want.kind == Outcome::Value ? got.value.identical(want.value) : got.text == want.text);
    EXPECT_TRUE(same) << "got " << show(got) << "\n want " << show(want);
}

inline void run(TParser& p, const std::vector<Case>& cases, bool nul = false) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr.toStdString());
        expectOutcome(evaluate(p, c.expr, nul), c.expected);
    }
}

} // namespace evaltest
