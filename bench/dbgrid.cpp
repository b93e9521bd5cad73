// link: qk_controls qk_platform bench_qtmain
// The record grid over SQLite tables of 1,000 and 100,000 rows (id, name,
// qty, price, born), 600 x 400 with its five default columns:
// - open: from setting the data source on the open dataset to the first
//   painted frame; counters cells_read (fields read for that paint) and
//   grid_bytes_per_row (resident growth per row);
// - scroll to end: Ctrl+End until painted;
// - one edit: a value typed into the last row, Enter, Up (one UPDATE), with
//   the same edit and post on a dataset without a grid as the baseline.
// After the cases the program prints the ratios between the two sizes,
// measured in the same run: the grid's costs must not grow with the rows.
#include "common/qtmain.h"
#include "common/sqlitefile.h"
#include "controls/mydbgrids.h"
#include "platform/db/datasource.h"
#include "platform/db/sqldataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kSmall = 1000;
constexpr int kLarge = 100000;

long long residentBytes() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

struct Fixture {
    Fixture() {
        conn = benchsupport::openNewSqliteFile(dir.filePath("bench.db"));
        for (const char* t : {"t1000", "t100000"})
            conn->execute({QString("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(30), qty INTEGER, "
                                   "price REAL, born DATE)")
                               .arg(t),
                           {}});
        conn->begin();
        for (int i = 1; i <= kLarge; ++i) {
            const QVariantList row{i, QString("name %1").arg(i), i % 1000, i * 0.5, "2014-08-05"};
            conn->execute({"INSERT INTO t100000 VALUES (?, ?, ?, ?, ?)", row});
            if (i <= kSmall)
                conn->execute({"INSERT INTO t1000 VALUES (?, ?, ?, ?, ?)", row});
        }
        conn->commit();
    }
    std::unique_ptr<db::Table> table(int rows) {
        auto t = std::make_unique<db::Table>();
        t->connection = conn.get();
        t->tableName = rows == kSmall ? "t1000" : "t100000";
        t->open();
        return t;
    }
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// To the widget that has the focus in the grid's own window (the grid or
// its open editor): several grid windows are open at once.
void send(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    auto target = [w] {
        QWidget* f = w->window()->focusWidget();
        return f ? f : w;
    };
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target(), &release);
}

// A shown window with a grid over one of the tables.
struct GridWindow {
    std::unique_ptr<db::Table> rows;
    db::DataSource src;
    QWidget window;
    controls::TmyDBGrid* grid;
    explicit GridWindow(int n, bool attach = true) : rows(fixture().table(n)) {
        src.setDataSet(rows.get());
        window.resize(620, 420);
        grid = new controls::TmyDBGrid(&window);
        grid->setGeometry(10, 10, 600, 400);
        window.show();
        activate();
        if (attach) {
            grid->setDataSource(&src);
            grid->grab();
        }
    }
    // The active window pays for the focused editor's frame: each case
    // runs in an active window.
    void activate() {
        window.activateWindow();
        QApplication::processEvents();
        grid->setFocus();
    }
    double open() {
        activate();
        grid->setDataSource(nullptr);
        QElapsedTimer t;
        t.start();
        grid->setDataSource(&src);
        grid->grab();
        return t.nsecsElapsed() / 1e9;
    }
    double scrollToEnd() {
        activate();
        rows->first();
        grid->grab();
        QElapsedTimer t;
        t.start();
        send(grid, Qt::Key_End, Qt::ControlModifier);
        grid->grab();
        const double s = t.nsecsElapsed() / 1e9;
        if (rows->currentRow() != rows->rowCount() - 1)
            std::fprintf(stderr, "Ctrl+End did not reach the last record\n");
        return s;
    }
    // Typed into the name of the last row, Enter, Up: one UPDATE.
    double edit(int i) {
        activate();
        rows->last();
        grid->setSelectedIndex(1);
        grid->grab();
        QElapsedTimer t;
        t.start();
        const QString c = QString::number(i % 10);
        send(grid, Qt::Key_0 + i % 10, Qt::NoModifier, c);
        send(grid, Qt::Key_Return);
        send(grid, Qt::Key_Up);
        grid->grab();
        return t.nsecsElapsed() / 1e9;
    }
};

// The same edit and post on a dataset that no grid shows.
double plainEdit(db::Table& rows, int i) {
    rows.last();
    QElapsedTimer t;
    t.start();
    rows.edit();
    rows.fieldByName("name")->setAsString(QString::number(i % 10));
    rows.prior();
    return t.nsecsElapsed() / 1e9;
}

