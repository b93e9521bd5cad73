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

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

int fail(const QString& why) {
    std::fprintf(stderr, "chartwindow_screenshot: %s\n", why.toLocal8Bit().constData());
    return 1;
}

// Waits for events for a while, so that the window is mapped and painted.
void settle(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

struct Shot : RunHost {
    QImage picture;
    QSize windowSize;
    Close windowShown(QWidget* window, const QString&, bool) override {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && !(window->windowHandle() && window->windowHandle()->isExposed()))
            settle(50);
        settle(700);
        windowSize = window->size() * window->devicePixelRatio();
        picture = window->screen()->grabWindow(window->winId()).toImage();
        return Close::Ok;
    }
    void workbookSaved(const QString&) override {}
    QString printFile(const QString&) override { return {}; }
    void printed(const QString&, int) override {}
    bool previewed(int) override { return true; }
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
    QProcess manager;
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        return fail(QStringLiteral("openbox is not installed (scripts/install-deps installs it)"));
    manager.start(openbox, {});
    if (!manager.waitForStarted(5000))
        return fail(QStringLiteral("openbox did not start: %1").arg(manager.errorString()));
    settle(500);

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
    if (manager.state() == QProcess::Running) {
        manager.terminate();
        manager.waitForFinished(5000);
    }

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
    QHash<QRgb, int> counts;
    const QImage img = host.picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++counts[img.pixel(x, y)];
    int most = 0;
    for (int n : counts)
        most = qMax(most, n);
    const double dominant = double(most) / (img.width() * img.height());
    if (counts.size() < 24 || dominant > 0.9)
        status = fail(QStringLiteral("the picture is blank: %1 colours, the commonest covers %2 %")
                          .arg(counts.size())
                          .arg(qRound(dominant * 100)));
    else
        std::printf("chartwindow_screenshot: %s: %dx%d, %d colours, the commonest covers %d %%\n",
                    args[1].toLocal8Bit().constData(), img.width(), img.height(), int(counts.size()),
                    qRound(dominant * 100));
    return status;
}
