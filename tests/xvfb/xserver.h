#pragma once
// What the programs run under xvfb-run share: waiting for the window to be
// mapped and painted, the window manager they run under, and whether a
// picture shows something.
#include "runtime/document/runhost.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace xserver {

// Handles events for a while, so that windows are mapped and painted.
inline void settle(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// Until the window is on the screen (at most ten seconds), then `ms` more.
inline void waitExposed(QWidget* window, int ms) {
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && !(window->windowHandle() && window->windowHandle()->isExposed()))
        settle(50);
    settle(ms);
}

// The window manager, as on a desktop; it goes with the object. Empty
// error() when it runs.
class WindowManager {
public:
    WindowManager() {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            error_ = QStringLiteral("openbox is not installed (scripts/install-deps installs it)");
            return;
        }
        process_.start(openbox, {});
        if (!process_.waitForStarted(5000)) {
            error_ = QStringLiteral("openbox did not start: %1").arg(process_.errorString());
            return;
        }
        settle(500);
    }
    ~WindowManager() {
        if (process_.state() == QProcess::Running) {
            process_.terminate();
            process_.waitForFinished(5000);
        }
    }
    QString error() const { return error_; }

private:
    QProcess process_;
    QString error_;
};

// How many colours a picture holds, and the share of the commonest.
struct Colours {
    int count = 0;
    double dominant = 1;
};
inline Colours colours(const QImage& picture) {
    QHash<QRgb, int> counts;
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++counts[img.pixel(x, y)];
    int most = 0;
    for (int n : counts)
        most = qMax(most, n);
    const qint64 pixels = qint64(img.width()) * img.height();
    return {int(counts.size()), pixels ? double(most) / double(pixels) : 1.0};
}

// A host of card windows that only looks at them: no workbook, print or
// preview goes anywhere.
struct WindowHost : RunHost {
    void workbookSaved(const QString&) override {}
    QString printFile(const QString&) override { return {}; }
    void printed(const QString&, int) override {}
    bool previewed(int) override { return true; }
};

} // namespace xserver
