/*
 * Turns an address, file, stream or resource into encoded bytes, decodes them into one QImage and
 * paints that image in a widget. The loading paths that obtain bytes meet in LoadFromBytes, which
 * finds the GIF frames, decodes and emits changed; the widget answers by repainting, resizing if
 * asked and going back to the first frame. A download either blocks the caller or runs on a worker
 * thread that shares one reference-counted record with the picture and posts its results to the
 * GUI thread. Animation is a timer that counts ticks and picks the next frame, and each frame
 * change decodes the kept bytes again.
 */
#include "controls/myWebImage.h"

#include "platform/db/guard.h"
#include "platform/net/http.h"
#include "platform/rtl/files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <atomic>
#include <cmath>
#include <exception>

namespace controls {

namespace {

// Atomic because the GUI thread raises it and each worker lowers it from its own thread.
std::atomic<int> gRunning{0};

// The step in which received data is counted, so also how often progress is reported and a cancel
// is noticed.
constexpr qsizetype kPiece = 4096;

const QString kNoConnection = QStringLiteral("Cannot open http connection");

bool isWebAddress(const QString& url) {
    return url.startsWith(u"http://", Qt::CaseInsensitive) || url.startsWith(u"https://", Qt::CaseInsensitive);
}

net::Request imageRequest(const QString& url) {
    net::Request req;
    req.url = url;
    req.userAgent = "WebImage";
    req.headers = {"Pragma: no-cache", "Cache-Control: no-cache"};
    return req;
}

// The checks of a response before its body is taken: the refusal text, or
// none and the total the progress reports.
struct Verdict {
    // Empty means the response was accepted; callers test this text and no separate flag.
    QString refusal;
    qint64 total = 0;
};

Verdict checkResponse(const net::Response& r, bool checkLength, const QString& shown) {
    if (r.status != 200)
        return {QStringLiteral("Cannot open URL ") + shown};
    // Upper-cased first, so a type such as "image/gif" matches whatever case the server uses.
    if (!QString::fromLatin1(r.header("Content-Type")).toUpper().contains(u"IMAGE"))
        return {QStringLiteral("Resource is not of image type : ") + shown};
    bool ok = false;
    const qint64 length = r.header("Content-Length").trimmed().toLongLong(&ok);
    // A missing, unreadable or zero length is refused only when the check is on. With it off, such
    // a response passes and its total is 0, so a progress handler must accept a total of 0.
    if ((!ok || length == 0) && checkLength)
        return {QStringLiteral("Image size is 0")};
    return {{}, ok && length > 0 ? length : 0};
}

// Reads a little-endian 16-bit value, the byte order of GIF fields: bytes 2C 01 give 300. A read
// that would pass the end gives 0, so truncated data needs no check by the caller.
quint16 le16(const QByteArray& b, qsizetype at) {
    return at + 2 <= b.size() ? qFromLittleEndian<quint16>(b.constData() + at) : 0;
}

} // namespace

// What a download worker shares with its picture. The worker writes the
// bytes and the outcome and reads the cancel flag; the picture pointer is
// read on the GUI thread only.
struct TWebPicture::Download {
    // Set on the GUI thread and polled by the worker, hence atomic; it is never set back.
    std::atomic<bool> cancel{false};
    QPointer<TWebPicture> picture;
    QString url, shown;
    bool checkLength = false;
    // Written by the worker, read on the GUI thread once it posted its end.
    Verdict verdict;
    // True once the headers were accepted. If it is still false and there is no refusal text, the
    // transfer ended before a usable response came.
    bool checked = false;
    bool completed = false;
    long status = 0;
    QByteArray body;
};

TWebPicture::TWebPicture(QObject* parent) : QObject(parent) {}

// The worker holds its own reference to the record, so the picture need not wait for it: raising
// the flag is enough, and the QPointer in the record reads null from then on.
TWebPicture::~TWebPicture() {
    if (pending_)
        pending_->cancel = true;
}

int TWebPicture::runningDownloads() { return gRunning.load(); }

void TWebPicture::report(const QString& text) {
    if (OnDownLoadError)
        OnDownLoadError(this, text);
}

void TWebPicture::LoadFromURL(const QString& url) {
    // Decoding picks the image by this number, so it must be back to 0 before new bytes arrive.
    frame_ = 0;
    const QString upper = url.toUpper();
    if (upper.startsWith(u"RES://")) {
        LoadFromResourceName(QString(), url.mid(6));
    } else if (url.startsWith(u"\\\\")) {
        LoadFromFile(url);
    } else if (upper.startsWith(u"FILE://")) {
        LoadFromFile(url.mid(7));
    } else if (Async) {
        // While a download is running, a further address is dropped, not queued.
        if (!busy_)
            startDownload(url);
    } else {
        download(url);
    }
}

void TWebPicture::LoadFromFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        data_.clear();
        image_ = QImage();
        empty_ = true;
        return;
    }
    QByteArray bytes;
    QString error;
    // A file that exists but cannot be read raises, unlike a missing one.
    if (!rtl::ReadWholeFile(path, bytes, &error))
        throw rtl::Exception(error);
    LoadFromBytes(bytes);
}

