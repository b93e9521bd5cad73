// link: qk_calc qk_testsupport
// Every attribute value and guard of a deck goes through AnalyzeExpression.
// Evaluations per second over short expressions of each kind, with a table
// like a run's: the 149 library functions first, then the variables. The
// allocs_per_eval counter counts heap allocations (malloc, so Qt's strings
// too) per evaluation: only values themselves may allocate.
#include "calc/myexp.h"
#include "common/memdataset.h"
#include "platform/component/component.h"
#include "platform/strings/stringlist.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
thread_local long g_allocs = 0;
}

extern "C" void* malloc(size_t n) {
    ++g_allocs;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
    ++g_allocs;
    return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
    ++g_allocs;
    return __libc_realloc(p, n);
}

namespace {

using var::Variant;

struct Run {
    Run() : orders("Orders") {
        p.SetVar("username", QStringLiteral("admin"));
        p.SetVar("password", QStringLiteral("secret"));
        p.SetVar("a", 3);
        p.SetVar("b", 4);
        p.SetVar("total", 1200);
        p.SetVar("name", QStringLiteral("Widget"));
        p.SetVar("price", 12.5);
        orders.addField("ID", db::FieldType::Integer);
        orders.addField("NAME", db::FieldType::String);
        orders.addField("QTY", db::FieldType::Smallint);
        orders.addField("AMOUNT", db::FieldType::Float);
        orders.addRow({1, QStringLiteral("pen"), Variant::fromSmallint(3), 9.5});
        list.addObject("Customers", nullptr);
        list.addObject("Orders", &orders);
        p.setDataSets(&list);
        // A run's card windows are registered top-level owners: a dotted
        // name looks its prefix up among them first.
        for (int i = 0; i < 2; ++i) {
            windows[i].setObjectName(i == 0 ? QStringLiteral("MyForm") : QStringLiteral("MyForm_%1").arg(i));
            component::registerGlobal(&windows[i]);
        }
    }
    QObject windows[2];
    testsupport::MemDataSet orders;
    strings::StringList list;
    TParser p;
};

void evaluate(benchmark::State& state, const char* expr) {
    Run run;
    run.p.setExpression(QString::fromUtf8(expr));
    if (!run.p.AnalyzeExpression()) {
        state.SkipWithError(run.p.Error().toUtf8().constData());
        return;
    }
    long allocs = 0;
    for (auto _ : state) {
        const long before = g_allocs;
        const bool ok = run.p.AnalyzeExpression();
        allocs += g_allocs - before;
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_eval"] =
        benchmark::Counter(double(allocs) / double(state.iterations()));
}

} // namespace

BENCHMARK_CAPTURE(evaluate, arithmetic, "1+2*3-10 DIV 4");
BENCHMARK_CAPTURE(evaluate, comparison, "a < b");
BENCHMARK_CAPTURE(evaluate, string_concat, "'ab'+'cd'+name");
BENCHMARK_CAPTURE(evaluate, variable_reads, "a+b*total");
BENCHMARK_CAPTURE(evaluate, function_call, "LEN(name)");
BENCHMARK_CAPTURE(evaluate, function_call2, "MID(name, 2, 3) = 'idg'");
BENCHMARK_CAPTURE(evaluate, dataset_field, "Orders.AMOUNT");
BENCHMARK_CAPTURE(evaluate, guard, "(a > 1) AND (Orders.QTY >= 2)");
BENCHMARK_CAPTURE(evaluate, currency_sum, "price+0.25");
