// link: qk_runtime
// Deck SQL with values: a detail query of a report runs again for every
// master row, so its text is scanned, evaluated and compiled each time.
// Statements per second for a typical template, and for templates of growing
// length (the time per character must not grow with the length).
#include "calc/myexp.h"
#include "runtime/data/sqlsubst.h"

#include <benchmark/benchmark.h>

namespace {

TParser& parser() {
    static TParser p;
    static bool ready = [] {
        p.SetVar(QStringLiteral("id"), var::Variant(42));
        p.SetVar(QStringLiteral("name"), var::Variant(QStringLiteral("O'Brien")));
        p.SetVar(QStringLiteral("col"), var::Variant(QStringLiteral("name desc")));
        return true;
    }();
    (void)ready;
    return p;
}

var::Variant evaluate(const QString& e) {
    TParser& p = parser();
    p.setExpression(e);
    p.setNul(true);
    return p.AnalyzeExpression() ? p.Value() : var::Variant();
}

void BM_DetailQuery(benchmark::State& state) {
    const QString text = QStringLiteral(
        "select o.id, o.item, o.qty -- the order's lines\n"
        "from lines o where o.order_id = $(id + 1) and o.name like '%$name%' order by $col");
    for (auto _ : state) {
        const sqlsubst::Compiled c =
            sqlsubst::compile(sqlsubst::scan(text, sqlsubst::Style::MySql, evaluate), db::SqlDialect::Kind::MySql);
        benchmark::DoNotOptimize(c.statements.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DetailQuery);

void BM_LongStatement(benchmark::State& state) {
    QString text = QStringLiteral("insert into t (a, b, c) values ");
    for (int i = 0; i < state.range(0); ++i)
        text += QStringLiteral("($id, '$name', 'x''y'), ");
    text += QStringLiteral("(0, '', '')");
    for (auto _ : state) {
        const sqlsubst::Compiled c =
            sqlsubst::compile(sqlsubst::scan(text, sqlsubst::Style::MySql, evaluate), db::SqlDialect::Kind::Sqlite);
        benchmark::DoNotOptimize(c.statements.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_LongStatement)->Arg(10)->Arg(100)->Arg(1000);

} // namespace
