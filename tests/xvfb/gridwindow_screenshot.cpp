// Run under an X server (xvfb-run): a card window with a record grid over
// 100,000 in-memory rows, under a window manager, as a user sees it: a
// check-box column, negative quantities in red. Once the window is up the
// screen's picture of it is saved, Ctrl+End is typed into the grid and the
// window saved again.
//
//   gridwindow_screenshot OUTDIR
//
// Writes OUTDIR/gridwindow.png and OUTDIR/gridwindow_end.png. Exit status 0
// when both pictures are of the window's size, show the grid (red text
// included) and Ctrl+End reached the last record; 1 otherwise (with the
// reasons on standard error).
#include "common/tabledataset.h"
#include "controls/mydbgrids.h"
#include "runtime/document/mywap.h"
#include "runtime/document/runhost.h"
#include "xvfb/xserver.h"

#include <QDir>
#include <QScreen>
#include <QTest>
#include <cstdio>

namespace {

constexpr int kRows = 100000;
int failures = 0;

void fail(const QString& why) {
    std::fprintf(stderr, "gridwindow_screenshot: %s\n", why.toLocal8Bit().constData());
    ++failures;
}

int redPixels(const QImage& picture) {
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return red;
}

struct Shots : xserver::WindowHost {
    QString outDir;
    db::DataSet* rows = nullptr;

    void check(QWidget* window, const QString& file) {
        const QImage picture = window->screen()->grabWindow(window->winId()).toImage();
        if (!picture.save(QDir(outDir).filePath(file)))
            fail(QStringLiteral("cannot write %1").arg(file));
        if (picture.size() != window->size() * window->devicePixelRatio())
            fail(QStringLiteral("%1 is %2x%3, the window %4x%5")
                     .arg(file)
                     .arg(picture.width())
                     .arg(picture.height())
                     .arg(window->width())
                     .arg(window->height()));
        const xserver::Colours c = xserver::colours(picture);
        const int red = redPixels(picture);
        if (c.count < 16 || c.dominant > 0.95)
            fail(QStringLiteral("%1 is blank: %2 colours").arg(file).arg(c.count));
        if (red == 0)
            fail(QStringLiteral("%1 shows no red quantity").arg(file));
        std::printf("gridwindow_screenshot: %s: %dx%d, %d colours, %d red pixels\n", file.toLocal8Bit().constData(),
                    picture.width(), picture.height(), c.count, red);
    }

    Close windowShown(QWidget* window, const QString&, bool) override {
        xserver::waitExposed(window, 700);
        auto* grid = window->findChild<controls::TmyDBGrid*>();
        if (!grid) {
            fail(QStringLiteral("no grid on the window"));
            return Close::Ok;
        }
        if (grid->model()->rowCount() != kRows)
            fail(QStringLiteral("the grid shows %1 rows").arg(grid->model()->rowCount()));
        check(window, QStringLiteral("gridwindow.png"));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        xserver::settle(300);
        if (rows->currentRow() != kRows - 1)
            fail(QStringLiteral("Ctrl+End left the dataset on row %1").arg(rows->currentRow()));
        check(window, QStringLiteral("gridwindow_end.png"));
        return Close::Ok;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        fail(QStringLiteral("usage: gridwindow_screenshot OUTDIR"));
        return 1;
    }
    if (QGuiApplication::platformName() != u"xcb") {
        fail(QStringLiteral("needs an X server (run it under xvfb-run), not %1").arg(QGuiApplication::platformName()));
        return 1;
    }
    const xserver::WindowManager manager;
    if (!manager.error().isEmpty()) {
        fail(manager.error());
        return 1;
    }
    QDir().mkpath(args[1]);

    auto table = qktest::MemTable::make(QStringLiteral("id:i,name:s20,qty:i,ok:b"));
    for (int i = 1; i <= kRows; ++i)
        table->add({i, QStringLiteral("name %1").arg(i), i % 7 - 3, i % 3 == 0});
    qktest::TableDataSet rows(table);
    rows.open();

    Shots host;
    host.outDir = args[1];
    host.rows = &rows;
    {
        TWap wap;
        wap.Host = &host;
        wap.DataSets.addObject(QStringLiteral("T"), &rows);
        wap.LoadFromString(QStringLiteral(
            "<wml><card id=\"c\" title=\"Stock\"><datasource name=\"s\" dataset=\"T\">"
            "<dbgrid width=\"520\" height=\"320\"><column field=\"id\" title=\"No.\"/>"
            "<column field=\"name\" title=\"Name\"/><column field=\"ok\" title=\"Checked\" type=\"checkbox\"/>"
            "<column field=\"qty\" title=\"Qty\" cnd=\"$(T.qty)&lt;0\" color=\"255\"/></dbgrid>"
            "</datasource></card></wml>"));
        wap.Run();
        wap.DataSets.remove(wap.DataSets.indexOfObject(&rows));
    }
    return failures ? 1 : 0;
}
