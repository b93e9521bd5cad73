// The document's HTML viewer: image requests downloaded and re-encoded as
// JPEG, and pictures that reach the laid-out page.
#include "common/htmlpages.h"
#include "common/loopback_http_server.h"
#include "common/qtprint.h"
#include "platform/jpeg/jpeg.h"
#include "runtime/output/myHtm.h"
#include "runtime/document/mywap.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using testsupport::CannedResponse;
using testsupport::LoopbackHttpServer;

namespace {

// A 40 x 30 picture, red on the left half, blue on the right.
QImage twoColours() {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QPainter(&img).fillRect(0, 0, 20, 30, Qt::red);
    return img;
}

QByteArray encoded(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes into the byte array through a pointer, so the array is declared first and
    // outlives it.
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

bool near(QRgb a, QColor b) {
    // A margin of 40 per channel absorbs JPEG loss and still separates the test's colours, as red
    // and blue differ by 255 in two channels.
    return qAbs(qRed(a) - b.red()) < 40 && qAbs(qGreen(a) - b.green()) < 40 && qAbs(qBlue(a) - b.blue()) < 40;
}

struct ImageCase {
    const char* path;
    bool picture;  // a JPEG comes back
};

} // namespace

TEST(ViewerImageRequest, BitmapsAndJpegsComeBackAsJpegOthersAsNoPicture) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    const QImage source = twoColours();
    server.route("/a.bmp", CannedResponse::ok(encoded(source, "BMP"), "image/bmp"));
    server.route("/b.Bmp", CannedResponse::ok(encoded(source, "BMP"), "image/bmp"));
    server.route("/c.JPG", CannedResponse::ok(jpeg::encode(source, 100), "image/jpeg"));
    server.route("/d.png", CannedResponse::ok(encoded(source, "PNG"), "image/png"));
    // The body is PNG data under a .gif path. The row expects no picture because of the extension,
    // so the content need not match.
    server.route("/e.gif", CannedResponse::ok(encoded(source, "PNG"), "image/gif"));
    server.route("/f.jpeg", CannedResponse::ok(jpeg::encode(source, 100), "image/jpeg"));
    // The extension is accepted here but the body cannot be decoded, which must give empty bytes
    // as well.
    server.route("/g.bmp", CannedResponse::ok("not a bitmap", "image/bmp"));
    // The body is the same valid bitmap as in the first route; only the status differs, so an
    // empty answer can only come from the status.
    CannedResponse refused = CannedResponse::ok(encoded(source, "BMP"), "image/bmp");
    refused.status = 500;
    server.route("/h.bmp", refused);
    const ImageCase cases[] = {
        {"/a.bmp", true},   {"/b.Bmp", true},    {"/c.JPG", true},
        {"/d.png", false},  {"/e.gif", false},   {"/f.jpeg", false},  // only the two extensions
        {"/g.bmp", false},  {"/h.bmp", false},   {"/missing.jpg", false},
    };
    TWap wap;
    for (const auto& c : cases) {
        const QByteArray bytes = wap.ViewerImageRequest(server.url(QString::fromLatin1(c.path)));
        if (!c.picture) {
            EXPECT_TRUE(bytes.isEmpty()) << c.path;
            continue;
        }
        // The length 11 is given explicitly because the header contains zero bytes: a plain C
        // string would end after the first four, and the JFIF marker would go unchecked.
        ASSERT_TRUE(bytes.startsWith(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11))) << c.path;
        const QImage back = jpeg::decode(bytes);
        ASSERT_EQ(back.size(), source.size()) << c.path;
        // The halves meet at x = 20, so columns 5 and 35 are both 15 pixels from the blurred edge.
        EXPECT_TRUE(near(back.pixel(5, 15), Qt::red)) << c.path;
        EXPECT_TRUE(near(back.pixel(35, 15), Qt::blue)) << c.path;
    }
}

// The encoder's default quality, not the picture quality of charts.
TEST(ViewerImageRequest, ReencodesAtTheDefaultQuality) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    QImage noisy(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x * 5 + y * 91) % 256));
    server.route("/n.bmp", CannedResponse::ok(encoded(noisy, "BMP"), "image/bmp"));
    TWap wap;
    const QByteArray bytes = wap.ViewerImageRequest(server.url("/n.bmp"));
    // Bytes can be compared exactly because BMP is lossless: the viewer decodes the very pixels
    // that are encoded here.
    EXPECT_EQ(bytes, jpeg::encode(noisy, jpeg::DefaultQuality));
    EXPECT_NE(bytes, jpeg::encode(noisy, jpeg::PictureQuality));
}

TEST(ViewerImageRequest, AViewerPictureReachesTheLaidOutPage) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.route("/p.bmp", CannedResponse::ok(encoded(twoColours(), "BMP"), "image/bmp"));
    server.route("/q.png", CannedResponse::ok(encoded(twoColours(), "PNG"), "image/png"));
    const struct {
        const char* path;
        bool shown;
    } cases[] = {{"/p.bmp", true}, {"/q.png", false}};
    for (const auto& c : cases) {
        // A new document per row, so nothing loaded for the first picture can show up in the
        // second row's count.
        TWap wap;
        html::HtmlHost& viewer = wap.Viewer()->Viewer;
        viewer.load(QStringLiteral("<p><img src=\"%1\"></p>").arg(server.url(QString::fromLatin1(c.path))));
        // Pages exist only after this call succeeds, so a failure ends the test before page 0 is
        // rendered.
        ASSERT_TRUE(viewer.paginate(html::PageGeometry{}));
        const QImage page = testsupport::renderPage(viewer, 0);
        int red = 0;
        // Only the top left 200 x 200 pixels are counted, which is enough because the 40 x 30
        // picture is the page's sole content. Blended edge pixels may fall outside the colour
        // margin, hence the tolerance of 60 on 600.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                red += near(page.pixel(x, y), Qt::red) ? 1 : 0;
        // 20 x 30 red pixels of the picture, one CSS pixel each
        if (c.shown)
            EXPECT_NEAR(red, 600, 60) << c.path;
        else
            EXPECT_EQ(red, 0) << c.path;
    }
}
