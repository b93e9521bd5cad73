#pragma once
// The picture control of card windows: the data-aware picture with a pop-up
// menu to cut, copy, paste, open and save, that stores pasted and opened
// pictures in the field as JPEG, and a size that follows the picture.
//
// A field that starts with the JFIF header loads as a JPEG and keeps its
// bytes, so writing the record does not turn it into a bitmap. The JPEG is
// written only where the owner says the dataset's engine takes it
// (setJpegWrite); elsewhere a pasted picture stays a modified bitmap and
// the record write stores it so.
#include "controls/noudbct.h"

class QAction;
class QMenu;

namespace controls {

class TDBMyImage : public TDBImage2 {
    Q_OBJECT
    Q_PROPERTY(bool SaveJpeg MEMBER saveJpeg)
    Q_PROPERTY(bool Autosize READ autosize WRITE setAutosize)
    Q_PROPERTY(int Zoom READ zoom WRITE setZoom)
    Q_PROPERTY(int CompressionQuality READ compressionQuality WRITE setCompressionQuality)

public:
    explicit TDBMyImage(QWidget* parent = nullptr);
    ~TDBMyImage() override;

    bool saveJpeg = false;
    bool autosize() const { return autosize_; }
    void setAutosize(bool on) { autosize_ = on; }
    int zoom() const { return zoom_; }
    void setZoom(int percent) { zoom_ = qint16(percent); }
    int compressionQuality() const { return quality_; }
    void setCompressionQuality(int q) { quality_ = std::clamp(q, 1, 100); }
    // Whether the dataset's engine stores the JPEG that pastes and opens
    // write (true until told otherwise).
    void setJpegWrite(bool on) { jpegWrite_ = on; }
    bool jpegWrite() const { return jpegWrite_; }
    // The size the control was made at, restored by a picture of no size.
    int DefaultWidth = 0, DefaultHeight = 0;

    // The pop-up menu and its items; the states are set each time it shows.
    QMenu* popupMenu() const { return menu_; }
    QAction* cutItem() const { return cut_; }
    QAction* copyItem() const { return copy_; }
    QAction* pasteItem() const { return paste_; }
    QAction* openItem() const { return open_; }
    QAction* saveItem() const { return save_; }

    void LoadPicture() override;

protected:
    void PictureChanged() override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // Before cut, paste and open change anything: without a data source, a
    // field name or a dataset the operation stops silently; a dataset not
    // editing is put into insert when empty, into edit otherwise.
    void ensureEditing();
    void writeJpeg();
    void doCut();
    void doCopy();
    void doPaste();
    void doOpen();
    void doSave();
    void updateMenu();

    bool autosize_ = false;
    qint16 zoom_ = 100;
    int quality_ = 70;
    bool jpegWrite_ = true;
    QMenu* menu_;
    QAction *cut_, *copy_, *paste_, *open_, *save_;
};

} // namespace controls
