// The data-aware picture over a real SQLite table with a blob column: what
// each stored form loads as, what pastes, cuts and opens write back, the
// menu, the keys and the size rules.
#include "common/memdataset.h"
#include "controls/MyImage.h"
#include "platform/db/field.h"
#include "platform/rtl/files.h"
#include "tests/controls/controlfixture.h"
#include "tests/controls/pictures.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace controls;
using ctltest::Recorder;
using ctltest::Tables;
using db::DataSetState;
using Kind = TPicture::Kind;

namespace {

struct Pics : Tables {
    db::Table* pics = nullptr;
    db::DataSource* src = nullptr;
    Pics() { exec("CREATE TABLE pics (id INTEGER PRIMARY KEY, name TEXT, pic BLOB)"); }
    void add(int id, const QVariant& pic) {
        file.conn->execute({"INSERT INTO pics (id, name, pic) VALUES (?, ?, ?)", {id, QString("p%1").arg(id), pic}});
    }
    void openTable() {
        pics = open("pics");
        src = source(pics);
    }
    QByteArray stored(int id) { return file.scalar("SELECT pic FROM pics WHERE id = ?", {id}).toByteArray(); }
    bool storedNull(int id) { return file.scalar("SELECT pic IS NULL FROM pics WHERE id = ?", {id}).toInt() == 1; }
};

TDBMyImage* picture(Recorder& rec, QWidget* parent, db::DataSource* src) {
    auto* img = rec.make<TDBMyImage>(parent, "photo");
    img->setDataSource(src);
    img->setDataField("pic");
    return img;
}

void putOnClipboard(const QImage& image) { QApplication::clipboard()->setImage(image); }

QImage clipboardImage() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasImage() ? QApplication::clipboard()->image() : QImage();
}

TEST(MyImageGui, StoredFormsLoadAsTheirKind) {
    const QByteArray bmp = pictest::encoded(pictest::solid(12, 7), "BMP");
    struct Case {
        const char* what;
        QVariant blob;
        Kind kind;
        QSize size;
    } cases[] = {
        {"JFIF", pictest::jfif(20, 10), Kind::Jpeg, {20, 10}},
        {"Exif JPEG", pictest::exif(9, 4), Kind::Bitmap, {9, 4}},
        {"PNG", pictest::encoded(pictest::solid(5, 6), "PNG"), Kind::Bitmap, {5, 6}},
        {"BMP", bmp, Kind::Bitmap, {12, 7}},
        {"BMP with the graphic header", pictest::withGraphicHeader(bmp), Kind::Bitmap, {12, 7}},
        {"null", QVariant(QMetaType::fromType<QByteArray>()), Kind::Empty, {0, 0}},
        {"no bytes", QByteArray(""), Kind::Empty, {0, 0}},
    };
    Pics db;
    int id = 0;
    for (const auto& c : cases)
        db.add(++id, c.blob);
    db.openTable();
    Recorder rec;
    QWidget host;
    auto* img = picture(rec, &host, db.src);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(img->pictureLoaded());
        EXPECT_EQ(img->Picture().kind(), c.kind);
        EXPECT_EQ(img->Picture().image().size(), c.size);
        if (c.kind == Kind::Jpeg)
            EXPECT_EQ(img->Picture().jpegBytes(), c.blob.toByteArray());
        EXPECT_FALSE(img->dataLink().isModified());
        db.pics->next();
    }
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join('\n').toStdString();
}

TEST(MyImageGui, BytesThatDoNotDecodeShowNothingAndAreReportedOnce) {
    Pics db;
    for (int id = 1; id <= 3; ++id)
        db.add(id, QByteArray("hello world"));
    db.add(4, pictest::jfif(4, 4));
    db.add(5, QByteArray("not a pict"));
    db.openTable();
    Recorder rec;
    QWidget host;
    auto* img = picture(rec, &host, db.src);
    EXPECT_TRUE(img->Picture().empty());
    EXPECT_FALSE(img->dataLink().isModified());
    db.pics->next();
    db.pics->next();
    EXPECT_TRUE(img->Picture().empty());
    EXPECT_EQ(rec.errors(), QStringList{"Bitmap image is not valid"});
    EXPECT_EQ(rec.logs, QStringList({"Bitmap image is not valid", "Bitmap image is not valid"}));
    // A picture that loads makes the next failure worth a report again.
    db.pics->next();
    EXPECT_EQ(img->Picture().kind(), Kind::Jpeg);
    db.pics->next();
    EXPECT_EQ(rec.errors().size(), 2);
    EXPECT_EQ(db.pics->state(), DataSetState::Browse);
}

