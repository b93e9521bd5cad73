#pragma once
// A file transfer in progress: the bytes move on a worker thread while the
// main thread waits in the modal loop of a progress window. The window is
// application-modal, so no other window takes input meanwhile; painting,
// posted events and timers go on.
#include "platform/net/ftp.h"

#include <QDialog>
#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TTransferWindow : public QDialog {
    Q_OBJECT
public:
    // Captioned "File transfer"; `text` says what moves ("Downloading r.csv").
    explicit TTransferWindow(const QString& text, QWidget* parent = nullptr);

    // Bytes so far and the total when known (-1 otherwise).
    void showProgress(qint64 done, qint64 total);
    // Cancel was clicked (or the window asked to close): the transfer's
    // progress answers false from now on.
    bool cancelled() const { return cancelled_.load(); }
    // The Cancel button's flag, read by the worker.
    const std::atomic<bool>& cancelFlag() const { return cancelled_; }
    QLabel* textLabel() const { return text_; }
    QLabel* bytesLabel() const { return bytes_; }
    QPushButton* cancelButton() const { return cancel_; }

    void reject() override;  // Escape, the close button: Cancel; the window stays until the end

private:
    QLabel* text_;
    QLabel* bytes_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    std::atomic<bool> cancelled_{false};
};

// What a transfer runs on the worker thread: it moves the bytes, reporting
// through the progress it is handed, and answers the result.
using TransferWork = std::function<net::FtpResult(const net::Progress& progress)>;

// Runs work on a worker thread and waits for it: with a widget application
// in the modal loop of a TTransferWindow showing text (closed when the
// result is back), else in a plain event loop. Progress and the result come
// back by queued calls; Cancel makes the progress answer false. Answers the
// work's result.
net::FtpResult RunTransfer(const QString& text, const TransferWork& work);