void TWebPicture::LoadFromStream(QIODevice& stream) { LoadFromBytes(stream.readAll()); }

void TWebPicture::LoadFromBytes(const QByteArray& bytes) {
    data_ = bytes;
    empty_ = false;
    try {
        // The scan must come first, because decoding uses the frame offsets it finds.
        scanFrames();
        decode();
    } catch (...) {
        // Bytes that do not decode leave nothing behind: the picture becomes empty before the
        // error goes on to the caller, and changed is not emitted.
        data_.clear();
        image_ = QImage();
        frames_.clear();
        empty_ = true;
        throw;
    }
    emit changed();
}

void TWebPicture::LoadFromResourceName(const QString&, const QString& name) {
    QFile f(QStringLiteral(":/rcdata/") + name);
    if (f.open(QIODevice::ReadOnly))
        LoadFromBytes(f.readAll());
}

void TWebPicture::LoadFromResourceID(const QString& module, int id) {
    LoadFromResourceName(module, QString::number(id));
}

void TWebPicture::SaveToStream(QIODevice& stream) const { stream.write(data_); }

void TWebPicture::Assign(const TWebPicture* other) {
    if (!other || other->empty_) {
        data_.clear();
        image_ = QImage();
        frames_.clear();
        empty_ = true;
        emit changed();
        return;
    }
    // Decodes again from the other picture's bytes, so this picture builds its own image and frame
    // list.
    LoadFromBytes(other->data_);
}

// ---------------------------------------------------------------- GIF frames

bool TWebPicture::isGif() const { return data_.startsWith("GIF8"); }

void TWebPicture::scanFrames() {
    frames_.clear();
    animMaxX_ = animMaxY_ = 0;
    if (!isGif())
        return;
    const char* b = data_.constData();
    // The bound keeps the furthest byte looked at, i + 8, inside the data.
    for (qsizetype i = 0; i + 8 < data_.size(); ++i) {
        // Matches a graphic control extension (21 F9 04) directly followed by an image descriptor
        // (2C) eight bytes on. It is a byte search, not a walk through the blocks, and only images
        // with such an extension are counted.
        if (uchar(b[i]) == 0x21 && uchar(b[i + 1]) == 0xF9 && uchar(b[i + 2]) == 0x04 && uchar(b[i + 8]) == 0x2C)
            frames_.push_back(i);
    }
    if (!frames_.empty()) {
        // The GIF header holds the logical screen's width at offset 6 and its height at offset 8;
        // single frames may be smaller.
        animMaxX_ = le16(data_, 6);
        animMaxY_ = le16(data_, 8);
    }
}