TEST(MyImageGui, RecordChangesNeverMarkModifiedAPasteDoes) {
    Pics db;
    db.add(1, pictest::jfif(8, 8));
    db.add(2, pictest::encoded(pictest::solid(3, 3), "BMP"));
    db.openTable();
    Recorder rec;
    QWidget host;
    auto* img = picture(rec, &host, db.src);
    db.pics->next();
    db.pics->prior();
    EXPECT_FALSE(img->dataLink().isModified());
    putOnClipboard(pictest::solid(6, 5, Qt::green));
    img->PasteFromClipboard();
    EXPECT_EQ(db.pics->state(), DataSetState::Edit);
    EXPECT_TRUE(img->dataLink().isModified());
    EXPECT_EQ(img->Picture().kind(), Kind::Bitmap);
    EXPECT_EQ(img->Picture().image().size(), QSize(6, 5));
}

TEST(MyImageGui, MenuPasteWritesTheJpegKeysStoreTheBitmap) {
    Pics db;
    db.add(1, pictest::encoded(pictest::solid(3, 3), "BMP"));
    db.add(2, QVariant(QMetaType::fromType<QByteArray>()));
    db.add(3, QVariant(QMetaType::fromType<QByteArray>()));
    db.openTable();
    Recorder rec;
    QWidget host;
    auto* img = picture(rec, &host, db.src);
    img->saveJpeg = true;
    img->setCompressionQuality(100);
    putOnClipboard(pictest::solid(16, 8, Qt::blue));

    img->pasteItem()->trigger();
    const QByteArray written = db.pics->fieldByName("pic")->blob();
    EXPECT_TRUE(written.startsWith("\xFF\xD8\xFF\xE0")) << written.left(4).toHex().toStdString();
    EXPECT_FALSE(img->dataLink().isModified());
    EXPECT_EQ(img->Picture().kind(), Kind::Jpeg);
    db.pics->post();
    EXPECT_EQ(db.stored(1), written);

    // The keys paste as the base control does: the record write stores a BMP.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_V, Qt::ControlModifier},
                                                              {Qt::Key_Insert, Qt::ShiftModifier}};
    int id = 1;
    for (const auto& [key, mods] : keys) {
        db.pics->next();
        ++id;
        QTest::keyClick(img, key, mods);
        EXPECT_TRUE(img->dataLink().isModified());
        db.pics->post();
        EXPECT_TRUE(db.stored(id).startsWith("BM")) << id;
        EXPECT_EQ(QImage::fromData(db.stored(id)).size(), QSize(16, 8));
    }
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join('\n').toStdString();
}

TEST(MyImageGui, WithoutTheJpegStepAPasteStaysAModifiedBitmap) {
    // A Graphic field stores the bitmap after the platform's graphic header.
    testsupport::LayerDataSet ds("t");
    ds.addField("pic", db::FieldType::Graphic);
    ds.addRow({var::Variant()});
    db::DataSource src;
    src.setDataSet(&ds);
    Recorder rec;
    QWidget host;
    auto* img = picture(rec, &host, &src);
    img->saveJpeg = true;
    img->setJpegWrite(false);
    putOnClipboard(pictest::solid(4, 2));
    img->pasteItem()->trigger();
    EXPECT_TRUE(img->dataLink().isModified());
    EXPECT_TRUE(ds.fieldByName("pic")->isNull());
    ds.post();
    const QByteArray stored = ds.fieldByName("pic")->blob();
    EXPECT_TRUE(stored.startsWith(QByteArray("\x01\x00\x00\x01", 4)));
    EXPECT_EQ(stored.mid(8, 2), "BM");
    EXPECT_TRUE(rec.errors().isEmpty());
}

