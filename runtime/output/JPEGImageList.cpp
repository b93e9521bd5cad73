#include "runtime/output/JPEGImageList.h"

#include "platform/jpeg/jpeg.h"

#include <stdexcept>

// ---- TJPEGImage ----------------------------------------------------------------

TJPEGImage TJPEGImage::FromImage(const QImage& image, int quality, QString* error) {
    return TJPEGImage(jpeg::encode(image, quality, error));
}

QImage TJPEGImage::ToImage(QString* error) const { return jpeg::decode(FData, error); }

// ---- TCustomJPEGImageList ---------------------------------------------------------

TCustomJPEGImageList::TCustomJPEGImageList(QObject* AOwner) : QObject(AOwner) { CreateJPEGList(); }

TCustomJPEGImageList::~TCustomJPEGImageList() {
    // Destruction notifies no one: the handler may belong to what is going away.
    FOnChange = nullptr;
    Clear();
}

void TCustomJPEGImageList::CreateJPEGList() { FJPEGList.clear(); }

void TCustomJPEGImageList::Check(int Index, int limit) const {
    if (Index < 0 || Index >= limit)
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(Index).toStdString());
}

int TCustomJPEGImageList::Add(const TJPEGImage& Image) {
    FJPEGList.push_back(std::make_unique<TJPEGImage>(Image));
    const int result = Count();
    Change();
    return result;
}

void TCustomJPEGImageList::Insert(int Index, const TJPEGImage& Image) {
    Check(Index, Count() + 1);
    FJPEGList.insert(FJPEGList.begin() + Index, std::make_unique<TJPEGImage>(Image));
    Change();
}

void TCustomJPEGImageList::Delete(int Index) {
    Check(Index, Count());
    FJPEGList.erase(FJPEGList.begin() + Index);
    Change();
}

void TCustomJPEGImageList::Move(int CurIndex, int NewIndex) {
    Check(CurIndex, Count());
    Check(NewIndex, Count());
    auto item = std::move(FJPEGList[size_t(CurIndex)]);
    FJPEGList.erase(FJPEGList.begin() + CurIndex);
    FJPEGList.insert(FJPEGList.begin() + NewIndex, std::move(item));
    Change();
}

void TCustomJPEGImageList::Replace(int Index, const TJPEGImage& Image) {
    Check(Index, Count());
    FJPEGList[size_t(Index)]->Assign(Image);
    Change();
}

void TCustomJPEGImageList::GetJPEG(int Index, TJPEGImage& Image) const {
    Check(Index, Count());
    Image.Assign(*FJPEGList[size_t(Index)]);
}

void TCustomJPEGImageList::Clear() {
    while (!FJPEGList.empty())
        FJPEGList.pop_back();
    Change();
}

void TCustomJPEGImageList::Change() {
    FChanged = true;
    if (FUpdateCount < 1 && FOnChange)
        FOnChange(this);
}

QString TCustomJPEGImageList::NameOf(int number) {
    return QStringLiteral("wap::") + QString::asprintf("%03d", number);
}

std::optional<QByteArray> TCustomJPEGImageList::Serve(const QString& src) const {
    static const QLatin1String prefix("wap::"), suffix(".jpg");
    if (!src.startsWith(prefix) || !src.endsWith(suffix) || src.size() <= prefix.size() + suffix.size())
        return std::nullopt;
    const QStringView digits = QStringView(src).mid(prefix.size(), src.size() - prefix.size() - suffix.size());
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // A name of the list's kind is never downloaded, held or not.
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    if (!ok || number < 1 || number > Count())
        return QByteArray();
    return FJPEGList[size_t(number - 1)]->Data();
}

html::ImageRequest ListImageRequest(const TCustomJPEGImageList& images, html::ImageRequest other) {
    return [&images, other = std::move(other)](const QString& src) -> QByteArray {
        if (std::optional<QByteArray> bytes = images.Serve(src))
            return *bytes;
        return other ? other(src) : QByteArray();
    };
}