void BM_GridOpen(benchmark::State& state) {
    const int n = int(state.range(0));
    auto rows = fixture().table(n);
    db::DataSource src;
    src.setDataSet(rows.get());
    double perRow = -1, reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QWidget window;
        window.resize(620, 420);
        auto* grid = new controls::TmyDBGrid(&window);
        grid->setGeometry(10, 10, 600, 400);
        window.show();
        QApplication::processEvents();
        const long long before = residentBytes();
        const qint64 readBefore = grid->cellReads();
        state.ResumeTiming();
        grid->setDataSource(&src);
        grid->grab();
        state.PauseTiming();
        reads = double(grid->cellReads() - readBefore);
        if (perRow < 0)
            perRow = double(std::max(0LL, residentBytes() - before)) / n;
        state.ResumeTiming();
    }
    state.counters["cells_read"] = reads;
    state.counters["grid_bytes_per_row"] = perRow;
}
BENCHMARK(BM_GridOpen)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_GridScrollToEnd(benchmark::State& state) {
    GridWindow w(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        w.rows->first();
        w.grid->grab();
        state.ResumeTiming();
        send(w.grid, Qt::Key_End, Qt::ControlModifier);
        w.grid->grab();
    }
}
BENCHMARK(BM_GridScrollToEnd)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

void BM_GridEdit(benchmark::State& state) {
    GridWindow w(int(state.range(0)));
    int i = 0;
    for (auto _ : state)
        state.SetIterationTime(w.edit(++i));
}
BENCHMARK(BM_GridEdit)->Arg(kSmall)->Arg(kLarge)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DataSetEdit(benchmark::State& state) {
    auto rows = fixture().table(int(state.range(0)));
    int i = 0;
    for (auto _ : state)
        state.SetIterationTime(plainEdit(*rows, ++i));
}
BENCHMARK(BM_DataSetEdit)->Arg(kSmall)->Arg(kLarge)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The best of several runs of two cases, taken in turn so that both see
// the same state of the machine and of the database file.
template <class F, class G>
std::pair<double, double> best(int runs, F&& small, G&& large) {
    double a = 1e30, b = 1e30;
    for (int i = 0; i < runs; ++i) {
        a = std::min(a, small(i));
        b = std::min(b, large(i));
    }
    return {a, b};
}

void compare() {
    GridWindow small(kSmall), large(kLarge);
    const auto [openSmall, openLarge] = best(7, [&](int) { return small.open(); }, [&](int) { return large.open(); });
    const auto [endSmall, endLarge] =
        best(7, [&](int) { return small.scrollToEnd(); }, [&](int) { return large.scrollToEnd(); });
    const auto [editSmall, editLarge] =
        best(25, [&](int i) { return small.edit(i); }, [&](int i) { return large.edit(i); });
    auto plainSmall = fixture().table(kSmall);
    auto plainLarge = fixture().table(kLarge);
    const auto [baseSmall, baseLarge] = best(25, [&](int i) { return plainEdit(*plainSmall, i); },
                                             [&](int i) { return plainEdit(*plainLarge, i); });
    const double shareSmall = std::max(1e-7, editSmall - baseSmall);
    const double shareLarge = std::max(1e-7, editLarge - baseLarge);
    std::printf("\nopen to first frame: %d rows %.2f ms (baseline), %d rows %.2f ms, ratio %.2f (bound 2)\n", kSmall,
                openSmall * 1e3, kLarge, openLarge * 1e3, openLarge / openSmall);
    std::printf("scroll to end: %d rows %.0f us (baseline), %d rows %.0f us, ratio %.2f (bound 2)\n", kSmall,
                endSmall * 1e6, kLarge, endLarge * 1e6, endLarge / endSmall);
    std::printf("one edit through the grid: %d rows %.0f us, %d rows %.0f us\n", kSmall, editSmall * 1e6, kLarge,
                editLarge * 1e6);
    std::printf("the same edit on the dataset alone: %d rows %.0f us, %d rows %.0f us\n", kSmall, baseSmall * 1e6,
                kLarge, baseLarge * 1e6);
    std::printf("the grid's share: %d rows %.0f us (baseline), %d rows %.0f us, ratio %.2f (bound 2)\n", kSmall,
                shareSmall * 1e6, kLarge, shareLarge * 1e6, shareLarge / shareSmall);
}

} // namespace

const benchmain::AfterRun after{compare};