TEST(MyImageGui, CutThenPostClearsTheField) {
    Pics db;
    db.add(1, pictest::jfif(8, 6));
    db.openTable();
    Recorder rec;
    QWidget host;
    auto* img = picture(rec, &host, db.src);
    QApplication::clipboard()->clear();
    img->cutItem()->trigger();
    EXPECT_TRUE(img->Picture().empty());
    EXPECT_EQ(clipboardImage().size(), QSize(8, 6));
    db.pics->post();
    EXPECT_TRUE(db.storedNull(1));
}

TEST(MyImageGui, WithoutAutoDisplayTheLabelShowsUntilEnterOrADoubleClick) {
    Pics db;
    db.add(1, pictest::jfif(10, 5));
    db.openTable();
    db.pics->fieldByName("pic")->setDisplayLabel("Photo");
    Recorder rec;
    QWidget host;
    auto* img = rec.make<TDBMyImage>(&host, "photo");
    img->setAutoDisplay(false);
    img->setDataSource(db.src);
    img->setDataField("pic");
    EXPECT_FALSE(img->pictureLoaded());
    EXPECT_EQ(img->emptyText(), "(Photo)");
    QTest::keyClick(img, Qt::Key_Return);
    EXPECT_TRUE(img->pictureLoaded());
    EXPECT_EQ(img->Picture().image().size(), QSize(10, 5));

    img->dataLink().reset();
    EXPECT_FALSE(img->pictureLoaded());
    QTest::mouseDClick(img, Qt::LeftButton);
    EXPECT_TRUE(img->pictureLoaded());
    EXPECT_FALSE(img->dataLink().isModified());

    auto* unbound = rec.make<TDBMyImage>(&host, "free");
    unbound->setAutoDisplay(false);
    EXPECT_EQ(unbound->emptyText(), "(free)");
}

TEST(MyImageGui, AutosizeFollowsThePictureScaledByZoomWhenStretched) {
    Recorder rec;
    QWidget host;
    auto* img = rec.make<TDBMyImage>(&host, "photo");
    img->setAutosize(true);
    img->setStretch(true);
    img->setZoom(50);
    struct Case {
        QImage picture;
        QSize size;
    } cases[] = {
        {pictest::solid(200, 100), {100, 50}},
        {pictest::solid(25, 25), {12, 12}},   // 12.5 rounds to even
        {QImage(), {0, 0}},                   // no size: DefaultWidth and DefaultHeight
    };
    for (const auto& c : cases) {
        img->Picture().setBitmap(c.picture);
        EXPECT_EQ(img->size(), c.size);
    }
    img->setStretch(false);
    img->Picture().setBitmap(pictest::solid(30, 20));
    EXPECT_EQ(img->size(), QSize(30, 20));
}

