// The main of benchmark programs that need a widget application (cards,
// windows, fonts): offscreen, so they run without a display.
#include "qtmain.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<void (*)()>& afterRuns() {
    static std::vector<void (*)()> runs;
    return runs;
}

} // namespace

benchmain::AfterRun::AfterRun(void (*run)()) { afterRuns().push_back(run); }

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (void (*run)() : afterRuns())
        run();
    return 0;
}
