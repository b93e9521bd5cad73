#include "runtime/statements/transferwindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

TTransferWindow::TTransferWindow(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("File transfer"));
    setWindowModality(Qt::ApplicationModal);
    auto* column = new QVBoxLayout(this);
    text_ = new QLabel(text, this);
    bytes_ = new QLabel(QStringLiteral("0 bytes"), this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    cancel_ = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &TTransferWindow::reject);
    column->addWidget(text_);
    column->addWidget(bar_);
    column->addWidget(bytes_);
    column->addWidget(buttons);
    setMinimumWidth(360);
}

void TTransferWindow::showProgress(qint64 done, qint64 total) {
    // Grouped digits, the same on every machine.
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    if (total > 0) {
        bytes_->setText(QStringLiteral("%1 of %2 bytes").arg(c.toString(done), c.toString(total)));
        // The bar counts in per mille: an int range holds any file size then.
        bar_->setRange(0, 1000);
        bar_->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(1000))));
    } else {
        bytes_->setText(QStringLiteral("%1 bytes").arg(c.toString(done)));
    }
}

void TTransferWindow::reject() {
    cancelled_ = true;
    cancel_->setEnabled(false);
}

net::FtpResult RunTransfer(const QString& text, const TransferWork& work) {
    std::unique_ptr<TTransferWindow> window;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        window = std::make_unique<TTransferWindow>(text);
    std::atomic<bool> noWindowCancel{false};
    const std::atomic<bool>& cancel = window ? window->cancelFlag() : noWindowCancel;
    QPointer<TTransferWindow> shown = window.get();
    const bool hasWindow = window != nullptr;

    // Lives on this thread: the queued calls from the worker run here.
    QObject relay;
    QEventLoop loop;
    bool ended = false;
    net::FtpResult result;

    std::unique_ptr<QThread> worker(QThread::create([&] {
        QElapsedTimer sincePost;
        qint64 posted = -1;
        const net::Progress progress = [&](qint64 done, qint64 total) {
            // The window shows a few updates a second, not one per piece.
            if (hasWindow && done != posted && (!sincePost.isValid() || sincePost.elapsed() >= 100)) {
                posted = done;
                sincePost.start();
                QMetaObject::invokeMethod(
                    &relay, [&shown, done, total] { if (shown) shown->showProgress(done, total); },
                    Qt::QueuedConnection);
            }
            return !cancel.load();
        };
        try {
            result = work(progress);
        } catch (const std::exception& e) {
            result = net::FtpResult();
            result.error = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            &relay,
            [&] {
                ended = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    }));
    if (window)
        window->show();
    worker->start();
    if (!ended)
        loop.exec(QEventLoop::DialogExec);
    worker->wait();
    if (window)
        window->hide();
    return result;
}