int TWebPicture::GetFrameTime(int i) const {
    // Frames count from 1, the vector from 0. The scan accepted only offsets with at least nine
    // bytes left, so the reads below stay in range.
    if (i < 1 || i > FrameCount())
        return -1;
    const qsizetype at = frames_[size_t(i - 1)];
    // The disposal method is bits 2 to 4 of the packed byte: 09 shifted right by 2 gives 2. It is
    // kept for frameDisposal, which therefore tells about the frame last asked for here.
    disposal_ = (uchar(data_[at + 3]) >> 2) & 7;
    return le16(data_, at + 4);
}

int TWebPicture::GetMaxWidth() const { return frames_.empty() ? Width() : animMaxX_; }
int TWebPicture::GetMaxHeight() const { return frames_.empty() ? Height() : animMaxY_; }

// Any number is stored. For decoding, 0, 1 and numbers past the last frame leave the bytes uncut,
// which gives the first image.
void TWebPicture::setFrame(int n) {
    frame_ = n;
    if (!data_.isEmpty())
        decode();
    emit frameChanged();
}

// The bytes of the shown frame: for frame n from 2, the frames before it are
// cut out, so that the decoder's first image is frame n.
QImage TWebPicture::decoded() const {
    if (data_.isEmpty())
        throw EInvalidGraphic(QStringLiteral("Empty image stream created"));
    QByteArray copy = data_;
    // With three frames and frame 3 wanted, this joins everything before the first frame (header
    // and global colour table) to everything from the third frame on. Each frame is thus decoded
    // alone, not drawn over the ones before it.
    if (frame_ >= 2 && frame_ <= FrameCount())
        copy = data_.first(frames_[0]) + data_.sliced(frames_[size_t(frame_ - 1)]);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is found from the content. Only the listed ones are read, so another format is
    // refused even where Qt has a decoder for it.
    const QByteArray format = reader.format();
    static const QByteArray known[] = {"bmp", "jpeg", "jpg", "gif", "ico"};
    bool ok = false;
    for (const QByteArray& k : known)
        ok = ok || format == k;
    QImage image;
    if (ok)
        image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Could not load image. Invalid format"));
    return image;
}

void TWebPicture::decode() {
    image_ = decoded();
    frameRect_ = QRect();
    if (!frames_.empty()) {
        // Frame 0 means the first, so it is raised to 1. The clamp needs an upper bound of at
        // least 1, which the test for frames above ensures.
        const int n = std::clamp(frame_, 1, FrameCount());
        // Skips the eight bytes of the extension to the image descriptor; left, top, width and
        // height follow its marker byte, two bytes each.
        const qsizetype d = frames_[size_t(n - 1)] + 8;
        frameRect_ = QRect(le16(data_, d + 1), le16(data_, d + 3), le16(data_, d + 5), le16(data_, d + 7));
    }
}

// ---------------------------------------------------------------- downloads

