// The web image: where a picture is drawn, what each address form loads,
// the download's checks and events against a loopback server, GIF frames
// and the download worker.
#include "common/loopback_http_server.h"
#include "controls/myWebImage.h"
#include "platform/rtl/files.h"
#include "tests/controls/controlfixture.h"
#include "tests/controls/pictures.h"

#include <QBuffer>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace controls;
using testsupport::CannedResponse;
using testsupport::LoopbackHttpServer;

namespace {

CannedResponse picture(const QByteArray& bytes, const QByteArray& type = "image/bmp") {
    return CannedResponse::ok(bytes, type);
}

// A web image that records its events.
struct Watched {
    ctltest::Recorder rec;
    QWidget host;
    TWebImage* img;
    QStringList errors;
    int completes = 0, changes = 0, frames = 0;
    // Pairs of bytes received and total size, in the order reported.
    QList<QPair<quint32, quint32>> progress;
    int cancelAfter = -1;   // answer True to the cancel question after this many pieces
    Watched() {
        img = rec.make<TWebImage>(&host, "web");
        img->OnDownLoadError = [this](QObject*, const QString& e) { errors << e; };
        img->OnDownLoadComplete = [this](QObject*) { ++completes; };
        img->OnDownLoadProgress = [this](QObject*, quint32 size, quint32 total) { progress << qMakePair(size, total); };
        img->OnDownLoadCancel = [this](QObject*, bool& cancel) {
            // With the default of -1 this does not cancel. The opening report of 0 bytes is in the
            // list too, so cancelAfter = 1 becomes true at two entries, which is after the first
            // piece.
            cancel = cancelAfter >= 0 && progress.size() > cancelAfter;
        };
        img->OnFrameChange = [this](QObject*) { ++frames; };
        // The host is the context object, so the connection ends with it.
        QObject::connect(img->webPicture(), &TWebPicture::changed, &host, [this] { ++changes; });
    }
};

TEST(WebImage, DrawRectangles) {
    using P = TWebImage::TPicturePosition;
    // Stretched gives the picture's longer side the full length of that side of the control, even
    // if the other overflows: 400x300 in 100x10 becomes 100x75, and (10 - 75) / 2 is cut to -32.
    // The corner and centre positions stop at 0 when the picture is larger. Tiles run row by row
    // and may overhang: 50x30 takes three columns and two rows of 20x20. A picture without width
    // gives no tiles.
    struct Case {
        P position;
        QSize control, picture;
        QList<QRect> rects;
    } cases[] = {
        {TWebImage::bpStretched, {100, 100}, {200, 100}, {QRect(0, 25, 100, 50)}},
        {TWebImage::bpStretched, {100, 100}, {100, 200}, {QRect(25, 0, 50, 100)}},
        {TWebImage::bpStretched, {100, 10}, {400, 300}, {QRect(0, -32, 100, 75)}},
        {TWebImage::bpTopLeft, {100, 100}, {30, 20}, {QRect(0, 0, 30, 20)}},
        {TWebImage::bpTopRight, {100, 100}, {30, 20}, {QRect(70, 0, 30, 20)}},
        {TWebImage::bpTopRight, {20, 10}, {30, 20}, {QRect(0, 0, 30, 20)}},
        {TWebImage::bpBottomLeft, {100, 100}, {30, 20}, {QRect(0, 80, 30, 20)}},
        {TWebImage::bpBottomRight, {100, 100}, {30, 20}, {QRect(70, 80, 30, 20)}},
        {TWebImage::bpCenter, {100, 100}, {30, 21}, {QRect(35, 39, 30, 21)}},
        {TWebImage::bpCenter, {10, 10}, {30, 20}, {QRect(0, 0, 30, 20)}},
        {TWebImage::bpTiled, {50, 30}, {20, 20},
         {QRect(0, 0, 20, 20), QRect(20, 0, 20, 20), QRect(40, 0, 20, 20), QRect(0, 20, 20, 20),
          QRect(20, 20, 20, 20), QRect(40, 20, 20, 20)}},
        {TWebImage::bpTiled, {50, 30}, {0, 20}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureRects(c.position, c.control, c.picture), c.rects)
            << int(c.position) << " " << c.picture.width() << "x" << c.picture.height();
}

TEST(WebImageGui, NewControlAndItsNames) {
    TWebImage img;
    EXPECT_EQ(img.size(), QSize(100, 100));
    EXPECT_EQ(img.property("Version").toString(), "1.1.0.1");
    EXPECT_EQ(img.metaObject()->indexOfProperty("DataSource"), -1);
    EXPECT_EQ(img.metaObject()->indexOfProperty("DataField"), -1);
    // "img" and "src" are two names for one address: what is written to the first is read from the
    // second. An unknown resource leaves the picture empty without raising.
    img.setProperty("img", "RES://nosuch");
    EXPECT_EQ(img.property("src").toString(), "RES://nosuch");
    EXPECT_TRUE(img.webPicture()->Empty());
}

TEST(WebImageGui, DownloadRefusals) {
    LoopbackHttpServer server;
    const QByteArray bmp = pictest::encoded(pictest::solid(4, 4), "BMP");
    // 201 and 204 are refused like 404 although HTTP counts them as success. The body is a valid
    // bitmap, so the status alone decides.
    for (int status : {404, 201, 204}) {
        CannedResponse r = picture(bmp);
        r.status = status;
        server.route(QByteArray("/s") + QByteArray::number(status) + ".bmp", r);
    }
    server.route("/page.bmp", picture("<html></html>", "text/html"));
    CannedResponse noLength = picture(bmp);
    // The body ends when the connection closes, so the client is told no length.
    noLength.framing = CannedResponse::Framing::UntilClose;
    server.route("/nolength.bmp", noLength);
    struct Case {
        // Without the check, an unknown length still loads and is reported as a total of 0. With
        // it, the same answer is refused as "Image size is 0".
        QString path;
        bool checkLength;
        // The address in the message has lost its query: "?user=x" of the first case does not
        // appear.
        QString error;   // empty: loads
    } cases[] = {
        {"/s404.bmp?user=x", false, "Cannot open URL " + server.url("/s404.bmp")},
        {"/s201.bmp", false, "Cannot open URL " + server.url("/s201.bmp")},
        {"/s204.bmp", false, "Cannot open URL " + server.url("/s204.bmp")},
        {"/page.bmp", false, "Resource is not of image type : " + server.url("/page.bmp")},
        {"/nolength.bmp", false, ""},
        {"/nolength.bmp", true, "Image size is 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Watched w;
        w.img->checkContentLength = c.checkLength;
        w.img->setSrc(server.url(c.path));
        if (c.error.isEmpty()) {
            EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join('\n').toStdString();
            EXPECT_EQ(w.img->webPicture()->bytes(), bmp);
            EXPECT_EQ(w.completes, 1);
            EXPECT_EQ(w.progress.value(0), qMakePair(0u, 0u));
        } else {
            EXPECT_EQ(w.errors, QStringList{c.error});
            EXPECT_TRUE(w.img->webPicture()->Empty());
            EXPECT_EQ(w.completes, 0);
            // Refusals are decided before the first progress report.
            EXPECT_TRUE(w.progress.isEmpty());
        }
    }
    const auto requests = server.requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests[0].header("User-Agent"), "WebImage");
    EXPECT_EQ(requests[0].header("Pragma"), "no-cache");
    EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
}

TEST(WebImageGui, ProgressInPiecesAndCancel) {
    LoopbackHttpServer server;
    const QByteArray bmp = pictest::encoded(pictest::solid(100, 60), "BMP");   // 18 KB
    // Makes sure that the picture needs several pieces, or the test would show nothing.
    ASSERT_GT(bmp.size(), 3 * 4096);
    server.route("/big.bmp", picture(bmp));
    {
        Watched w;
        w.img->setSrc(server.url("/big.bmp"));
        ASSERT_TRUE(w.errors.isEmpty());
        EXPECT_EQ(w.completes, 1);
        EXPECT_EQ(w.img->webPicture()->Width(), 100);
        // Some 18,000 bytes in pieces of at most 4096 need at least five, and the opening report
        // makes six. There may be more, since a read can return less than a full piece.
        ASSERT_GE(w.progress.size(), 6);
        EXPECT_EQ(w.progress.first(), qMakePair(0u, quint32(bmp.size())));
        EXPECT_EQ(w.progress.last(), qMakePair(quint32(bmp.size()), quint32(bmp.size())));
        for (int i = 1; i < w.progress.size(); ++i) {
            EXPECT_GT(w.progress[i].first, w.progress[i - 1].first);
            EXPECT_LE(w.progress[i].first - w.progress[i - 1].first, 4096u);
        }
    }
    {
        Watched w;
        w.cancelAfter = 1;   // after the first piece
        w.img->setSrc(server.url("/big.bmp"));
        // The opening report and one piece; the cancel stops the rest. A cancelled download is
        // neither an error nor a completion, so neither event fires.
        EXPECT_EQ(w.progress.size(), 2);
        EXPECT_TRUE(w.img->webPicture()->Empty());
        EXPECT_EQ(w.completes, 0);
        EXPECT_TRUE(w.errors.isEmpty());
    }
}

TEST(WebImageGui, AddressesOtherThanTheWeb) {
    QTemporaryDir dir;
    const QByteArray bmp = pictest::encoded(pictest::solid(6, 3), "BMP");
    const QString bmpFile = dir.filePath("p.bmp");
    ASSERT_TRUE(rtl::WriteWholeFile(bmpFile, bmp));
    ASSERT_TRUE(rtl::WriteWholeFile(dir.filePath("empty.bmp"), QByteArray()));
    ASSERT_TRUE(rtl::WriteWholeFile(dir.filePath("text.bmp"), QByteArray("just text")));
    // A valid PNG, to show that the refusal is about the format and not about damaged data.
    ASSERT_TRUE(rtl::WriteWholeFile(dir.filePath("p.png"), pictest::encoded(pictest::solid(2, 2), "PNG")));
    // Serves no route. It gives the ftp case a port that is really open, and its connection count
    // shows at the end that none of these addresses was tried over the network.
    LoopbackHttpServer server;

    struct Case {
        QString src;
        QSize size;         // empty: no picture
        // Failures take two ways: a file whose content cannot be used raises out of setSrc, while
        // an address form that is not supported is reported through the event. A missing file or
        // resource does neither and leaves the picture empty.
        QString raised;     // what the assignment raises
        QString reported;   // what OnDownLoadError gets
    } cases[] = {
        {"FILE://" + bmpFile, {6, 3}, "", ""},
        {"file://" + bmpFile, {6, 3}, "", ""},
        {"FILE://" + dir.filePath("missing.bmp"), {}, "", ""},
        {"FILE://" + dir.filePath("empty.bmp"), {}, "Empty image stream created", ""},
        {"FILE://" + dir.filePath("text.bmp"), {}, "Could not load image. Invalid format", ""},
        {"FILE://" + dir.filePath("p.png"), {}, "Could not load image. Invalid format", ""},
        {"RES://nosuch", {}, "", ""},
        {bmpFile, {}, "", "Cannot open http connection"},
        {QString("ftp://127.0.0.1:%1/p.bmp").arg(server.port()), {}, "", "Cannot open http connection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src.toStdString());
        Watched w;
        QString raised;
        try {
            w.img->setSrc(c.src);
        } catch (const rtl::Exception& e) {
            raised = e.message();
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(w.errors, c.reported.isEmpty() ? QStringList() : QStringList{c.reported});
        EXPECT_EQ(w.img->webPicture()->Empty(), c.size.isEmpty());
        if (!c.size.isEmpty())
            EXPECT_EQ(w.img->webPicture()->image().size(), c.size);
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST(WebImageGui, EmptyAddressAssignAndSave) {
    QTemporaryDir dir;
    const QByteArray bmp = pictest::encoded(pictest::solid(5, 5), "BMP");
    ASSERT_TRUE(rtl::WriteWholeFile(dir.filePath("p.bmp"), bmp));
    Watched w;
    w.img->setSrc("FILE://" + dir.filePath("p.bmp"));
    ASSERT_FALSE(w.img->webPicture()->Empty());
    // Loading the file has already counted, so the counter starts afresh before the address is
    // cleared.
    w.changes = 0;
    w.img->setSrc("");
    EXPECT_TRUE(w.img->webPicture()->Empty());
    EXPECT_EQ(w.changes, 1);
    // Clearing starts no download, hence no progress and no error.
    EXPECT_TRUE(w.progress.isEmpty());
    EXPECT_TRUE(w.errors.isEmpty());

    TWebPicture other;
    other.LoadFromBytes(bmp);
    w.img->setWebPicture(&other);
    EXPECT_EQ(w.img->webPicture()->bytes(), bmp);
    w.changes = 0;
    w.img->webPicture()->Assign(nullptr);
    EXPECT_TRUE(w.img->webPicture()->Empty());
    // The change is still counted by the connection made in Watched, so setWebPicture took over
    // the content and kept the control's own picture object.
    EXPECT_EQ(w.changes, 1);

    w.img->webPicture()->LoadFromBytes(bmp);
    w.img->SaveToFile(dir.filePath("out.bin"));
    QByteArray saved;
    ASSERT_TRUE(rtl::ReadWholeFile(dir.filePath("out.bin"), saved));
    // The original bytes are written back without encoding the image again, and the extension
    // plays no part.
    EXPECT_EQ(saved, bmp);
    QByteArray streamed;
    QBuffer buffer(&streamed);
    buffer.open(QIODevice::WriteOnly);
    w.img->webPicture()->SaveToStream(buffer);
    EXPECT_EQ(streamed, bmp);
}

TEST(WebImageGui, AutoSizeTakesThePictureSize) {
    Watched w;
    w.img->setAutoSize(true);
    w.img->webPicture()->LoadFromBytes(pictest::encoded(pictest::solid(37, 12), "BMP"));
    EXPECT_EQ(w.img->size(), QSize(37, 12));
    // Switching it off keeps the last size; later pictures no longer change it.
    w.img->setAutoSize(false);
    w.img->webPicture()->LoadFromBytes(pictest::encoded(pictest::solid(5, 5), "BMP"));
    EXPECT_EQ(w.img->size(), QSize(37, 12));
}

TEST(WebImageGui, GifFramesAndAnimation) {
    Watched w;
    w.img->webPicture()->LoadFromBytes(pictest::twoFrameGif());
    TWebPicture* p = w.img->webPicture();
    ASSERT_FALSE(p->Empty());
    EXPECT_TRUE(w.img->animatedGif());
    EXPECT_EQ(p->FrameCount(), 2);
    // Frames are numbered from 1 and their times are in hundredths of a second. A number outside 1
    // to 2 gives -1.
    EXPECT_EQ(p->GetFrameTime(1), 7);
    EXPECT_EQ(p->GetFrameTime(2), 9);
    EXPECT_EQ(p->GetFrameTime(3), -1);
    EXPECT_EQ(p->GetFrameTime(0), -1);
    EXPECT_EQ(p->GetMaxWidth(), 3);
    EXPECT_EQ(p->GetMaxHeight(), 2);
    EXPECT_EQ(p->image().pixelColor(0, 0), QColor(Qt::red));

    w.frames = 0;
    p->setFrame(2);
    EXPECT_EQ(w.frames, 1);
    EXPECT_EQ(p->image().pixelColor(0, 0), QColor(Qt::blue));
    // Frame 0 shows the same image as the first frame.
    p->setFrame(0);
    EXPECT_EQ(p->image().pixelColor(0, 0), QColor(Qt::red));

    // Ticks of 10 ms: frame 1 at once, frame 2 after its 7 hundredths, then
    // frame 1 again after 9 more.
    QList<int> shown;
    // Ticks 0 to 6 show frame 1, ticks 7 to 15 frame 2, and tick 16 frame 1 again. The ticks are
    // called directly and no events are processed in between, so real time has no influence.
    for (int tick = 0; tick < 17; ++tick) {
        w.img->animationTick();
        shown << p->Frame();
    }
    EXPECT_EQ(shown.first(), 1);
    EXPECT_EQ(shown.indexOf(2), 7);
    EXPECT_EQ(shown.lastIndexOf(2), 15);
    EXPECT_EQ(shown.last(), 1);

    // A picture that is not a GIF stops the animation.
    w.img->webPicture()->LoadFromBytes(pictest::encoded(pictest::solid(2, 2), "BMP"));
    EXPECT_FALSE(w.img->animatedGif());
    w.img->setAnimate(true);
    // The setting can be switched on without a GIF; it is separate from animatedGif().
    EXPECT_TRUE(w.img->animate());
    w.img->setAnimate(false);
    EXPECT_FALSE(w.img->animate());
}

TEST(WebImageGui, AsyncResultsArriveOnTheGuiThread) {
    LoopbackHttpServer server;
    const QByteArray bmp = pictest::encoded(pictest::solid(30, 20), "BMP");
    server.route("/p.bmp", picture(bmp));
    Watched w;
    w.img->async = true;
    QThread* seen = nullptr;
    QObject::connect(w.img->webPicture(), &TWebPicture::changed, &w.host, [&] { seen = QThread::currentThread(); });
    w.img->setSrc(server.url("/p.bmp"));
    // setSrc has returned with the download still pending.
    EXPECT_TRUE(w.img->webPicture()->busy());
    // Waiting must run the event loop, because the worker's results are delivered through it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.completes == 1; }, 5000));
    EXPECT_EQ(seen, QThread::currentThread());
    EXPECT_EQ(w.img->webPicture()->bytes(), bmp);
    EXPECT_FALSE(w.img->webPicture()->busy());
    EXPECT_FALSE(w.progress.isEmpty());

    w.img->setSrc(server.url("/missing.bmp"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.errors.isEmpty(); }, 5000));
    EXPECT_EQ(w.errors.value(0), "Cannot open URL " + server.url("/missing.bmp"));
    // The count is shared by all pictures, so the workers must be finished before another test
    // looks at it.
    EXPECT_TRUE(QTest::qWaitFor([] { return TWebPicture::runningDownloads() == 0; }, 5000));
}

TEST(WebImageGui, AControlDeletedDuringAStalledDownloadEndsCleanly) {
    LoopbackHttpServer server;
    CannedResponse slow = picture(pictest::encoded(pictest::solid(3, 3), "BMP"));
    // Far longer than the 5-second waits below, so the download can end in time only by being
    // given up.
    slow.stallMs = 20000;
    server.route("/slow.bmp", slow);
    // On the heap, so that it can be deleted in the middle of the download.
    auto* w = new Watched;
    w->img->async = true;
    w->img->setSrc(server.url("/slow.bmp"));
    // The request has to reach the server first, or the deletion might come before the worker is
    // waiting for data.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
    QTest::qWait(100);   // the server stalls after its header
    EXPECT_TRUE(w->img->webPicture()->busy());
    EXPECT_EQ(TWebPicture::runningDownloads(), 1);
    delete w;
    // The worker outlives the control for a moment but must notice the deletion and stop long
    // before the stall is over.
    EXPECT_TRUE(QTest::qWaitFor([] { return TWebPicture::runningDownloads() == 0; }, 5000));
    QTest::qWait(50);   // the worker's last posts find no picture
}

} // namespace
