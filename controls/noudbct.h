#pragma once
// The data-aware picture: paints the picture of a blob field, loads it on
// demand, exchanges it with the clipboard and writes it back when the record
// is written. And what pictures and blobs share: the picture a control holds
// and the conversions between picture fields and pictures.
//
// Blobs hold a JFIF file, or any picture Qt reads (BMP above all), possibly
// preceded by the platform's 8-byte graphic header (01 00 00 01 and a 32-bit
// size). A bitmap is written back as a BMP file image, with the header only
// on a field of type Graphic.
#include "controls/controlbase.h"
#include "controls/fontobject.h"
#include "platform/db/datasource.h"

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <functional>

namespace db {
class Field;
}

namespace controls {

namespace picture {
inline constexpr const char* InvalidBitmap = "Bitmap image is not valid";
// The JFIF start: FF D8 FF E0 00 10 "JFIF" 00.
bool isJfif(QByteArrayView bytes);
// The graphic header the platform puts before pictures of Graphic fields.
bool hasGraphicHeader(QByteArrayView bytes);
// A blob read as a bitmap: the graphic header skipped, JFIF through the JPEG
// decoder, anything else through Qt's readers. Empty bytes give a null
// image; bytes that do not decode raise "Bitmap image is not valid".
QImage readBitmap(const QByteArray& bytes);
// A BMP file image of the picture, after the graphic header when asked.
QByteArray bitmapBlob(const QImage& image, bool graphicHeader);
// A picture file of its own format: JPEG through the JPEG decoder, the rest
// through Qt's readers. An extension no reader knows raises "Unknown picture
// file extension (.EXT)", bytes that do not decode "Bitmap image is not
// valid", a file that cannot be read the file layer's text.
QImage readFile(const QString& path);
// "All pictures (*.bmp *.jpg ...)" for the file dialogs.
QString fileFilter();
} // namespace picture

// The picture a picture control holds: nothing, a bitmap, or a JPEG that
// keeps its file's bytes. Every change calls onChange, also emptying an
// empty picture (the platform's picture does the same).
class TPicture {
public:
    enum class Kind { Empty, Bitmap, Jpeg };
    Kind kind() const { return kind_; }
    bool empty() const { return kind_ == Kind::Empty; }
    const QImage& image() const { return image_; }
    const QByteArray& jpegBytes() const { return jpeg_; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    void clear();
    // A bitmap, also one of no size.
    void setBitmap(const QImage& image);
    void setJpeg(const QByteArray& bytes, const QImage& decoded);
    // The picture in its own format: the JPEG's bytes, or a BMP file image;
    // nothing for an empty picture.
    QByteArray fileBytes() const;

    std::function<void()> onChange;

private:
    void changed() {
        if (onChange)
            onChange();
    }
    Kind kind_ = Kind::Empty;
    QImage image_;
    QByteArray jpeg_;
};

class TDBImage2 : public QFrame, public Control {
    Q_OBJECT
    Q_PROPERTY(db::DataSource* DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool AutoDisplay READ autoDisplay WRITE setAutoDisplay)
    Q_PROPERTY(TBorderStyle BorderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool Center READ center WRITE setCenter)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(bool QuickDraw MEMBER quickDraw)
    Q_PROPERTY(bool Stretch READ stretch WRITE setStretch)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(controls::FontObject* Font READ fontObject CONSTANT)
    QK_CONTROL_PROPERTIES

public:
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)

    explicit TDBImage2(QWidget* parent = nullptr);
    ~TDBImage2() override;

    db::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(db::DataSource* src) { link_.setDataSource(src); }
    QString dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    bool autoDisplay() const { return autoDisplay_; }
    void setAutoDisplay(bool on);
    TBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TBorderStyle s);
    bool center() const { return center_; }
    void setCenter(bool on);
    bool readOnly() const { return link_.readOnly(); }
    void setReadOnly(bool on) { link_.setReadOnly(on); }
    bool stretch() const { return stretch_; }
    void setStretch(bool on);
    bool quickDraw = true;   // kept for the published name; Qt draws no palettes

    db::Field* Field() const { return link_.field(); }
    db::FieldDataLink& dataLink() { return link_; }
    TPicture& Picture() { return picture_; }
    const TPicture& Picture() const { return picture_; }
    // The picture holds the field's content (or an edit of it).
    bool pictureLoaded() const { return loaded_; }
    // What shows while nothing is loaded: "(" + the field's display label
    // (the control's name without a field) + ")".
    QString emptyText() const;

    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Loads the field's content when it is not loaded yet.
    virtual void LoadPicture();

protected:
    // Every change of the picture: the first one after a record change is
    // the load, later ones are edits.
    virtual void PictureChanged();
    // Takes the field's content as a bitmap (empty without a field). Bytes
    // that do not decode leave the picture empty: the first such failure is
    // reported through the services' runner, later ones only logged, until
    // a picture loads again.
    void assignField(db::Field* f);
    // A picture that loaded: the next bad one is reported again.
    void pictureLoadedWell() { badReported_ = false; }
    void reportBadPicture(const QString& message);

    void paintEvent(QPaintEvent* e) override;
    void enterControl(Qt::FocusReason reason) override;
    bool exitControl() override;
    void keyDownRules(int& key, Qt::KeyboardModifiers shift) override;
    void charRules(QChar& key) override;
    void dblClick() override;
    // A tab stop takes the focus by tab and by click, else never.
    void applyTabStop(bool on) override;

    db::FieldDataLink link_;
    ControlBase base_;

private:
    void dataChange();
    void updateData();

    TPicture picture_;
    TBorderStyle borderStyle_ = bsSingle;
    bool autoDisplay_ = true;
    bool stretch_ = false;
    bool center_ = true;
    bool loaded_ = false;
    bool badReported_ = false;
};

} // namespace controls
