// Run under an X server (xvfb-run) with a window manager, which this program
// starts (openbox): the editor's main window and a card's MDI frame each take
// the screen's available area as their outer frame, title bar included, so
// that their status bars stay on the screen.
//
//   WINDOW_FIT_WM=OPENBOX WINDOW_FIT_PICTURE=OUT.png window_fit
//
// (no arguments: the editor opens the file its first argument names).
// Exit status 0 when both fit, 1 otherwise (with the reason on standard
// error). OUT.png is a picture of the screen with the editor up.
#include "editor/remain.h"
#include "platform/dialogs/dialogs.h"
#include "runtime/document/mywap.h"
#include "runtime/document/runhost.h"
#include "xvfb/xserver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <functional>

namespace {

QStringList faults;

void fault(const QString& what) { faults << what; }

QString show(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4 (bottom %5)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(r.bottom());
}

// Runs the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (done())
            return true;
        QThread::msleep(20);
    }
    return done();
}

bool framed(const QWidget* w) { return w->windowHandle() && !w->windowHandle()->frameMargins().isNull(); }

// A window that fits: framed by the window manager, its frame the whole
// available area, its status bar's lowest row on the screen.
void checkFits(const char* what, QMainWindow* window) {
    if (!waitFor([window] { return window->isVisible() && framed(window); }))
        return fault(QStringLiteral("%1: never framed by the window manager").arg(what));
    const QRect available = window->screen()->availableGeometry();
    // Settled: the same frame for a while.
    QRect frame;
    waitFor([&] {
        const QRect now = window->frameGeometry();
        const bool same = now == frame;
        frame = now;
        QThread::msleep(100);
        return same && frame == available;
    }, 5000);
    if (!available.contains(frame))
        fault(QStringLiteral("%1: frame %2 outside the available area %3").arg(what, show(frame), show(available)));
    if (frame.size() != available.size())
        fault(QStringLiteral("%1: frame %2 is not the available area %3").arg(what, show(frame), show(available)));
    QStatusBar* bar = window->statusBar();
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    if (!bar->isVisible() || barOnScreen.bottom() > available.bottom())
        fault(QStringLiteral("%1: status bar %2 below the available area %3")
                  .arg(what, show(barOnScreen), show(available)));
    std::printf("window_fit: %s: frame %s, status bar %s, available %s\n", what, qPrintable(show(frame)),
                qPrintable(show(barOnScreen)), qPrintable(show(available)));
    std::fflush(stdout);
}

struct Windows : xserver::WindowHost {
    QList<QWidget*> shown;
    Close windowShown(QWidget* window, const QString&, bool) override {
        shown << window;
        return Close::Ok;
    }
};

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());
    QApplication app(argc, argv);
    const QString wmProgram = qEnvironmentVariable("WINDOW_FIT_WM");
    const QString picture = qEnvironmentVariable("WINDOW_FIT_PICTURE");
    if (QCoreApplication::arguments().size() != 1 || wmProgram.isEmpty() || picture.isEmpty()) {
        std::fprintf(stderr, "usage: WINDOW_FIT_WM=OPENBOX WINDOW_FIT_PICTURE=OUT.png window_fit\n");
        return 1;
    }
    if (QGuiApplication::platformName() != u"xcb") {
        std::fprintf(stderr, "window_fit: needs an X server (run it under xvfb-run)\n");
        return 1;
    }
    QProcess wm;
    wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm.start(wmProgram, {QStringLiteral("--sm-disable")});
    if (!wm.waitForStarted(10000)) {
        std::fprintf(stderr, "window_fit: %s did not start\n", qPrintable(wmProgram));
        return 1;
    }
    // The window manager is up once it frames a window.
    {
        QWidget probe;
        probe.resize(100, 100);
        probe.show();
        if (!waitFor([&] { return framed(&probe); })) {
            std::fprintf(stderr, "window_fit: the window manager frames no window\n");
            wm.kill();
            wm.waitForFinished();
            return 1;
        }
    }

    dialogs::ScriptedService dialogs;
    {
        TMainForm editor(&dialogs);
        editor.show();
        checkFits("editor", &editor);
        QThread::msleep(300);
        QCoreApplication::processEvents();
        QDir().mkpath(QFileInfo(picture).absolutePath());
        editor.screen()->grabWindow(0).save(picture);
    }
    {
        Windows host;
        TWap wap;
        wap.Dialogs = &dialogs;
        wap.Host = &host;
        wap.FontName = QStringLiteral("DejaVu Sans");
        wap.FontSize = 10;
        wap.LoadFromString(QStringLiteral("<wml><card id=\"c\" type=\"MDI\" title=\"Frame\"/></wml>"));
        wap.Run();
        auto* frame = host.shown.isEmpty() ? nullptr : qobject_cast<QMainWindow*>(host.shown.first());
        if (!frame)
            fault(QStringLiteral("MDI frame: no frame was shown"));
        else
            checkFits("MDI frame", frame);
        for (QWidget* w : host.shown)
            w->close();
        QCoreApplication::processEvents();
    }

    wm.terminate();
    if (!wm.waitForFinished(5000)) {
        wm.kill();
        wm.waitForFinished();
    }
    for (const QString& f : faults)
        std::fprintf(stderr, "window_fit: %s\n", qPrintable(f));
    return faults.isEmpty() ? 0 : 1;
}