void TWebPicture::download(const QString& url) {
    const QString shown = net::displayUrl(url);
    if (!isWebAddress(url)) {
        report(kNoConnection);
        return;
    }
    net::Request req = imageRequest(url);
    Verdict verdict;
    bool checked = false, cancelled = false;
    QByteArray body;
    // The events run inside libcurl's callbacks: what they raise is carried
    // out past the transfer.
    std::exception_ptr raised;
    // Wraps both callbacks. An exception is stored and turned into false, which stops the
    // transfer, and is thrown again once net::get has returned.
    auto guard = [&](const std::function<bool()>& work) {
        try {
            return work();
        } catch (...) {
            raised = std::current_exception();
            return false;
        }
    };
    req.onResponse = [&](const net::Response& r) {
        return guard([&] {
            verdict = checkResponse(r, CheckContentLength, shown);
            if (!verdict.refusal.isEmpty())
                return false;
            checked = true;
            if (OnDownLoadProgress)
                OnDownLoadProgress(this, 0, quint32(verdict.total));
            return true;
        });
    };
    const net::Response r = net::get(req, [&](QByteArrayView piece) {
        return guard([&] {
            while (!piece.isEmpty()) {
                // A received block of 10000 bytes is taken as 4096, 4096 and 1808, with a progress
                // call and a cancel question after each.
                const QByteArrayView part = piece.first(std::min(piece.size(), kPiece));
                piece = piece.sliced(part.size());
                body.append(part);
                if (OnDownLoadProgress)
                    OnDownLoadProgress(this, quint32(body.size()), quint32(verdict.total));
                bool cancel = false;
                if (OnDownLoadCancel)
                    OnDownLoadCancel(this, cancel);
                if (cancel) {
                    cancelled = true;
                    return false;
                }
            }
            return true;
        });
    });
    // Comes before the other outcomes: a handler's exception also stops the transfer and would
    // otherwise be reported as a failed download.
    if (raised)
        std::rethrow_exception(raised);
    // A cancelled download ends silently, with neither an error nor a completion event.
    if (cancelled)
        return;
    if (!verdict.refusal.isEmpty())
        report(verdict.refusal);
    else if (!checked)
        report(r.status == 0 ? kNoConnection : QStringLiteral("Cannot open URL ") + shown);
    else if (!r.completed)
        report(QStringLiteral("Cannot open URL ") + shown);
    else {
        // Runs outside the guard, so a decoding error goes straight to the caller of the load.
        LoadFromBytes(body);
        if (OnDownLoadComplete)
            OnDownLoadComplete(this);
    }
}

void TWebPicture::startDownload(const QString& url) {
    // Shared by the picture, the worker and each posted call; the last one to let go frees it.
    auto d = std::make_shared<Download>();
    d->picture = this;
    d->url = url;
    d->shown = net::displayUrl(url);
    // The settings are copied here, so the worker never reads the picture's fields.
    d->checkLength = CheckContentLength;
    busy_ = true;
    pending_ = d;
    if (!isWebAddress(url)) {
        // Nothing to move: the report still comes from the event loop.
        QMetaObject::invokeMethod(
            this, [d] { if (d->picture) d->picture->finishDownload(*d); }, Qt::QueuedConnection);
        return;
    }
    // Posted to the application object, so that it runs on the GUI thread;
    // the picture may be gone by then.
    auto post = [](std::function<void()> f) {
        // With no application object left there is no event loop to run the call, and it is
        // dropped.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
    };
    auto progress = [d, post](qint64 size, qint64 total) {
        post([d, size, total] {
            TWebPicture* p = d->picture;
            // Progress calls may still be queued after a cancel or after the picture is gone; they
            // then do nothing.
            if (!p || d->cancel)
                return;
            auto work = [&] {
                if (p->OnDownLoadProgress)
                    p->OnDownLoadProgress(p, quint32(size), quint32(total));
                bool cancel = false;
                if (p->OnDownLoadCancel)
                    p->OnDownLoadCancel(p, cancel);
                if (cancel)
                    d->cancel = true;
            };
            // A false result from the runner also cancels the download, so work that failed is not
            // repeated for each further piece.
            if (!(p->run ? p->run(work) : db::guarded(work, {})))
                d->cancel = true;
        });
    };
    // Counted before the thread starts, so a worker not yet scheduled is already included.
    ++gRunning;
    QThread* worker = QThread::create([d, post, progress] {
        net::Request req = imageRequest(d->url);
        req.cancelled = [d] { return d->cancel.load(); };
        req.onResponse = [d, progress](const net::Response& r) {
            d->verdict = checkResponse(r, d->checkLength, d->shown);
            if (!d->verdict.refusal.isEmpty())
                return false;
            d->checked = true;
            progress(0, d->verdict.total);
            return true;
        };
        const net::Response r = net::get(req, [d, progress](QByteArrayView piece) {
            while (!piece.isEmpty()) {
                if (d->cancel)
                    return false;
                const QByteArrayView part = piece.first(std::min(piece.size(), kPiece));
                piece = piece.sliced(part.size());
                d->body.append(part);
                // Only the sizes are passed on. The body itself stays with the worker until its
                // end is posted.
                progress(d->body.size(), d->verdict.total);
            }
            return true;
        });
        // Both results must be stored before the post below, since finishDownload reads them on
        // the GUI thread.
        d->completed = r.completed;
        d->status = r.status;
        post([d] {
            if (TWebPicture* p = d->picture)
                p->finishDownload(*d);
        });
        // Lowered after the end is posted, so the count can reach 0 before finishDownload has run.
        --gRunning;
    });
    // The thread object has no parent and deletes itself when it has finished.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void TWebPicture::finishDownload(Download& d) {
    // Only the record the picture is waiting for may finish; any other is ignored.
    if (pending_.get() != &d)
        return;
    // Cleared together with busy_ before any event runs, so a handler can start the next download
    // from within its call. The local reference keeps the record alive until the end.
    const std::shared_ptr<Download> keep = std::move(pending_);
    busy_ = false;
    if (d.cancel)
        return;   // cancelled meanwhile: discarded
    auto work = [&] {
        if (!isWebAddress(d.url))
            report(kNoConnection);
        else if (!d.verdict.refusal.isEmpty())
            report(d.verdict.refusal);
        else if (!d.checked)
            report(d.status == 0 ? kNoConnection : QStringLiteral("Cannot open URL ") + d.shown);
        else if (!d.completed)
            report(QStringLiteral("Cannot open URL ") + d.shown);
        else {
            LoadFromBytes(d.body);
            if (OnDownLoadComplete)
                OnDownLoadComplete(this);
        }
    };
    // Decoding is part of this work, so bytes that do not decode raise inside the runner and not
    // into the event loop.
    if (run)
        run(work);
    else
        db::guarded(work, {});
}

