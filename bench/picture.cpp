// link: qk_controls bench_qtmain
// A bound picture moved through 2,000 records whose blobs hold a 640 x 480
// JFIF picture, against decoding the same blobs alone. Each move should cost
// one decode: the ratio stays near 1, and a second decode or a copy of the
// blob per move shows at once. The comparison figures are printed after the
// cases, measured in the same run.
#include "common/qtmain.h"
#include "controls/MyImage.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/jpeg/jpeg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 2000;

// Four different pictures, stored in turn; the rows share their bytes.
struct Pictures {
    std::vector<QByteArray> blobs;
    db::DataSet rows;
    db::DataSource src;
    Pictures() {
        for (int k = 0; k < 4; ++k) {
            QImage image(640, 480, QImage::Format_RGB32);
            QPainter p(&image);
            QLinearGradient g(0, 0, 640, 480);
            g.setColorAt(0, QColor::fromHsv(k * 90, 200, 255));
            g.setColorAt(1, QColor::fromHsv(k * 90 + 45, 255, 80));
            p.fillRect(image.rect(), g);
            p.drawText(40, 40, QString("picture %1").arg(k));
            p.end();
            blobs.push_back(jpeg::encode(image, 90));
        }
        rows.fieldDefs().add("pic", db::FieldType::Blob);
        rows.open();
        for (int i = 0; i < kRows; ++i) {
            rows.append();
            rows.fieldByName("pic")->setBlob(blobs[size_t(i % 4)]);
            rows.post();
        }
        src.setDataSet(&rows);
    }
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

struct Bound {
    QWidget host;
    controls::TDBMyImage* img;
    Bound() {
        img = new controls::TDBMyImage(&host);
        img->setDataSource(&pictures().src);
        img->setDataField("pic");
    }
    int scroll() {
        int n = 0;
        db::DataSet& rows = pictures().rows;
        for (rows.first(); !rows.eof(); rows.next())
            n += img->Picture().width() > 0;
        return n;
    }
};

int decodeAlone() {
    int n = 0;
    for (int i = 0; i < kRows; ++i)
        n += jpeg::decode(pictures().blobs[size_t(i % 4)]).width() > 0;
    return n;
}

void BM_MovesWithBoundPicture(benchmark::State& state) {
    Bound b;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.scroll());
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MovesWithBoundPicture)->Unit(benchmark::kMillisecond);

void BM_DecodeAlone(benchmark::State& state) {
    pictures();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeAlone());
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DecodeAlone)->Unit(benchmark::kMillisecond);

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
    Bound b;
    const double moves = best(3, [&] { b.scroll(); });
    const double alone = best(3, [] { decodeAlone(); });
    std::printf("\nrecord moves with a bound picture (640 x 480 JFIF): %.0f moves/s\n", kRows / moves);
    std::printf("the same blobs decoded alone (baseline): %.0f decodes/s\n", kRows / alone);
    std::printf("ratio, moves / decodes: %.2f (one decode per move: near 1)\n", moves / alone);
}

} // namespace

const benchmain::AfterRun after{compare};
