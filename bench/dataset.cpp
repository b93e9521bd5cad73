// link: qk_platform
// The dataset layer's hot paths over a 100,000-row SQLite table: opening
// (rows fetched per second, memory per row), scrolling end to end, Locate by
// key with and without the key index, posting edits one by one, and a
// detail table following its master's scroll.
#include "common/sqlitefile.h"
#include "platform/db/datasource.h"
#include "platform/db/sqldataset.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 100000;

// Resident memory of the process in bytes (Linux).
long long residentBytes() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

struct Fixture {
    Fixture() {
        int argc = 0;
        if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, nullptr);
        conn = benchsupport::openNewSqliteFile(dir.filePath("bench.db"));
        conn->execute({"CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(30), qty INTEGER, "
                       "price REAL, born DATE)", {}});
        conn->begin();
        for (int i = 1; i <= kRows; ++i)
            conn->execute({"INSERT INTO t VALUES (?, ?, ?, ?, ?)",
                           {i, QString("name %1").arg(i), i % 1000, i * 0.5, "2014-08-05"}});
        conn->commit();
    }
    std::unique_ptr<db::Table> table() {
        auto t = std::make_unique<db::Table>();
        t->connection = conn.get();
        t->tableName = "t";
        return t;
    }
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OpenTable(benchmark::State& state) {
    auto& fx = fixture();
    double perRow = 0;
    for (auto _ : state) {
        auto t = fx.table();
        const long long before = residentBytes();
        t->open();
        // The first open shows the memory the rows take; later ones reuse freed pages.
        if (perRow == 0) perRow = double(residentBytes() - before) / kRows;
        benchmark::DoNotOptimize(t->recordCount());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["bytes_per_row"] = perRow;
}
BENCHMARK(BM_OpenTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollEndToEnd(benchmark::State& state) {
    auto t = fixture().table();
    t->open();
    db::Field* qty = t->fieldByName("qty");
    for (auto _ : state) {
        long long sum = 0;
        for (t->first(); !t->eof(); t->next()) sum += qty->asInteger();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ScrollEndToEnd)->Unit(benchmark::kMillisecond);

// The primary key: answered from a hash built on first use.
void BM_LocateByIndexedKey(benchmark::State& state) {
    auto t = fixture().table();
    t->open();
    int k = 0;
    for (auto _ : state) {
        k = (k + 7919) % kRows;
        benchmark::DoNotOptimize(t->locate("id", k + 1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocateByIndexedKey)->Unit(benchmark::kMicrosecond);

// Another column: a scan of the rows.
void BM_LocateWithoutIndex(benchmark::State& state) {
    auto t = fixture().table();
    t->open();
    int k = 0;
    for (auto _ : state) {
        k = (k + 7919) % kRows;
        benchmark::DoNotOptimize(t->locate("name", QString("name %1").arg(k + 1)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocateWithoutIndex)->Unit(benchmark::kMicrosecond);

// 10,000 edits, each posted by its own UPDATE in autocommit, as the platform did.
void BM_Post10000Edits(benchmark::State& state) {
    auto t = fixture().table();
    t->open();
    db::Field* qty = t->fieldByName("qty");
    int round = 0;
    for (auto _ : state) {
        ++round;
        t->first();
        for (int i = 0; i < 10000; ++i) {
            t->edit();
            qty->setValue(round * 10000 + i);
            t->post();
            t->next();
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Post10000Edits)->Unit(benchmark::kMillisecond)->Iterations(1);

// A detail over the 100,000 rows follows each move of its master: the rows
// of the new key are chosen again. By named detail fields, and by the
// table's primary key when none are named.
void BM_DetailFollowsMaster(benchmark::State& state) {
    const bool named = state.range(0) != 0;
    db::DataSet master;
    master.fieldDefs().add("k", db::FieldType::Integer);
    master.open();
    for (int i = 1; i <= 50; ++i) {
        master.append();
        master.fieldByName("k")->setValue(i * 7);
        master.post();
    }
    master.first();
    db::DataSource src;
    src.setDataSet(&master);
    auto detail = fixture().table();
    detail->setMasterSource(&src);
    detail->setMasterFields("k");
    if (named) detail->setDetailFields("qty");
    detail->open();
    for (auto _ : state) {
        master.next();
        if (master.eof()) master.first();
        benchmark::DoNotOptimize(detail->recordCount());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DetailFollowsMaster)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same edits without a database: the layer's own cost per post.
void BM_Post10000EditsInMemory(benchmark::State& state) {
    db::DataSet ds;
    ds.fieldDefs().add("id", db::FieldType::Integer);
    ds.fieldDefs().add("qty", db::FieldType::Integer);
    ds.open();
    for (int i = 0; i < 10000; ++i) {
        ds.append();
        ds.fieldByName("id")->setValue(i);
        ds.post();
    }
    db::Field* qty = ds.fieldByName("qty");
    int round = 0;
    for (auto _ : state) {
        ++round;
        ds.first();
        for (int i = 0; i < 10000; ++i) {
            ds.edit();
            qty->setValue(round + i);
            ds.post();
            ds.next();
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Post10000EditsInMemory)->Unit(benchmark::kMillisecond);

} // namespace
