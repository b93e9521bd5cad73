#pragma once
// The run's list of JPEG pictures. Charts and pictures of HTML output are
// added to it and named by the number Add answers ("wap::001" for the
// first); the HTML host reads them back from here when it lays out a page.
#include "platform/html/htmlhost.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One JPEG picture: its encoded bytes. Copying copies the picture.
class TJPEGImage {
public:
    TJPEGImage() = default;
    explicit TJPEGImage(QByteArray data) : FData(std::move(data)) {}

    // Encodes the picture at the given quality (1..100); empty when it
    // cannot be encoded, with the reason in *error.
    static TJPEGImage FromImage(const QImage& image, int quality, QString* error = nullptr);
    // The decoded picture; null when the bytes are not a JPEG.
    QImage ToImage(QString* error = nullptr) const;

    void Assign(const TJPEGImage& source) { FData = source.FData; }
    const QByteArray& Data() const { return FData; }
    bool Empty() const { return FData.isEmpty(); }
    bool operator==(const TJPEGImage&) const = default;

private:
    QByteArray FData;
};

class TCustomJPEGImageList : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TCustomJPEGImageList(QObject* AOwner = nullptr);
    ~TCustomJPEGImageList() override;

    // Appends a copy; answers the count after appending (1 for the first).
    int Add(const TJPEGImage& Image);
    // Index 0..Count.
    void Insert(int Index, const TJPEGImage& Image);
    void Delete(int Index);
    void Move(int CurIndex, int NewIndex);
    // The stored picture stays; its content becomes a copy of Image.
    void Replace(int Index, const TJPEGImage& Image);
    // Copies the stored picture out; changes nothing.
    void GetJPEG(int Index, TJPEGImage& Image) const;
    void Clear();
    int Count() const { return int(FJPEGList.size()); }

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }

    // "wap::" and the number formatted "%3.3d": the name of the picture that
    // Add answered `number` for.
    static QString NameOf(int number);
    // The bytes of the picture that an image address names: "wap::", the
    // number and ".jpg", entry number - 1. Nothing for any other address;
    // empty bytes (no picture) for a number the list does not hold.
    std::optional<QByteArray> Serve(const QString& src) const;

protected:
    virtual void CreateJPEGList();
    virtual void Change();

private:
    // Raises the list's index error unless 0 <= Index < limit.
    void Check(int Index, int limit) const;

    TNotifyEvent FOnChange;
    std::vector<std::unique_ptr<TJPEGImage>> FJPEGList;
    int FUpdateCount = 0;
    bool FChanged = false;
};

class TJPEGImageList : public TCustomJPEGImageList {
    Q_OBJECT
public:
    using TCustomJPEGImageList::TCustomJPEGImageList;
};

// The image request of a run's HTML host: pictures of the list by their
// "wap::" names, every other address from `other`. The list must outlive
// the request.
html::ImageRequest ListImageRequest(const TCustomJPEGImageList& images, html::ImageRequest other);
