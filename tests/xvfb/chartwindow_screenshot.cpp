// Run under an X server (xvfb-run): a card window with a live pie and a bar
// chart over an in-memory dataset, as a user sees it under a window manager.
// Once the window is up, the X server's picture of it is saved and checked:
// of the window's size, and not blank.
//
//   chartwindow_screenshot OUT.png
//
// Exit status 0 when the picture shows the charts, 1 otherwise (with the
// reason on standard error).
#include "common/tabledataset.h"
#include "runtime/document/mywap.h"
#include "runtime/document/runhost.h"
#include "xvfb/xserver.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <optional>

namespace {

int fail(const QString& why) {
    std::fprintf(stderr, "chartwindow_screenshot: %s\n", why.toLocal8Bit().constData());
    return 1;
}

struct Shot : xserver::WindowHost {
    QImage picture;
    QSize windowSize;
    Close windowShown(QWidget* window, const QString&, bool) override {
        xserver::waitExposed(window, 700);
        windowSize = window->size() * window->devicePixelRatio();
        picture = window->screen()->grabWindow(window->winId()).toImage();
        return Close::Ok;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return fail(QStringLiteral("usage: chartwindow_screenshot OUT.png"));
    if (QGuiApplication::platformName() != u"xcb")
        return fail(QStringLiteral("needs an X server (run it under xvfb-run), not %1").arg(QGuiApplication::platformName()));

    // The window manager frames and places the window, as on a desktop.
    std::optional<xserver::WindowManager> manager(std::in_place);
    if (!manager->error().isEmpty())
        return fail(manager->error());

    auto table = qktest::MemTable::make(QStringLiteral("region:s20,amount:f"));
    for (const auto& [region, amount] : {std::pair{"North", 10}, {"South", 30}, {"East", 60}, {"West", 25}})
        table->add({region, amount});
    qktest::TableDataSet sales(table);
    sales.open();

    Shot host;
    int status = 0;
    {
        TWap wap;
        wap.Host = &host;
        wap.DataSets.addObject(QStringLiteral("sales"), &sales);
        wap.LoadFromString(QStringLiteral(
            "<wml><card id=\"c\" title=\"Sales\"><datasource name=\"s\" dataset=\"sales\">"
            "<dbchart title=\"Share\" width=\"360\" height=\"240\">"
            "<pieseries xlabelsource=\"region\"><pievalues valuesource=\"amount\"/></pieseries></dbchart>"
            "<dbchart title=\"By region\" width=\"360\" height=\"240\">"
            "<barseries xlabelsource=\"region\"><yvalue name=\"Amount\" valuesource=\"amount\"/></barseries>"
            "</dbchart></datasource></card></wml>"));
        wap.Run();
        wap.DataSets.remove(wap.DataSets.indexOfObject(&sales));
    }
    manager.reset();

    if (host.picture.isNull())
        return fail(QStringLiteral("no window was shown"));
    QDir().mkpath(QFileInfo(args[1]).absolutePath());
    if (!host.picture.save(args[1]))
        return fail(QStringLiteral("cannot write %1").arg(args[1]));
    if (host.picture.size() != host.windowSize)
        return fail(QStringLiteral("the picture is %1x%2, the window %3x%4")
                        .arg(host.picture.width())
                        .arg(host.picture.height())
                        .arg(host.windowSize.width())
                        .arg(host.windowSize.height()));
    // Two charts: slices, bars, text and the window's colour.
    const xserver::Colours c = xserver::colours(host.picture);
    const QImage& img = host.picture;
    const int colourCount = c.count;
    const double dominant = c.dominant;
    if (colourCount < 24 || dominant > 0.9)
        status = fail(QStringLiteral("the picture is blank: %1 colours, the commonest covers %2 %")
                          .arg(colourCount)
                          .arg(qRound(dominant * 100)));
    else
        std::printf("chartwindow_screenshot: %s: %dx%d, %d colours, the commonest covers %d %%\n",
                    args[1].toLocal8Bit().constData(), img.width(), img.height(), colourCount,
                    qRound(dominant * 100));
    return status;
}