TEST(MyImageGui, ReadOnlyDisablesCutPasteAndOpen) {
    Pics db;
    db.add(1, pictest::jfif(8, 8));
    db.openTable();
    Recorder rec;
    QWidget host;
    auto* img = picture(rec, &host, db.src);
    img->setReadOnly(true);
    emit img->popupMenu()->aboutToShow();
    EXPECT_FALSE(img->cutItem()->isEnabled());
    EXPECT_FALSE(img->pasteItem()->isEnabled());
    EXPECT_FALSE(img->openItem()->isEnabled());
    EXPECT_TRUE(img->copyItem()->isEnabled());
    EXPECT_TRUE(img->saveItem()->isEnabled());

    QApplication::clipboard()->clear();
    img->copyItem()->trigger();
    EXPECT_EQ(clipboardImage().size(), QSize(8, 8));
    putOnClipboard(pictest::solid(3, 3));
    QTest::keyClick(img, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(img->Picture().kind(), Kind::Jpeg);
    EXPECT_EQ(db.pics->state(), DataSetState::Browse);

    QTemporaryDir dir;
    rec.dialogs.addFile(dir.filePath("out.jpg"));
    img->saveItem()->trigger();
    QByteArray saved;
    ASSERT_TRUE(rtl::ReadWholeFile(dir.filePath("out.jpg"), saved));
    EXPECT_EQ(saved, db.stored(1));

    img->setReadOnly(false);
    emit img->popupMenu()->aboutToShow();
    EXPECT_TRUE(img->pasteItem()->isEnabled());
}

TEST(MyImageGui, PasteWithoutADataSourceStopsSilently) {
    Recorder rec;
    QWidget host;
    auto* img = rec.make<TDBMyImage>(&host, "photo");
    putOnClipboard(pictest::solid(3, 3));
    img->pasteItem()->trigger();
    EXPECT_TRUE(img->Picture().empty());
    EXPECT_TRUE(rec.errors().isEmpty());
}

TEST(MyImageGui, EnsureEditingInsertsOnAnEmptyDatasetAndEditsOtherwise) {
    for (bool empty : {true, false}) {
        Pics db;
        if (!empty)
            db.add(1, QVariant(QMetaType::fromType<QByteArray>()));
        db.openTable();
        Recorder rec;
        QWidget host;
        auto* img = picture(rec, &host, db.src);
        putOnClipboard(pictest::solid(3, 3));
        img->pasteItem()->trigger();
        EXPECT_EQ(db.pics->state(), empty ? DataSetState::Insert : DataSetState::Edit) << empty;
        EXPECT_EQ(img->Picture().image().size(), QSize(3, 3));
    }
}

TEST(MyImageGui, OpenLoadsAFileAsABitmapAndRefusesOthersUnchanged) {
    QTemporaryDir dir;
    const QString png = dir.filePath("p.png"), bad = dir.filePath("bad.bmp"), odd = dir.filePath("x.xyz");
    ASSERT_TRUE(rtl::WriteWholeFile(png, pictest::encoded(pictest::solid(9, 3), "PNG")));
    ASSERT_TRUE(rtl::WriteWholeFile(bad, QByteArray("no bitmap")));
    ASSERT_TRUE(rtl::WriteWholeFile(odd, pictest::encoded(pictest::solid(2, 2), "PNG")));
    Pics db;
    db.add(1, pictest::jfif(4, 4));
    db.openTable();
    Recorder rec;
    QWidget host;
    auto* img = picture(rec, &host, db.src);

    struct Case {
        QString file;
        QString error;
    } refused[] = {{odd, "Unknown picture file extension (.xyz)"}, {bad, "Bitmap image is not valid"}};
    for (const auto& c : refused) {
        rec.dialogs.clearTranscript();
        rec.dialogs.addFile(c.file);
        img->openItem()->trigger();
        EXPECT_EQ(rec.errors().value(1), c.error);
        EXPECT_EQ(img->Picture().kind(), Kind::Jpeg);
        EXPECT_EQ(db.pics->state(), DataSetState::Edit);
    }
    EXPECT_EQ(rec.dialogs.transcript().value(0).request.title, "Abrir imagen");

    img->saveJpeg = true;
    rec.dialogs.addFile(png);
    img->openItem()->trigger();
    EXPECT_EQ(img->Picture().kind(), Kind::Jpeg);
    EXPECT_EQ(img->Picture().image().size(), QSize(9, 3));
    db.pics->post();
    EXPECT_TRUE(picture::isJfif(db.stored(1)));

    rec.dialogs.addFile(QString());   // cancelled: nothing changes
    img->openItem()->trigger();
    EXPECT_EQ(db.pics->state(), DataSetState::Browse);
}

TEST(MyImageGui, SaveWritesThePictureInItsOwnFormat) {
    QTemporaryDir dir;
    Recorder rec;
    QWidget host;
    auto* img = rec.make<TDBMyImage>(&host, "photo");
    const QByteArray jpg = pictest::jfif(5, 5);
    img->Picture().setJpeg(jpg, jpeg::decode(jpg));
    rec.dialogs.addFile(dir.filePath("a.bmp"));
    img->saveItem()->trigger();
    QByteArray bytes;
    ASSERT_TRUE(rtl::ReadWholeFile(dir.filePath("a.bmp"), bytes));
    EXPECT_EQ(bytes, jpg);
    EXPECT_EQ(rec.dialogs.transcript().value(0).request.title, "Guardar imagen");

    img->Picture().setBitmap(pictest::solid(6, 2));
    rec.dialogs.addFile(dir.filePath("b.jpg"));
    img->saveItem()->trigger();
    ASSERT_TRUE(rtl::ReadWholeFile(dir.filePath("b.jpg"), bytes));
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(QImage::fromData(bytes, "BMP").size(), QSize(6, 2));

    img->Picture().clear();
    rec.dialogs.addFile(dir.filePath("c.bmp"));
    img->saveItem()->trigger();
    EXPECT_FALSE(QFile::exists(dir.filePath("c.bmp")));
}

TEST(MyImageGui, KeysCopyPasteCutAndReset) {
    enum Effect { Copy, Paste, Cut, Reset };
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        Effect effect;
    } cases[] = {
        {Qt::Key_C, Qt::ControlModifier, Copy},    {Qt::Key_Insert, Qt::ControlModifier, Copy},
        {Qt::Key_V, Qt::ControlModifier, Paste},   {Qt::Key_Insert, Qt::ShiftModifier, Paste},
        {Qt::Key_X, Qt::ControlModifier, Cut},     {Qt::Key_Delete, Qt::ShiftModifier, Cut},
        {Qt::Key_Escape, Qt::NoModifier, Reset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
        Pics db;
        db.add(1, pictest::jfif(8, 4));
        db.openTable();
        Recorder rec;
        QWidget host;
        auto* img = picture(rec, &host, db.src);
        if (c.effect == Reset) {
            putOnClipboard(pictest::solid(2, 2));
            img->PasteFromClipboard();
            ASSERT_TRUE(img->dataLink().isModified());
        } else {
            putOnClipboard(pictest::solid(3, 7));
        }
        QTest::keyClick(img, c.key, c.mods);
        switch (c.effect) {
        case Copy:
            EXPECT_EQ(clipboardImage().size(), QSize(8, 4));
            EXPECT_EQ(img->Picture().kind(), Kind::Jpeg);
            break;
        case Paste:
            EXPECT_EQ(img->Picture().image().size(), QSize(3, 7));
            EXPECT_TRUE(img->dataLink().isModified());
            break;
        case Cut:
            EXPECT_TRUE(img->Picture().empty());
            EXPECT_EQ(clipboardImage().size(), QSize(8, 4));
            EXPECT_TRUE(img->dataLink().isModified());
            break;
        case Reset:
            EXPECT_EQ(img->Picture().kind(), Kind::Jpeg);
            EXPECT_EQ(img->Picture().image().size(), QSize(8, 4));
            EXPECT_FALSE(img->dataLink().isModified());
            break;
        }
    }
}

TEST(MyImageGui, TabStopDecidesFocusByClick) {
    Recorder rec;
    ctltest::Host host;
    auto* img = rec.make<TDBMyImage>(&host.window, "photo");
    auto* other = rec.make<TDBMyImage>(&host.window, "other");
    other->move(200, 0);
    ASSERT_TRUE(host.show());
    img->setFocus();
    other->setTabStop(false);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_TRUE(img->hasFocus());
    other->setTabStop(true);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(img->size(), QSize(105, 105));
}

TEST(MyImageGui, PaintsThePictureStretchedOrCentredOverTheColour) {
    Recorder rec;
    QWidget host;
    auto* img = rec.make<TDBMyImage>(&host, "photo");
    img->setBorderStyle(TDBImage2::bsNone);
    img->resize(40, 40);
    img->setColor(TColor(0x00FF00));   // green, as 0x00BBGGRR
    img->Picture().setBitmap(pictest::solid(10, 10, Qt::red));
    QImage shot = img->grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(0, 255, 0));
    img->setStretch(true);
    shot = img->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::red));
}

} // namespace
