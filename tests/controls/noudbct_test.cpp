// The base data-aware picture and the blob conversions it shares.
#include "common/memdataset.h"
#include "controls/noudbct.h"
#include "platform/db/field.h"
#include "tests/controls/controlfixture.h"
#include "tests/controls/pictures.h"

#include <QClipboard>
#include <gtest/gtest.h>

using namespace controls;

// Checks the conversion between stored bytes and pictures in both directions, first on the free
// functions and then through a bound control. The table feeds readBitmap blobs built by pictest
// and expects either a size or EInvalidGraphic. The second test takes one blob field through
// loading, pasting and clearing, and looks at the field only after a post has written the record.
TEST(PictureBlobs, ReadingAndWriting) {
    const QByteArray bmp = pictest::encoded(pictest::solid(7, 3), "BMP");
    struct Case {
        const char* what;
        QByteArray blob;
        QSize size;   // (0, 0): empty
        bool raises;
    } cases[] = {
        {"JFIF", pictest::jfif(4, 2), {4, 2}, false},
        {"BMP", bmp, {7, 3}, false},
        {"BMP after the graphic header", pictest::withGraphicHeader(bmp), {7, 3}, false},
        {"PNG", pictest::encoded(pictest::solid(2, 5), "PNG"), {2, 5}, false},
        {"nothing", QByteArray(), {0, 0}, false},
        {"the header alone", pictest::withGraphicHeader({}), {0, 0}, false},
        {"garbage", QByteArray("hello world"), {0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.raises) {
            EXPECT_THROW(picture::readBitmap(c.blob), EInvalidGraphic);
            continue;
        }
        EXPECT_EQ(picture::readBitmap(c.blob).size(), c.size);
    }
    const QImage image = pictest::solid(5, 4, Qt::blue);
    // The flag chooses whether eight header bytes precede the BMP: 01 00 00 01, then the picture's
    // size in four bytes, low byte first. Reading the headed form back must skip them.
    const QByteArray plain = picture::bitmapBlob(image, false);
    const QByteArray headed = picture::bitmapBlob(image, true);
    EXPECT_TRUE(plain.startsWith("BM"));
    EXPECT_EQ(headed, pictest::withGraphicHeader(plain));
    EXPECT_EQ(picture::readBitmap(headed).pixelColor(1, 1), QColor(Qt::blue));
}

TEST(DBImage2Gui, AJpegFieldLoadsAsABitmapAndWritesBackAsOne) {
    testsupport::LayerDataSet ds("t");
    ds.addField("pic", db::FieldType::Blob);
    ds.addRow({var::Variant()});
    ds.edit();
    ds.fieldByName("pic")->setBlob(pictest::jfif(6, 4));
    ds.post();
    db::DataSource src;
    src.setDataSet(&ds);
    ctltest::Recorder rec;
    QWidget host;
    auto* img = rec.make<TDBImage2>(&host, "pic");
    img->setDataSource(&src);
    img->setDataField("pic");
    EXPECT_EQ(img->Picture().kind(), TPicture::Kind::Bitmap);
    EXPECT_EQ(img->Picture().image().size(), QSize(6, 4));
    QApplication::clipboard()->setImage(pictest::solid(3, 3));
    // No edit() follows the first post, so the paste itself has to open the record for editing.
    // The field held JPEG bytes until now, so the BM found after the post shows that it was
    // rewritten.
    QTest::keyClick(img, Qt::Key_V, Qt::ControlModifier);
    ds.post();
    EXPECT_TRUE(ds.fieldByName("pic")->blob().startsWith("BM"));

    // Anything but a bitmap clears the field when the record is written.
    ASSERT_TRUE(img->dataLink().edit());
    img->Picture().setJpeg(pictest::jfif(2, 2), pictest::solid(2, 2));
    ds.post();
    EXPECT_TRUE(ds.fieldByName("pic")->isNull());
}
