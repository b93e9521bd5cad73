// link: qk_platform
// Number and date formatting as report loops use them: one pattern, many values.
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatting.h"
#include "platform/rtl/sysutils.h"

#include <benchmark/benchmark.h>
#include <array>

namespace {

const std::array<double, 8> kAmounts = {1234.5, -98765.4321, 0.005, 2.675, 1e9 + 0.25, 42, -0.5, 3.14159};
const std::array<double, 4> kDates = {41856.5, 44197.25, 36585.999, 0.75};

void BM_FormatFloatGrouped(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::FormatFloat(u"#,##0.00;(#,##0.00)", kAmounts[i++ % kAmounts.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloatGrouped);

void BM_AppendFloatReusedBuffer(benchmark::State& state) {
    QString out;
    out.reserve(64);
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        rtl::AppendFloat(out, u"0.00", kAmounts[i++ % kAmounts.size()]);
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendFloatReusedBuffer);

void BM_FormatFloatScientific(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::FormatFloat(u"0.000E+00", kAmounts[i++ % kAmounts.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloatScientific);

// A number interpolated into a card's text takes FloatToStr's form.
void BM_FloatToStr(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::FloatToStr(kAmounts[i++ % kAmounts.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatToStr);

void BM_FormatDateTime(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::FormatDateTime(u"yyyy-mm-dd hh:nn:ss", kDates[i++ % kDates.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatDateTime);

void BM_AppendDateTimeReusedBuffer(benchmark::State& state) {
    QString out;
    out.reserve(64);
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        rtl::AppendDateTime(out, u"dddd, mmmm d, yyyy h:nn am/pm", kDates[i++ % kDates.size()]);
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendDateTimeReusedBuffer);

void BM_DateTimeToStr(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::DateTimeToStr(kDates[i++ % kDates.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateTimeToStr);

} // namespace