// ---------------------------------------------------------------- TWebImage

QList<QRect> pictureRects(TWebImage::TPicturePosition position, QSize control, QSize picture) {
    const int W = control.width(), H = control.height();
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0)
        return {};
    switch (position) {
    case TWebImage::bpTopLeft: return {QRect(0, 0, w, h)};
    // The offsets stop at 0, so a picture larger than the control keeps its left or top edge
    // visible. For a 40x30 picture in a 100x80 control, bottom right starts at (60, 50) and centre
    // at (30, 25).
    case TWebImage::bpTopRight: return {QRect(std::max(0, W - w), 0, w, h)};
    case TWebImage::bpBottomLeft: return {QRect(0, std::max(0, H - h), w, h)};
    case TWebImage::bpBottomRight: return {QRect(std::max(0, W - w), std::max(0, H - h), w, h)};
    case TWebImage::bpCenter: return {QRect(std::max(0, W - w) / 2, std::max(0, H - h) / 2, w, h)};
    case TWebImage::bpTiled: {
        QList<QRect> tiles;
        // Tiles are not cut to the control: 40x30 in 100x80 gives three columns and three rows,
        // the last ones reaching past the edges.
        for (int y = 0; y < H; y += h)
            for (int x = 0; x < W; x += w)
                tiles << QRect(x, y, w, h);
        return tiles;
    }
    case TWebImage::bpStretched:
        // The picture's longer side fills the control and the other keeps the proportion. 40x30 in
        // 100x80 becomes 100 wide and 75 high, placed at y = 2.
        if (h <= w) {
            const int sh = int(std::nearbyint(double(h) * W / w));
            return {QRect(0, (H - sh) / 2, W, sh)};
        } else {
            const int sw = int(std::nearbyint(double(w) * H / h));
            return {QRect((W - sw) / 2, 0, sw, H)};
        }
    }
    return {};
}

