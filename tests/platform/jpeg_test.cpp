// JPEG encoding and decoding through libjpeg-turbo.
#include "platform/jpeg/jpeg.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

// Left half red, right half blue, a green square in the middle.
QImage testPicture(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::red);
    QPainter p(&img);
    p.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::blue);
    const int side = std::max(1, std::min(size.width(), size.height()) / 3);
    p.fillRect(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side), Qt::green);
    return img;
}

int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

TEST(Jpeg, RoundTripKeepsSizeAndColours) {
    const struct {
        QSize size;
        int quality;
        int tolerance;  // per channel, away from colour edges
    } cases[] = {
        {{640, 480}, jpeg::PictureQuality, 6},
        {{640, 480}, jpeg::DefaultQuality, 12},
        {{17, 9}, jpeg::DefaultQuality, 64},  // odd sizes; colour is kept per 2 x 2 pixels, the square is 3 wide
        {{300, 200}, 10, 60},
        {{1, 1}, jpeg::PictureQuality, 40},
    };
    for (const auto& c : cases) {
        const QImage src = testPicture(c.size);
        QString error;
        const QByteArray data = jpeg::encode(src, c.quality, &error);
        ASSERT_FALSE(data.isEmpty()) << error.toStdString();
        // Pictures stored in database fields are recognised by this header.
        EXPECT_TRUE(data.startsWith(QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11)));
        const QImage back = jpeg::decode(data, &error);
        ASSERT_FALSE(back.isNull()) << error.toStdString();
        EXPECT_EQ(back.size(), c.size);
        EXPECT_EQ(back.format(), QImage::Format_RGB32);
        const QPoint samples[] = {{c.size.width() / 8, c.size.height() / 8},
                                  {c.size.width() * 7 / 8, c.size.height() * 7 / 8},
                                  {c.size.width() / 2, c.size.height() / 2}};
        for (const QPoint& pt : samples)
            EXPECT_LE(channelDistance(back.pixel(pt), src.pixel(pt)), c.tolerance)
                << c.size.width() << "x" << c.size.height() << " q" << c.quality << " at "
                << pt.x() << "," << pt.y();
    }
}

TEST(Jpeg, QualityTradesSizeForFidelity) {
    QImage noise(200, 200, QImage::Format_RGB32);
    std::mt19937 rng(3);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
    const QByteArray q100 = jpeg::encode(noise, 100);
    const QByteArray q90 = jpeg::encode(noise);
    const QByteArray q50 = jpeg::encode(noise, 50);
    EXPECT_GT(q100.size(), q90.size());
    EXPECT_GT(q90.size(), q50.size());
}

TEST(Jpeg, TransparencyIsLaidOnWhite) {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(0, 0, 16, 32, QColor(0, 0, 255));
    const QImage back = jpeg::decode(jpeg::encode(img, 100));
    ASSERT_FALSE(back.isNull());
    EXPECT_LE(channelDistance(back.pixel(28, 16), qRgb(255, 255, 255)), 4);
    EXPECT_LE(channelDistance(back.pixel(4, 16), qRgb(0, 0, 255)), 6);
}

TEST(Jpeg, BadInputGivesAReason) {
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    testPicture({8, 8}).save(&buf, "PNG");
    for (const QByteArray& data : {QByteArray(), QByteArray("not a picture at all"), png,
                                   QByteArray("\xff\xd8\xff", 3)}) {
        QString error;
        EXPECT_TRUE(jpeg::decode(data, &error).isNull()) << data.left(8).toHex().toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    for (int quality : {0, 101, -5}) {
        QString error;
        EXPECT_TRUE(jpeg::encode(testPicture({8, 8}), quality, &error).isEmpty()) << quality;
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    EXPECT_TRUE(jpeg::encode(QImage(), 90, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(Jpeg, AFileCutShortDecodesAsFarAsItGoes) {
    const QByteArray whole = jpeg::encode(testPicture({256, 256}), 95);
    const QImage part = jpeg::decode(whole.left(whole.size() * 3 / 5));
    ASSERT_FALSE(part.isNull());
    EXPECT_EQ(part.size(), QSize(256, 256));
    EXPECT_LE(channelDistance(part.pixel(10, 10), qRgb(255, 0, 0)), 8) << "the first rows are there";
}

TEST(Jpeg, GreyAndCmykPicturesDecodeToColour) {
    QImage grey(24, 24, QImage::Format_Grayscale8);
    grey.fill(QColor(90, 90, 90));
    QByteArray greyJpeg;
    QBuffer buf(&greyJpeg);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(grey.save(&buf, "JPG", 100));
    const QImage g = jpeg::decode(greyJpeg);
    ASSERT_FALSE(g.isNull());
    EXPECT_LE(channelDistance(g.pixel(12, 12), qRgb(90, 90, 90)), 2);

    // 16 x 8, red left and blue right, stored as inverted CMYK the way print
    // programs write it.
    QFile f(QStringLiteral(QK_TEST_DIR "/cmyk-16x8.jpg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString error;
    const QImage c = jpeg::decode(f.readAll(), &error);
    ASSERT_FALSE(c.isNull()) << error.toStdString();
    EXPECT_EQ(c.size(), QSize(16, 8));
    EXPECT_LE(channelDistance(c.pixel(2, 4), qRgb(255, 0, 0)), 8);
    EXPECT_LE(channelDistance(c.pixel(13, 4), qRgb(0, 0, 255)), 8);
}
