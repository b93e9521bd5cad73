// link: qk_runtime bench_qtmain
// Positional text files over 100,000 records of ten fields (integers, floats
// with a format, texts with a double-byte character, a date) on code page
// 950, each figure beside its plain loop measured in the same run:
// - export: a text-file card writing one line per record of an SQLite table,
//   from the card's run to the saved file, in the code page and in UTF-8,
//   beside the same lines made from values in memory; with the peak resident
//   memory of each;
// - import: that file read by a text-file card into an empty SQLite table
//   keyed on the first field (each line located first), beside the same
//   ranges cut by hand and inserted with one prepared statement;
// - linearity: the import of 10,000 and of 100,000 lines, time per line;
// - and where the export's time goes.
// The cards run a report over the table whose record band holds the one
// export or import statement, as a deck does.
#include "platform/codepage/codepage.h"
#include "platform/db/connection.h"
#include "platform/rtl/formatsettings.h"
#include "runtime/document/logsink.h"
#include "runtime/document/mywap.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "common/peakmemory.h"
#include "common/sqlitefile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int Records = 100000;

using benchsupport::peakMemoryMiB;
using benchsupport::resetPeakMemory;

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Where each field goes: position and size in bytes of the line.
struct Column {
    const char* name;
    int pos, size;
    const char* format;
};
constexpr Column kColumns[] = {
    {"id", 1, 8, ""},      {"q", 10, 6, ""},     {"r", 17, 6, ""},      {"p", 24, 12, "#,##0.00"},
    {"s", 37, 10, "0.000"}, {"name", 48, 12, ""}, {"city", 61, 12, ""},  {"code", 74, 8, ""},
    {"note", 83, 20, ""},  {"born", 104, 6, ""},
};
const char* const kSchema =
    "CREATE TABLE %1 (id INTEGER PRIMARY KEY, q INTEGER, r INTEGER, p REAL, s REAL, name VARCHAR(12), "
    "city VARCHAR(12), code VARCHAR(8), note VARCHAR(20), born DATE)";

// The items of an export (with the floats' formats) or of an import.
QString items(const char* tag) {
    const bool exporting = QByteArrayView(tag) != "item";
    QString out;
    for (const Column& c : kColumns) {
        out += QStringLiteral("<%1 field=\"%2\" pos=\"%3\" size=\"%4\"").arg(QLatin1String(tag), QLatin1String(c.name))
                   .arg(c.pos).arg(c.size);
        if (exporting && *c.format)
            out += QStringLiteral(" format=\"%1\"").arg(QLatin1String(c.format));
        out += QStringLiteral("/>");
    }
    return out;
}

