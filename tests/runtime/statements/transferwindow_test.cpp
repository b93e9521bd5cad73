// The progress window of a transfer: on made-up work, then through webcopy
// against a throttled FTP server (the window, Cancel, and the busy guard
// that keeps the document's windows and timers still meanwhile).
#include "common/files.h"
#include "common/ftp_server.h"
#include "runtime/cardfixture.h"
#include "runtime/statements/transferwindow.h"
#include "runtime/windows/myfrm.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using cardtest::Doc;
using qktest::FtpServer;

namespace {

TTransferWindow* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<TTransferWindow*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Runs `check` in the next event loop: the transfer's own, since nothing
// else runs one.
void duringTransfer(std::function<void()> check) {
    QTimer::singleShot(0, qApp, std::move(check));
}

} // namespace

TEST(TransferWindow, ShowsProgressUntilTheWorkEndsAndCancelStopsIt) {
    // Work that moves 10 pieces a few milliseconds apart, on the worker.
    std::atomic<bool> onWorker{false};
    const auto work = [&](const net::Progress& progress) {
        onWorker = QThread::currentThread() != qApp->thread();
        net::FtpResult r;
        for (int i = 1; i <= 10; ++i) {
            QThread::msleep(60);
            if (!progress(i * 1000, 10000)) {
                r.error = QStringLiteral("The transfer was cancelled");
                return r;
            }
        }
        r.completed = true;
        r.bytes = 10000;
        return r;
    };
    QString caption, text, bytes;
    bool modal = false;
    duringTransfer([&] {
        TTransferWindow* w = shownWindow();
        ASSERT_NE(w, nullptr);
        caption = w->windowTitle();
        text = w->textLabel()->text();
        modal = w->windowModality() == Qt::ApplicationModal && QApplication::activeModalWidget() == w;
        QTest::qWaitFor([w] { return w->bytesLabel()->text() != QStringLiteral("0 bytes"); }, 2000);
        bytes = w->bytesLabel()->text();
    });
    const net::FtpResult whole = RunTransfer(QStringLiteral("Uploading a.txt"), work);
    EXPECT_TRUE(whole.completed);
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(caption, QStringLiteral("File transfer"));
    EXPECT_EQ(text, QStringLiteral("Uploading a.txt"));
    EXPECT_TRUE(modal);
    EXPECT_TRUE(bytes.endsWith(QStringLiteral(" of 10,000 bytes"))) << bytes.toStdString();
    EXPECT_EQ(shownWindow(), nullptr);

    duringTransfer([] {
        TTransferWindow* w = shownWindow();
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    });
    const net::FtpResult cancelled = RunTransfer(QStringLiteral("Downloading b.txt"), work);
    EXPECT_FALSE(cancelled.completed);
    EXPECT_EQ(cancelled.error, QStringLiteral("The transfer was cancelled"));
    EXPECT_EQ(shownWindow(), nullptr);

    // Escape and the window's close ask for the same; the window stays
    // until the work has ended.
    bool stayed = false;
    duringTransfer([&] {
        TTransferWindow* w = shownWindow();
        ASSERT_NE(w, nullptr);
        w->close();
        stayed = w->isVisible();
    });
    EXPECT_FALSE(RunTransfer(QStringLiteral("Downloading c.txt"), work).completed);
    EXPECT_TRUE(stayed);
}

TEST(TransferWindowServer, ASlowDownloadShowsItsWindowAndCancelLeavesNothing) {
    QK_REQUIRE_FTP(server, FtpServer::Options{.bytesPerSecond = 20000});
    ASSERT_TRUE(server.put("r.csv", QByteArray(200000, 'x')));
    QTemporaryDir local;
    ASSERT_TRUE(testsupport::writeFile(local.filePath("r.csv"), "older copy"));
    Doc doc;
    QString text;
    duringTransfer([&] {
        TTransferWindow* w = shownWindow();
        ASSERT_NE(w, nullptr);
        text = w->textLabel()->text();
        QTest::qWait(300);
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    });
    doc.load(cardtest::deck(QStringLiteral("\n<webcopy protocol=\"ftpdownload\" url=\"r.csv\" host=\"%1\" username=\"%2\" "
                                           "password=\"%3\" dir=\"%4\"/>\nafter")
                                .arg(server.host(), server.user(), server.password(), local.path())));
    EXPECT_EQ(doc.wap.Run().trimmed(), QStringLiteral("after"));
    EXPECT_EQ(text, QStringLiteral("Downloading r.csv"));
    EXPECT_EQ(doc.log.lines(), QStringList{"000003=FTP download failed: The transfer was cancelled"});
    EXPECT_EQ(doc.shown(), QStringList{"error: FTP download failed"});
    EXPECT_EQ(doc.dialogs.transcript().value(0).request.detail, QStringLiteral("The transfer was cancelled"));
    EXPECT_EQ(testsupport::readFile(local.filePath("r.csv")), QByteArray("older copy"));
    EXPECT_EQ(testsupport::folderEntries(local.path()), QStringList{"r.csv"});
}

TEST(TransferWindowServer, WhileATransferRunsTheDocumentKeepsItsWindowsAndSkipsItsTimers) {
    QK_REQUIRE_FTP(server, FtpServer::Options{.bytesPerSecond = 40000});
    ASSERT_TRUE(server.put("r.csv", QByteArray(60000, 'x')));
    QTemporaryDir local;
    Doc doc;
    doc.wap.FontName = QStringLiteral("DejaVu Sans");
    doc.wap.FontSize = 10;
    const QString deck = QStringLiteral(
        "<wml>\n"
        "<card id=\"w\" type=\"MDI\" title=\"Frame\"></card>\n"
        "<card id=\"x\" type=\"SUB\" ontimer=\"#t\"><setvar name=\"ticks\" val=\"0\"/><timer value=\"1\"/>\n"
        "<webcopy protocol=\"ftpdownload\" url=\"r.csv\" host=\"%1\" username=\"%2\" password=\"%3\" dir=\"%4\"/>\n"
        "<setvar name=\"during\" value=\"ticks\"/></card>\n"
        "<card id=\"t\" type=\"SUB\"><setvar name=\"ticks\" value=\"ticks+1\"/></card>\n"
        "</wml>")
                             .arg(server.host(), server.user(), server.password(), local.path());
    doc.load(deck);
    doc.wap.Run();
    QPointer<TMDIFrame> frame = qobject_cast<TMDIFrame*>(doc.card("w")->NEO);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isVisible());

    bool frameStayed = false;
    duringTransfer([&] {
        ASSERT_NE(shownWindow(), nullptr);
        frame->close();
        frameStayed = frame && frame->isVisible();
        QTest::qWait(400);  // several ticks of the 100 ms timer
    });
    doc.card("x")->Run(nullptr);
    EXPECT_TRUE(frameStayed);
    EXPECT_EQ(doc.ev().GetVar(u"during").toString(), QStringLiteral("0"));
    EXPECT_EQ(doc.log.lines(), QStringList{"000004=w stays open while its card is busy"});
    EXPECT_EQ(testsupport::readFile(local.filePath("r.csv")), QByteArray(60000, 'x'));

    // Once it has ended, everything works as before.
    QTest::qWaitFor([&] { return doc.ev().GetVar(u"ticks").toString() == QStringLiteral("1"); }, 2000);
    EXPECT_EQ(doc.ev().GetVar(u"ticks").toString(), QStringLiteral("1"));
    frame->close();
    EXPECT_FALSE(frame && frame->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
