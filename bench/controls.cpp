// link: qk_controls bench_qtmain
// Data-aware controls on the hot paths: a 100,000-row table scrolled end to
// end with ten bound controls attached (each move reloads each control
// once), against the same scroll with the controls disabled; the same
// scroll with a navigator only (its button rules run on every move); and opening a
// lookup list over 1,000 and over 100,000 lookup rows, which must cost about
// the same since the list reads rows on demand. After the cases the program
// prints the comparison figures, measured in the same run.
#include "common/qtmain.h"
#include "common/sqlitefile.h"
#include "controls/DBEditDateTimePicker.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "platform/db/datasource.h"
#include "platform/db/sqldataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 100000;

struct Fixture {
    Fixture() {
        conn = benchsupport::openNewSqliteFile(dir.filePath("bench.db"));
        conn->execute({"CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(30), qty INTEGER, "
                       "price REAL, ok BOOLEAN, born DATE, notes VARCHAR(80), code VARCHAR(10))", {}});
        conn->execute({"CREATE TABLE small (code VARCHAR(10) PRIMARY KEY, name VARCHAR(20))", {}});
        conn->execute({"CREATE TABLE big (code VARCHAR(10) PRIMARY KEY, name VARCHAR(20))", {}});
        conn->begin();
        for (int i = 1; i <= kRows; ++i) {
            const QString code = QString("K%1").arg(i % 1000, 6, 10, QChar('0'));
            conn->execute({"INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           {i, QString("name %1").arg(i), i % 1000, i * 0.5, i % 2, "2014-08-05",
                            QString("note of row %1").arg(i), code}});
            const QString key = QString("K%1").arg(i, 6, 10, QChar('0'));
            conn->execute({"INSERT INTO big VALUES (?, ?)", {key, QString("Name %1").arg(i)}});
            if (i <= 1000)
                conn->execute({"INSERT INTO small VALUES (?, ?)", {key, QString("Name %1").arg(i)}});
        }
        conn->commit();
    }
    std::unique_ptr<db::Table> table(const char* name) {
        auto t = std::make_unique<db::Table>();
        t->connection = conn.get();
        t->tableName = name;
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

// One pass over every row, the controls disabled or not; answers the rows
// moved.
int scrollAll(db::Table* rows, bool disabled) {
    db::ControlsDisabled off(disabled ? rows : nullptr);
    int n = 0;
    for (rows->first(); !rows->eof(); rows->next())
        ++n;
    return n;
}

// A window with ten controls bound to the big table.
struct Window {
    std::unique_ptr<db::Table> rows = fixture().table("t");
    std::unique_ptr<db::Table> codes = fixture().table("small");
    db::DataSource src, codeSrc;
    QWidget window;
    Window() {
        src.setDataSet(rows.get());
        codeSrc.setDataSet(codes.get());
        int y = 0;
        auto bind = [&](auto* c, const char* field) {
            c->setDataSource(&src);
            c->setDataField(field);
            c->move(0, y);
            y += 30;
            return c;
        };
        for (const char* f : {"id", "name", "qty", "price"})
            bind(new controls::TDBEdit(&window), f);
        bind(new controls::TDBText(&window), "name");
        bind(new controls::TDBCheckBox(&window), "ok");
        auto* date = bind(new controls::TDateTimePickerDBEdit(&window), "born");
        date->AutoApplyEditMask = true;
        date->DefaultEditMask = "!9999/99/99;1;_";
        bind(new controls::TDBMemo(&window), "notes");
        auto* combo = bind(new controls::TDBLookupCombo(&window), "code");
        combo->setLookupSource(&codeSrc);
        combo->setLookupField("code");
        bind(new controls::TDBEdit(&window), "code");
    }
    int scroll(bool disabled) { return scrollAll(rows.get(), disabled); }
};

// A navigator bound to the big table, nothing else.
struct NavigatorWindow {
    std::unique_ptr<db::Table> rows = fixture().table("t");
    db::DataSource src;
    QWidget window;
    NavigatorWindow() {
        src.setDataSet(rows.get());
        auto* nav = new controls::TDBNavigator(&window);
        nav->setVisibleButtons(controls::TNavButtonSet::fromInt(0xFFF));
        nav->setDataSource(&src);
    }
    int scroll(bool disabled) { return scrollAll(rows.get(), disabled); }
};

// A combo over a lookup table; opening and closing its list.
struct LookupWindow {
    std::unique_ptr<db::Table> codes;
    db::DataSource codeSrc;
    QWidget window;
    controls::TDBLookupCombo* combo;
    explicit LookupWindow(const char* table) : codes(fixture().table(table)) {
        codeSrc.setDataSet(codes.get());
        window.resize(300, 200);
        combo = new controls::TDBLookupCombo(&window);
        combo->setLookupSource(&codeSrc);
        combo->setLookupField("code");
        combo->setLookupDisplay("code;name");
        combo->setText("K000010");
        window.show();
        QApplication::processEvents();
    }
    void open() {
        combo->DropDown();
        combo->grid()->repaint();   // the visible rows are read now
        combo->CloseUp();
    }
};

void BM_ScrollWithControls(benchmark::State& state) {
    Window w;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.scroll(false));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ScrollWithControls)->Unit(benchmark::kMillisecond);

void BM_ScrollControlsDisabled(benchmark::State& state) {
    Window w;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.scroll(true));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ScrollControlsDisabled)->Unit(benchmark::kMillisecond);

void BM_ScrollWithNavigator(benchmark::State& state) {
    NavigatorWindow w;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.scroll(false));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ScrollWithNavigator)->Unit(benchmark::kMillisecond);

void BM_OpenLookupList(benchmark::State& state) {
    LookupWindow w(state.range(0) == 1000 ? "small" : "big");
    for (auto _ : state)
        w.open();
}
BENCHMARK(BM_OpenLookupList)->Arg(1000)->Arg(kRows)->Unit(benchmark::kMicrosecond);

// Best of several timed runs, in seconds.
template <class F>
double best(int runs, F&& f) {
    double b = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        b = std::min(b, t.nsecsElapsed() / 1e9);
    }
    return b;
}

void compare() {
    Window w;
    const double with = best(3, [&] { w.scroll(false); });
    const double without = best(3, [&] { w.scroll(true); });
    std::printf("\nscroll of %d rows, ten bound controls: %.0f rows/s\n", kRows, kRows / with);
    std::printf("same scroll under DisableControls (baseline): %.0f rows/s\n", kRows / without);
    std::printf("ratio, controls attached / disabled: %.1fx slower\n", with / without);

    NavigatorWindow nav;
    const double withNav = best(3, [&] { nav.scroll(false); });
    const double navOff = best(3, [&] { nav.scroll(true); });
    std::printf("scroll of %d rows, a navigator bound: %.0f rows/s\n", kRows, kRows / withNav);
    std::printf("same scroll under DisableControls (baseline): %.0f rows/s\n", kRows / navOff);
    std::printf("ratio, navigator attached / disabled: %.1fx slower\n", withNav / navOff);

    LookupWindow small("small"), big("big");
    small.open();
    big.open();
    const double a = best(20, [&] { small.open(); });
    const double b = best(20, [&] { big.open(); });
    std::printf("open a lookup list over 1,000 rows (baseline): %.0f us\n", a * 1e6);
    std::printf("open a lookup list over %d rows: %.0f us\n", kRows, b * 1e6);
    std::printf("ratio, 100,000 / 1,000 lookup rows: %.2f (must stay within 2)\n", b / a);
}

} // namespace

const benchmain::AfterRun after{compare};