// A folder with an SQLite file, its connection, and a deck runner over it.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;

    Fixture() : conn(benchsupport::openNewSqliteFile(dir.filePath("bench.db"))) {
        // disk syncs would hide the statement's cost
        conn->execute({QStringLiteral("PRAGMA synchronous=OFF"), {}});
        conn->execute({QString::fromLatin1(kSchema).arg("src"), {}});
        conn->begin();
        QSqlQuery insert(conn->database());
        insert.prepare(QStringLiteral("INSERT INTO src VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 1; i <= Records; ++i) {
            insert.bindValue(0, i);
            insert.bindValue(1, i % 1000);
            insert.bindValue(2, -(i % 777));
            insert.bindValue(3, i * 12.25);
            insert.bindValue(4, i / 7.0);
            insert.bindValue(5, QStringLiteral("王%1").arg(i));
            insert.bindValue(6, QStringLiteral("City %1").arg(i % 97));
            insert.bindValue(7, QStringLiteral("C%1").arg(i % 5000));
            insert.bindValue(8, QStringLiteral("note for record %1").arg(i % 100));
            insert.bindValue(9, QStringLiteral("2014-%1-%2").arg(1 + i % 12, 2, 10, QChar(u'0')).arg(1 + i % 28, 2, 10, QChar(u'0')));
            insert.exec();
        }
        conn->commit();
    }

    // Runs a one-card deck; prints what it logged.
    void run(const QString& attrs, const QString& body) {
        TWap wap;
        MemoryLogSink log;
        wap.FLogMessage = &log;
        wap.Connection = conn.get();
        wap.FFileName = dir.filePath("deck.wml");
        const QString text = QStringLiteral("<wml>\n<card id=\"c\" ") + attrs + QStringLiteral(">\n") + body +
                             QStringLiteral("\n</card>\n</wml>");
        wap.LoadFromString(text);
        wap.Parse(text);
        wap.Run();
        if (!log.lines().isEmpty())
            fprintf(stderr, "%s\n", qPrintable(log.lines().join(u'\n')));
    }

    // A report over the declared table "t" with BAND as its record band.
    static QString report(const QString& band) {
        return QStringLiteral("<report dataset=\"t\"><group>") + band + QStringLiteral("</group></report>");
    }

    void exportCard(bool utf8) {
        run(QStringLiteral("device=\"out.txt\" io=\"O\"") + (utf8 ? QStringLiteral(" encoding=\"UTF8\"") : QString()),
            QStringLiteral("<dbtable name=\"t\" tablename=\"src\"/>") +
                report(QStringLiteral("<export>") + items("x") + QStringLiteral("</export>")));
    }

    // The same lines from values in memory: a blank line, each field's bytes
    // copied in, CR LF, the file written once.
    void exportPlain() {
        struct Row {
            QByteArray fields[10];
        };
        std::vector<Row> rows;
        rows.reserve(Records);
        for (int i = 1; i <= Records; ++i) {
            Row r;
            r.fields[0] = QByteArray::number(i);
            r.fields[1] = QByteArray::number(i % 1000);
            r.fields[2] = QByteArray::number(-(i % 777));
            r.fields[3] = QByteArray::number(i * 12.25, 'f', 2);
            r.fields[4] = QByteArray::number(i / 7.0, 'f', 3);
            r.fields[5] = codepage::fromUnicode(QStringLiteral("王%1").arg(i), 950);
            r.fields[6] = "City " + QByteArray::number(i % 97);
            r.fields[7] = "C" + QByteArray::number(i % 5000);
            r.fields[8] = "note for record " + QByteArray::number(i % 100);
            r.fields[9] = "140101";
            rows.push_back(std::move(r));
        }
        const auto start = std::chrono::steady_clock::now();
        QByteArray out;
        out.reserve(qsizetype(Records) * 1026);
        for (const Row& r : rows) {
            const qsizetype at = out.size();
            out.append(1024, ' ');
            for (int f = 0; f < 10; ++f) {
                const Column& c = kColumns[f];
                const QByteArray& v = r.fields[f];
                const bool number = f < 5;
                const qsizetype to = at + c.pos - 1 + (number ? c.size - v.size() : 0);
                memcpy(out.data() + to, v.constData(), size_t(v.size()));
            }
            out.append("\r\n", 2);
        }
        QFile file(dir.filePath("plain.txt"));
        file.open(QIODevice::WriteOnly);
        file.write(out);
        file.close();
        plainSeconds = seconds(start);
    }
    double plainSeconds = 0;

    // Imports the first `lines` lines of the exported file into a new table.
    void importCard(int lines) {
        freshTarget(lines);
        run(QStringLiteral("device=\"in.txt\" io=\"I\""),
            QStringLiteral("<dbtable name=\"t\" tablename=\"dst\"/>") +
                report(QStringLiteral("<import>") + items("item") + QStringLiteral("</import>")));
    }

    // The same ranges cut and converted by hand, each row inserted with one
    // prepared statement.
    void importPlain(int lines) {
        freshTarget(lines);
        QFile file(dir.filePath("in.txt"));
        file.open(QIODevice::ReadOnly);
        const QByteArray all = file.readAll();
        QSqlQuery insert(conn->database());
        insert.prepare(QStringLiteral("INSERT INTO dst VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        qsizetype at = 0;
        while (at < all.size()) {
            qsizetype end = all.indexOf('\n', at);
            if (end < 0)
                end = all.size();
            const QByteArrayView line = QByteArrayView(all).sliced(at, end - at - 1);
            auto cut = [&](const Column& c) { return line.sliced(c.pos - 1, std::min<qsizetype>(c.size, line.size() - c.pos + 1)); };
            for (int f = 0; f < 10; ++f) {
                const QByteArrayView v = cut(kColumns[f]);
                if (f < 3) {
                    insert.bindValue(f, v.trimmed().toInt());
                } else if (f < 5) {
                    insert.bindValue(f, v.trimmed().toByteArray().replace(",", "").toDouble());
                } else if (f < 9) {
                    insert.bindValue(f, codepage::toUnicode(v, 950));
                } else {
                    const int y = v.sliced(0, 2).toInt() + 1911;
                    insert.bindValue(f, QStringLiteral("%1-%2-%3").arg(y).arg(QString::fromLatin1(v.sliced(2, 2)),
                                                                              QString::fromLatin1(v.sliced(4, 2))));
                }
            }
            insert.exec();
            at = end + 1;
        }
    }

    // An empty table to import into, and in.txt: the first `lines` lines of
    // the card's export in the code page.
    void freshTarget(int lines) {
        conn->execute({QStringLiteral("DROP TABLE IF EXISTS dst"), {}});
        conn->execute({QString::fromLatin1(kSchema).arg("dst"), {}});
        QFile out(dir.filePath("out.txt"));
        out.open(QIODevice::ReadOnly);
        const QByteArray all = out.readAll();
        QFile in(dir.filePath("in.txt"));
        in.open(QIODevice::WriteOnly);
        in.write(all.left(qsizetype(lines) * 1026));
    }

    qsizetype lineCount(const char* name) const {
        QFile file(dir.filePath(QLatin1String(name)));
        file.open(QIODevice::ReadOnly);
        return file.readAll().count("\r\n");
    }

    int rows(const char* table) {
        QSqlQuery q = conn->query({QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)), {}});
        return q.next() ? q.value(0).toInt() : -1;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct Settings {
    Settings() {
        codepage::setSystemCodePage(950);
        // dates go out as YYMMDD, which reads back as a date of the ROC calendar
        rtl::FormatSettings::global().shortDateFormat = QStringLiteral("yymmdd");
    }
    ~Settings() { rtl::FormatSettings::reset(); }
};

void BM_Export(benchmark::State& state) {
    Settings settings;
    Fixture& f = fixture();
    const bool utf8 = state.range(0) == 1;
    double card = 0, plain = 0, cardPeak = 0, plainPeak = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const double base = peakMemoryMiB();
        f.exportPlain();
        plain = f.plainSeconds;
        plainPeak = peakMemoryMiB() - base;
        resetPeakMemory();
        const double base2 = peakMemoryMiB();
        const auto start = std::chrono::steady_clock::now();
        f.exportCard(utf8);
        card = seconds(start);
        cardPeak = peakMemoryMiB() - base2;
        if (f.lineCount("out.txt") != Records)
            state.SkipWithError("the card did not write a line per record");
    }
    state.counters["card_rows_per_s"] = Records / card;
    state.counters["plain_rows_per_s"] = Records / plain;
    state.counters["ratio"] = card / plain;
    state.counters["card_peak_MiB"] = cardPeak;
    state.counters["plain_peak_MiB"] = plainPeak;
    state.SetLabel(utf8 ? "UTF8" : "950");
}
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Where the export's time goes: the table opened (every row fetched) and an
// empty file written; the report's record loop alone; an export statement
// without items; the whole export.
void BM_ExportParts(benchmark::State& state) {
    Settings settings;
    Fixture& f = fixture();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        f.run(QStringLiteral("device=\"out.txt\" io=\"O\""), QStringLiteral("<dbtable name=\"t\" tablename=\"src\"/>"));
        state.counters["open_s"] = seconds(start);
        start = std::chrono::steady_clock::now();
        f.run(QStringLiteral("device=\"out.txt\" io=\"O\""),
              QStringLiteral("<dbtable name=\"t\" tablename=\"src\"/>") + Fixture::report(QString()));
        state.counters["loop_s"] = seconds(start);
        start = std::chrono::steady_clock::now();
        f.run(QStringLiteral("device=\"out.txt\" io=\"O\""),
              QStringLiteral("<dbtable name=\"t\" tablename=\"src\"/>") + Fixture::report(QStringLiteral("<export/>")));
        state.counters["empty_export_s"] = seconds(start);
        start = std::chrono::steady_clock::now();
        f.exportCard(false);
        state.counters["full_s"] = seconds(start);
    }
}
BENCHMARK(BM_ExportParts)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state) {
    Settings settings;
    Fixture& f = fixture();
    f.exportCard(false);
    double card = 0, plain = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        f.importPlain(Records);
        plain = seconds(start);
        const int plainRows = f.rows("dst");
        start = std::chrono::steady_clock::now();
        f.importCard(Records);
        card = seconds(start);
        if (f.rows("dst") != Records || plainRows != Records)
            state.SkipWithError("not every line was imported");
    }
    state.counters["card_rows_per_s"] = Records / card;
    state.counters["plain_rows_per_s"] = Records / plain;
    state.counters["ratio"] = card / plain;
}
BENCHMARK(BM_Import)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportLinearity(benchmark::State& state) {
    Settings settings;
    Fixture& f = fixture();
    f.exportCard(false);
    double small = 0, large = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        f.importCard(Records / 10);
        small = seconds(start) / (Records / 10);
        start = std::chrono::steady_clock::now();
        f.importCard(Records);
        large = seconds(start) / Records;
    }
    state.counters["us_per_line_10k"] = small * 1e6;
    state.counters["us_per_line_100k"] = large * 1e6;
    state.counters["ratio"] = large / small;
}
BENCHMARK(BM_ImportLinearity)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
