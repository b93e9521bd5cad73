// Run under an X server (xvfb-run): starts the editor program on a deck the
// way `make run` does, grabs the screen once its window is up, saves the
// picture and checks that it is not blank.
//
//   editor_screenshot QUINDLEKIT DECK OUT.png
//
// Exit status 0 when the picture shows a window, 1 otherwise (with the reason
// on standard error).
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

int fail(const QString& why) {
    std::fprintf(stderr, "editor_screenshot: %s\n", why.toLocal8Bit().constData());
    return 1;
}

struct Look {
    int colours = 0;       // distinct colours
    double dominant = 1;   // share of the most common colour
};

Look look(const QImage& image) {
    QHash<QRgb, int> counts;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); y += 2) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); x += 2)
            ++counts[row[x]];
    }
    Look l;
    l.colours = int(counts.size());
    int most = 0, total = 0;
    for (int n : counts) {
        most = qMax(most, n);
        total += n;
    }
    l.dominant = total ? double(most) / total : 1;
    return l;
}

// A window with menus, tool bar, tabs, text and panes: many colours, none
// covering nearly everything.
bool shown(const Look& l) { return l.colours >= 24 && l.dominant < 0.9; }

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return fail(QStringLiteral("usage: editor_screenshot QUINDLEKIT DECK OUT.png"));
    if (QGuiApplication::platformName() != u"xcb")
        return fail(QStringLiteral("needs an X server (run it under xvfb-run), not %1").arg(QGuiApplication::platformName()));
    QScreen* screen = QGuiApplication::primaryScreen();
    const Look before = look(screen->grabWindow(0).toImage());
    if (shown(before))
        return fail(QStringLiteral("the screen is not empty before the editor starts"));

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start(args[1], {args[2]});
    if (!editor.waitForStarted(10000))
        return fail(QStringLiteral("%1 did not start: %2").arg(args[1], editor.errorString()));

    QImage shot;
    Look now;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && editor.state() == QProcess::Running) {
        QThread::msleep(300);
        shot = screen->grabWindow(0).toImage();
        now = look(shot);
        if (shown(now)) {
            // once more after it has settled
            QThread::msleep(700);
            shot = screen->grabWindow(0).toImage();
            now = look(shot);
            break;
        }
    }
    const bool running = editor.state() == QProcess::Running;
    editor.terminate();
    if (!editor.waitForFinished(5000)) {
        editor.kill();
        editor.waitForFinished(5000);
    }
    if (!running)
        return fail(QStringLiteral("the editor ended before its window was seen (exit code %1)").arg(editor.exitCode()));
    QDir().mkpath(QFileInfo(args[3]).absolutePath());
    if (!shot.save(args[3]))
        return fail(QStringLiteral("cannot write %1").arg(args[3]));
    if (!shown(now))
        return fail(QStringLiteral("the picture is blank: %1 colours, the commonest covers %2 %")
                        .arg(now.colours)
                        .arg(qRound(now.dominant * 100)));
    std::printf("editor_screenshot: %s: %dx%d, %d colours, the commonest covers %d %%\n",
                args[3].toLocal8Bit().constData(), shot.width(), shot.height(), now.colours,
                qRound(now.dominant * 100));
    return 0;
}
