// Benchmark programs on the shared main (bench_qtmain) that also print
// figures measured by hand name the function once, at namespace scope:
//     const benchmain::AfterRun after{figures};
// It runs after the benchmarks, still inside the widget application.
#pragma once

namespace benchmain {

struct AfterRun {
    explicit AfterRun(void (*run)());
};

} // namespace benchmain