TWebImage::TWebImage(QWidget* parent) : QWidget(parent), base_(this, this), picture_(new TWebPicture(this)) {
    setFocusPolicy(Qt::NoFocus);
    base_.clicksOnRelease = true;
    resize(sizes::webImage);
    picture_->run = [this](const std::function<void()>& work) { return base_.run(work); };
    // Passes the event on with the control as sender. The control's handler is looked up at each
    // call, so it can be set or replaced at any time.
    picture_->OnDownLoadError = [this](QObject*, const QString& err) {
        if (OnDownLoadError)
            OnDownLoadError(this, err);
    };
    picture_->OnDownLoadComplete = [this](QObject*) {
        if (OnDownLoadComplete)
            OnDownLoadComplete(this);
    };
    picture_->OnDownLoadCancel = [this](QObject*, bool& cancel) {
        if (OnDownLoadCancel)
            OnDownLoadCancel(this, cancel);
    };
    picture_->OnDownLoadProgress = [this](QObject*, quint32 size, quint32 total) {
        if (OnDownLoadProgress)
            OnDownLoadProgress(this, size, total);
    };
    connect(picture_, &TWebPicture::changed, this, &TWebImage::pictureChanged);
    connect(picture_, &TWebPicture::frameChanged, this, &TWebImage::frameChanged);
}

TWebImage::~TWebImage() = default;

// The timer exists exactly while animation is on; animate() reads its state from the pointer.
void TWebImage::setAnimate(bool on) {
    if (on == animate())
        return;
    if (on) {
        timer_ = new QTimer(this);
        // Ten milliseconds is the unit of GIF delays, so one tick equals one count of a frame's
        // delay.
        timer_->setInterval(10);
        connect(timer_, &QTimer::timeout, this, [this] { base_.run([this] { animationTick(); }); });
        timer_->start();
    } else {
        delete timer_;
        timer_ = nullptr;
    }
}

void TWebImage::setWebPicture(TWebPicture* p) {
    picture_->Assign(p);
    update();
}

void TWebImage::setPicturePosition(TPicturePosition p) {
    if (p != position_) {
        position_ = p;
        update();
    }
}

void TWebImage::setSrc(const QString& url) {
    // The old picture goes first, so a failed or still running load does not leave it on show.
    picture_->Assign(nullptr);
    // The options must reach the picture before the load, which reads them when it starts.
    picture_->Async = async;
    picture_->CheckContentLength = checkContentLength;
    url_ = url;
    if (!url.isEmpty())
        picture_->LoadFromURL(url);
}

void TWebImage::SaveToFile(const QString& path) const {
    QString error;
    if (!rtl::WriteWholeFile(path, picture_->bytes(), &error))
        throw rtl::Exception(error);
}

void TWebImage::pictureChanged() {
    update();
    if (picture_->Empty())
        return;
    // Resizes only for a picture that has content; an emptied one leaves the control's size as it
    // was.
    if (autoSize_)
        resize(picture_->Width(), picture_->Height());
    animatedGif_ = picture_->isGif() && picture_->FrameCount() > 1;
    // Drops a frame number left from the picture before. This decodes once more and fires
    // OnFrameChange for each new picture.
    picture_->setFrame(0);
}

void TWebImage::frameChanged() {
    update();
    if (OnFrameChange)
        base_.run([this] { OnFrameChange(this); });
}

void TWebImage::animationTick() {
    if (!animatedGif_ || picture_->Empty())
        return;
    // nextCount_ is the tick at which the next frame is due. If frame 1 is shown at tick 0 with a
    // delay of 10, the next change comes at tick 10, about 100 ms later.
    if (timerCount_ >= nextCount_) {
        int next = picture_->Frame() + 1;
        if (next > picture_->FrameCount())
            next = 1;
        picture_->setFrame(next);
        // A missing frame's delay of -1 counts as 0, so the due tick never moves back; a delay of
        // 0 lets the next tick change the frame again.
        nextCount_ += std::max(0, picture_->GetFrameTime(next));
    }
    ++timerCount_;
}

void TWebImage::paintEvent(QPaintEvent*) {
    if (picture_->Empty() || picture_->image().isNull())
        return;
    QPainter p(this);
    // drawImage scales the image to the rectangle; only the stretched position gives one of
    // another size than the picture.
    for (const QRect& r : pictureRects(position_, size(), picture_->image().size()))
        p.drawImage(r, picture_->image());
}

} // namespace controls
