#include "runtime/output/myHtm.h"

#include "runtime/output/JPEGImageList.h"
#include "runtime/document/mywap.h"

THtmForm::THtmForm(TWap* owner) : owner_(owner) {
    // Pictures the run made (charts) by their "wap::" names, anything else
    // as the document fetches it.
    html::ImageRequest fetch = [owner](const QString& src) { return owner->ViewerImageRequest(src); };
    Viewer.setImageRequest(owner->FImages ? ListImageRequest(*owner->FImages, std::move(fetch)) : std::move(fetch));
}

#include "calc/mysys.h"
#include "platform/jpeg/jpeg.h"
#include "platform/printers/printers.h"
#include "platform/rtl/filename.h"
#include "platform/rtl/strutils.h"

QByteArray TWap::ViewerImageRequest(const QString& SRC) {
    QByteArray downloaded;
    if (!DownloadURL(SRC, downloaded))
        return {};
    const QString ext = rtl::UpperCase(rtl::ExtractFileExt(SRC));
    QImage picture;
    if (ext == u".BMP")
        picture = QImage::fromData(downloaded, "BMP");
    else if (ext == u".JPG")
        picture = jpeg::decode(downloaded);
    else
        return {};
    if (picture.isNull())
        return {};
    FInputStream = jpeg::encode(picture, jpeg::DefaultQuality);
    return FInputStream;
}

THtmForm* TWap::Viewer() {
    if (!FViewer)
        FViewer = new THtmForm(this);
    return FViewer;
}

printers::PrinterService& TWap::Printer() {
    if (Printers)
        return *Printers;
    if (!FSystemPrinters)
        FSystemPrinters = printers::PrinterService::system();
    return *FSystemPrinters;
}
