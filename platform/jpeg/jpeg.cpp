#include "platform/jpeg/jpeg.h"

#include <QPainter>

#include <turbojpeg.h>

#include <memory>

namespace jpeg {

namespace {

struct HandleCloser {
    void operator()(void* h) const { tjDestroy(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

void setError(QString* error, const QString& what) {
    if (error)
        *error = what;
}

QString lastError(tjhandle h) { return QString::fromLocal8Bit(tjGetErrorStr2(h)); }

} // namespace

QByteArray encode(const QImage& image, int quality, QString* error) {
    if (image.isNull()) {
        setError(error, QStringLiteral("no picture to encode"));
        return {};
    }
    if (quality < 1 || quality > 100) {
        setError(error, QStringLiteral("JPEG quality %1 is not between 1 and 100").arg(quality));
        return {};
    }
    QImage rgb;
    if (image.hasAlphaChannel()) {
        rgb = QImage(image.size(), QImage::Format_RGBX8888);
        rgb.fill(Qt::white);
        QPainter p(&rgb);
        p.drawImage(0, 0, image);
    } else {
        rgb = image.convertToFormat(QImage::Format_RGBX8888);
    }
    Handle h(tjInitCompress());
    if (!h) {
        setError(error, lastError(nullptr));
        return {};
    }
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(h.get(), rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()),
                               rgb.height(), TJPF_RGBX, &out, &size, TJSAMP_420, quality,
                               TJFLAG_ACCURATEDCT);
    QByteArray result;
    if (rc == 0)
        result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    else
        setError(error, lastError(h.get()));
    tjFree(out);
    return result;
}

QImage decode(const QByteArray& data, QString* error) {
    if (data.isEmpty()) {
        setError(error, QStringLiteral("no JPEG data"));
        return {};
    }
    Handle h(tjInitDecompress());
    if (!h) {
        setError(error, lastError(nullptr));
        return {};
    }
    const auto* src = reinterpret_cast<const unsigned char*>(data.constData());
    const auto size = static_cast<unsigned long>(data.size());
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(h.get(), src, size, &width, &height, &subsamp, &colorspace) != 0) {
        setError(error, lastError(h.get()));
        return {};
    }
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    QImage img(width, height, cmyk ? QImage::Format_RGB32 : QImage::Format_RGBX8888);
    if (img.isNull()) {
        setError(error, QStringLiteral("a %1 x %2 picture is too large").arg(width).arg(height));
        return {};
    }
    img.fill(Qt::white);
    // CMYK pictures are unpacked in place: 4 bytes a pixel either way.
    const int rc = tjDecompress2(h.get(), src, size, img.bits(), width, int(img.bytesPerLine()),
                                 height, cmyk ? TJPF_CMYK : TJPF_RGBX, 0);
    if (rc != 0 && tjGetErrorCode(h.get()) != TJERR_WARNING) {
        setError(error, lastError(h.get()));
        return {};
    }
    if (cmyk) {
        // As the programs that write CMYK JPEG store it: inverted, 255 = no ink.
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            const uchar* px = img.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                const int c = px[4 * x], m = px[4 * x + 1], ye = px[4 * x + 2], k = px[4 * x + 3];
                line[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
            }
        }
        return img;
    }
    return img.convertToFormat(QImage::Format_RGB32);
}

} // namespace jpeg
