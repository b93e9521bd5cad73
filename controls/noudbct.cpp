/*
 * Turns blob bytes into images and back, and shows the picture of one field in a frame widget. A
 * change in the data link empties the picture and, with autoDisplay_ on, loads it again through
 * readBitmap; updateData goes the other way through bitmapBlob. Loads, cuts and pastes all go
 * through picture_, whose callback leads to PictureChanged, and loaded_ decides there whether a
 * change is a load or an edit. A load must therefore change the picture exactly once, and loaded_
 * must be reset after the picture is emptied, not before.
 */
#include "controls/noudbct.h"

#include "platform/db/dbtypes.h"
#include "platform/db/field.h"
#include "platform/jpeg/jpeg.h"
#include "platform/rtl/color.h"
#include "platform/rtl/files.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QtEndian>

namespace controls {

// ---------------------------------------------------------------- pictures and blobs

namespace picture {

bool isJfif(QByteArrayView bytes) {
    // Ten bytes are written out; the eleventh one compared is the literal's own terminating zero.
    static const char jfif[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF";
    return bytes.size() >= 11 && bytes.first(11) == QByteArrayView(jfif, 11);
}

bool hasGraphicHeader(QByteArrayView bytes) {
    // The length is passed explicitly because the signature contains zero bytes. The size stored
    // in bytes 4 to 7 is not compared with the data.
    return bytes.size() >= 8 && bytes.first(4) == QByteArrayView("\x01\x00\x00\x01", 4);
}

QImage readBitmap(const QByteArray& bytes) {
    QByteArray data = bytes;
    // The header goes first so that the JFIF test sees the start of the picture. A blob of just
    // those 8 bytes becomes empty and gives a null image, not an error.
    if (hasGraphicHeader(data))
        data = data.sliced(8);
    if (data.isEmpty())
        return {};
    QImage image = isJfif(data) ? jpeg::decode(data) : QImage::fromData(data);
    if (image.isNull())
        throw EInvalidGraphic(QString::fromLatin1(InvalidBitmap));
    return image;
}

QByteArray bitmapBlob(const QImage& image, bool graphicHeader) {
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!image.isNull() && !image.save(&buffer, "BMP"))
        throw EInvalidGraphic(QString::fromLatin1(InvalidBitmap));
    if (!graphicHeader)
        return bmp;
    QByteArray out("\x01\x00\x00\x01", 4);
    char size[4];
    // The size counts the BMP alone: 1078 bytes are stored as 36 04 00 00, and the blob is 1086
    // bytes long. A null image gives size 0, which readBitmap turns back into a null image.
    qToLittleEndian<quint32>(quint32(bmp.size()), size);
    out.append(size, 4);
    out.append(bmp);
    return out;
}

namespace {

bool isJpegExtension(const QString& ext) {
    return ext == u"jpg" || ext == u"jpeg" || ext == u"jpe" || ext == u"jfif";
}

} // namespace

// The extension, not the content, picks the decoder. It is lower-cased first because the
// comparisons are exact, so PHOTO.JPG counts as jpg.
QImage readFile(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (!isJpegExtension(ext) && !QImageReader::supportedImageFormats().contains(ext.toLatin1()))
        throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(ext));
    QByteArray bytes;
    QString error;
    if (!rtl::ReadWholeFile(path, bytes, &error))
        throw rtl::Exception(error);
    const QImage image = isJpegExtension(ext) ? jpeg::decode(bytes) : QImage::fromData(bytes, ext.toLatin1());
    if (image.isNull())
        throw EInvalidGraphic(QString::fromLatin1(InvalidBitmap));
    return image;
}

QString fileFilter() {
    // The JPEG patterns lead the list whatever Qt reports; the test in the loop keeps them from
    // appearing twice.
    QStringList patterns{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")};
    for (const QByteArray& f : QImageReader::supportedImageFormats()) {
        const QString p = QStringLiteral("*.") + QString::fromLatin1(f);
        if (!patterns.contains(p))
            patterns << p;
    }
    return QStringLiteral("All pictures (%1);;All files (*)").arg(patterns.join(u' '));
}

} // namespace picture

// As in the setters, the state is complete before changed() runs, so the callback already sees the
// new picture.
void TPicture::clear() {
    kind_ = Kind::Empty;
    image_ = QImage();
    jpeg_.clear();
    changed();
}

void TPicture::setBitmap(const QImage& image) {
    kind_ = Kind::Bitmap;
    image_ = image;
    jpeg_.clear();
    changed();
}

void TPicture::setJpeg(const QByteArray& bytes, const QImage& decoded) {
    kind_ = Kind::Jpeg;
    image_ = decoded;
    jpeg_ = bytes;
    changed();
}

QByteArray TPicture::fileBytes() const {
    switch (kind_) {
    case Kind::Jpeg: return jpeg_;
    case Kind::Bitmap: return picture::bitmapBlob(image_, false);
    case Kind::Empty: break;
    }
    return {};
}

// ---------------------------------------------------------------- TDBImage2

TDBImage2::TDBImage2(QWidget* parent) : QFrame(parent), base_(this, this) {
    base_.setColorRole(QPalette::Window, clWindow);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    resize(sizes::dbImage);
    picture_.onChange = [this] { PictureChanged(); };
    link_.control = this;
    link_.onDataChange = [this] { dataChange(); };
    link_.onUpdateData = [this] { updateData(); };
}

TDBImage2::~TDBImage2() {
    picture_.onChange = nullptr;
}

// Switching on loads a picture that is still waiting; switching off keeps what is loaded.
void TDBImage2::setAutoDisplay(bool on) {
    if (autoDisplay_ == on)
        return;
    autoDisplay_ = on;
    if (on)
        LoadPicture();
}

void TDBImage2::setBorderStyle(TBorderStyle s) {
    borderStyle_ = s;
    setFrameStyle(s == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    update();
}

void TDBImage2::setCenter(bool on) {
    if (center_ != on) {
        center_ = on;
        update();
    }
}

void TDBImage2::setStretch(bool on) {
    if (stretch_ != on) {
        stretch_ = on;
        update();
    }
}

QString TDBImage2::emptyText() const {
    const db::Field* f = link_.field();
    return u'(' + (f ? f->displayName() : objectName()) + u')';
}

void TDBImage2::dataChange() {
    // Emptying runs PictureChanged, which sets loaded_ to true. If loaded_ were reset first, it
    // would end up true and LoadPicture would do nothing.
    picture_.clear();
    loaded_ = false;
    if (autoDisplay_)
        LoadPicture();
}

// A field that is not a blob is skipped: loaded_ stays false and the placeholder text stays on
// show.
void TDBImage2::LoadPicture() {
    db::Field* f = link_.field();
    if (!loaded_ && (!f || f->isBlob()))
        assignField(f);
}

// An empty or undecodable blob also changes the picture once and so counts as loaded; it is not
// decoded again until dataChange runs. A second change on any path here would be taken for an
// edit.
void TDBImage2::assignField(db::Field* f) {
    if (!f) {
        picture_.clear();
        return;
    }
    QImage image;
    try {
        image = picture::readBitmap(f->blob());
    } catch (const EInvalidGraphic& e) {
        picture_.clear();
        reportBadPicture(e.message());
        return;
    }
    if (image.isNull()) {
        picture_.clear();
        return;
    }
    picture_.setBitmap(image);
    // Reached only with a real image, so an empty blob between two bad ones does not renew the
    // report.
    pictureLoadedWell();
}

void TDBImage2::reportBadPicture(const QString& message) {
    if (badReported_) {
        base_.log(message);
        return;
    }
    // Set before the report, so that a failure arriving while it runs is only logged.
    badReported_ = true;
    base_.run([&] { throw EInvalidGraphic(message); });
}

void TDBImage2::PictureChanged() {
    if (loaded_)
        link_.modified();
    loaded_ = true;
    update();
}

void TDBImage2::updateData() {
    db::Field* f = link_.field();
    if (picture_.kind() == TPicture::Kind::Bitmap)
        f->setBlob(picture::bitmapBlob(picture_.image(), f->dataType() == db::FieldType::Graphic));
    else
        f->clear();
}

void TDBImage2::CopyToClipboard() {
    if (!picture_.empty())
        QApplication::clipboard()->setImage(picture_.image());
}

void TDBImage2::CutToClipboard() {
    // edit() has to agree before anything is touched, and the copy comes first because clear()
    // drops the image.
    if (!picture_.empty() && link_.edit()) {
        CopyToClipboard();
        picture_.clear();
    }
}

void TDBImage2::PasteFromClipboard() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // edit() is asked last, so a clipboard without an image does not involve the link.
    if (data && data->hasImage() && link_.edit())
        picture_.setBitmap(QApplication::clipboard()->image());
}

void TDBImage2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area = contentsRect();
    p.setClipRect(area);
    QColor fill = ColorToQColor(base_.color());
    if (!fill.isValid())
        fill = palette().color(QPalette::Base);
    p.fillRect(area, fill);
    // A loaded but empty picture shows only the background; the text is for content still waiting
    // to be loaded.
    if (loaded_) {
        const QImage& image = picture_.image();
        if (!picture_.empty() && !image.isNull()) {
            if (stretch_) {
                p.drawImage(area, image);
            } else {
                QRect r(area.topLeft(), image.size());
                // An image larger than the area gets a negative offset and is cropped evenly: one
                // 160 wide in an area of 100 starts 30 pixels left of the edge.
                if (center_)
                    r.moveTo(area.left() + (area.width() - image.width()) / 2,
                             area.top() + (area.height() - image.height()) / 2);
                p.drawImage(r, image);
            }
        }
    } else {
        const QString text = emptyText();
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm(font());
        const int x = area.left() + (area.width() - fm.horizontalAdvance(text)) / 2;
        const int y = area.top() + (area.height() - fm.height()) / 2;
        p.drawText(QRect(x, y, fm.horizontalAdvance(text), fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
    if (window()->focusWidget() == this) {
        p.setPen(ColorToQColor(clWindowFrame));
        // A one-pixel pen draws the right and bottom edges one pixel past the rectangle, where the
        // clip would cut them off, hence the -1.
        p.drawRect(area.adjusted(0, 0, -1, -1));
    }
    // The frame lies outside contentsRect(), so the clip has to go before it is drawn.
    p.setClipping(false);
    drawFrame(&p);
}

void TDBImage2::enterControl(Qt::FocusReason) { update(); }

bool TDBImage2::exitControl() {
    link_.updateRecord();
    update();
    return true;
}

void TDBImage2::keyDownRules(int& key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_Insert) {
        // Shift is tested first, so Shift+Ctrl+Insert pastes.
        if (shift & Qt::ShiftModifier)
            PasteFromClipboard();
        else if (shift & Qt::ControlModifier)
            CopyToClipboard();
    } else if (key == Qt::Key_Delete && (shift & Qt::ShiftModifier)) {
        CutToClipboard();
    }
}

void TDBImage2::charRules(QChar& key) {
    // Ctrl with a letter arrives as the letter's place in the alphabet: X is the 24th, 0x18.
    switch (key.unicode()) {
    case 0x18: CutToClipboard(); break;
    case 0x03: CopyToClipboard(); break;
    case 0x16: PasteFromClipboard(); break;
    case u'\r': LoadPicture(); break;
    case 0x1B: link_.reset(); break;
    default: break;
    }
}

void TDBImage2::dblClick() {
    // Loading comes first, so that whatever handles the double click finds the picture in place.
    LoadPicture();
    Control::dblClick();
}

void TDBImage2::applyTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }

} // namespace controls
