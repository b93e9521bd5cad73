#pragma once
// The picture of an address: a web image, a file or a resource of the
// program, shown in one of seven positions, GIF frames animated.
//
// Addresses: "RES://NAME" is the resource ":/rcdata/NAME"; "\\..." and
// "FILE://PATH" are files, as written; anything else is downloaded, over
// http and https only. A download reports its problems through
// OnDownLoadError only and leaves the picture empty; bytes that do not
// decode raise out of the loading call.
//
// With Async the download runs on a worker that only moves bytes: progress,
// the cancel question, reports, decoding and the events all run on the GUI
// thread, and a control destroyed meanwhile stops the worker and is never
// touched by it.
#include "controls/controlbase.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QTimer;

namespace controls {

class TWebPicture : public QObject {
    Q_OBJECT
public:
    explicit TWebPicture(QObject* parent = nullptr);
    ~TWebPicture() override;

    void LoadFromURL(const QString& url);
    // A missing file leaves the picture empty without a word.
    void LoadFromFile(const QString& path);
    void LoadFromStream(QIODevice& stream);
    void LoadFromBytes(const QByteArray& bytes);
    // The program's raw-data resources (":/rcdata/NAME"); the module is the
    // program itself. None exists: the picture stays as it is.
    void LoadFromResourceName(const QString& module, const QString& name);
    void LoadFromResourceID(const QString& module, int id);
    // The encoded bytes, as loaded.
    void SaveToStream(QIODevice& stream) const;
    // Another picture's bytes, decoded; null empties the picture.
    void Assign(const TWebPicture* other);

    bool Empty() const { return empty_; }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    const QImage& image() const { return image_; }
    const QByteArray& bytes() const { return data_; }

    // GIF frames, from 1; 0 shows the first. Setting one decodes again and
    // fires frameChanged.
    int Frame() const { return frame_; }
    void setFrame(int n);
    bool isGif() const;
    int FrameCount() const { return int(frames_.size()); }
    // The delay of frame i in hundredths of a second; -1 for no such frame.
    int GetFrameTime(int i) const;
    int GetMaxWidth() const;
    int GetMaxHeight() const;
    QRect frameRect() const { return frameRect_; }
    int frameDisposal() const { return disposal_; }

    bool Stretch = false;
    bool CheckContentLength = false;
    bool Async = false;
    // A download runs for this picture (one at a time).
    bool busy() const { return busy_; }
    // Runs the work of an asynchronous result (decoding, the events) so
    // that nothing raises out of the event loop; the control hands its
    // services' runner.
    std::function<bool(const std::function<void()>&)> run;

    std::function<void(QObject* Sender, const QString& err)> OnDownLoadError;
    std::function<void(QObject* Sender)> OnDownLoadComplete;
    std::function<void(QObject* Sender, bool& Cancel)> OnDownLoadCancel;
    std::function<void(QObject* Sender, quint32 dwSize, quint32 dwTotSize)> OnDownLoadProgress;

    // Download workers still running in the process (they end on their own
    // once cancelled).
    static int runningDownloads();

signals:
    void changed();
    void frameChanged();

private:
    struct Download;
    void download(const QString& url);
    void startDownload(const QString& url);
    void finishDownload(Download& d);
    void report(const QString& text);
    void scanFrames();
    QImage decoded() const;
    void decode();

    QByteArray data_;
    QImage image_;
    bool empty_ = true;
    int frame_ = 0;
    std::vector<qsizetype> frames_;   // where each frame's graphic control extension starts
    QRect frameRect_;
    mutable int disposal_ = 0;
    int animMaxX_ = 0, animMaxY_ = 0;
    bool busy_ = false;
    std::shared_ptr<Download> pending_;
};

class TWebImage : public QWidget, public Control {
    Q_OBJECT
    Q_PROPERTY(bool Animate READ animate WRITE setAnimate)
    Q_PROPERTY(bool Async MEMBER async)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool CheckContentLength MEMBER checkContentLength)
    Q_PROPERTY(controls::TWebPicture* WebPicture READ webPicture WRITE setWebPicture)
    Q_PROPERTY(TPicturePosition PicturePosition READ picturePosition WRITE setPicturePosition)
    Q_PROPERTY(QString img READ src WRITE setSrc)
    Q_PROPERTY(QString src READ src WRITE setSrc)
    Q_PROPERTY(QString Version READ version)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    QK_CONTROL_PROPERTIES

public:
    enum TPicturePosition { bpTopLeft, bpTopRight, bpBottomLeft, bpBottomRight, bpCenter, bpTiled, bpStretched };
    Q_ENUM(TPicturePosition)

    explicit TWebImage(QWidget* parent = nullptr);
    ~TWebImage() override;

    bool animate() const { return timer_ != nullptr; }
    void setAnimate(bool on);
    bool async = false;
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on) { autoSize_ = on; }
    bool checkContentLength = false;
    TWebPicture* webPicture() const { return picture_; }
    void setWebPicture(TWebPicture* p);
    TPicturePosition picturePosition() const { return position_; }
    void setPicturePosition(TPicturePosition p);
    QString src() const { return url_; }
    // Empties the picture, then loads it from the address when there is one.
    void setSrc(const QString& url);
    static QString version() { return QStringLiteral("1.1.0.1"); }
    // Writes the picture's bytes, as loaded.
    void SaveToFile(const QString& path) const;

    bool animatedGif() const { return animatedGif_; }
    // One tick of the animation timer (every 10 ms while Animate is on).
    void animationTick();

    std::function<void(QObject* Sender, const QString& err)> OnDownLoadError;
    std::function<void(QObject* Sender)> OnDownLoadComplete;
    std::function<void(QObject* Sender, bool& Cancel)> OnDownLoadCancel;
    std::function<void(QObject* Sender, quint32 dwSize, quint32 dwTotSize)> OnDownLoadProgress;
    TNotifyEvent OnFrameChange;

protected:
    void paintEvent(QPaintEvent* e) override;
    void applyTabStop(bool) override {}   // a graphic control takes no focus

private:
    void pictureChanged();
    void frameChanged();

    ControlBase base_;
    TWebPicture* picture_;
    TPicturePosition position_ = bpTopLeft;
    bool autoSize_ = false;
    bool animatedGif_ = false;
    QTimer* timer_ = nullptr;
    int timerCount_ = 0, nextCount_ = 0;
    QString url_;
};

// Where a picture of size picture is drawn in a control of size control:
// one rectangle, or the tiles; none when the picture has no size.
QList<QRect> pictureRects(TWebImage::TPicturePosition position, QSize control, QSize picture);

} // namespace controls
