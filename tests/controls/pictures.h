#pragma once
// Picture bytes the picture tests store and serve: each made here, in the
// form a field or a server holds.
#include "platform/jpeg/jpeg.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace pictest {

inline QImage solid(int w, int h, QColor c = Qt::red) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray jfif(int w, int h, QColor c = Qt::red) { return jpeg::encode(solid(w, h, c), 100); }

// The same JPEG with an Exif segment in place of the JFIF one: no JFIF header.
inline QByteArray exif(int w, int h) {
    const QByteArray j = jfif(w, h);
    const int app0 = 2 + 2 + 16;   // SOI, then FF E0 and its 16 bytes
    return j.first(2) + QByteArray("\xFF\xE1\x00\x08" "Exif\x00\x00", 10) + j.sliced(app0);
}

// The platform's graphic header before a picture.
inline QByteArray withGraphicHeader(const QByteArray& picture) {
    QByteArray out("\x01\x00\x00\x01", 4);
    const quint32 n = quint32(picture.size());
    for (int i = 0; i < 4; ++i)
        out.append(char((n >> (8 * i)) & 0xFF));
    return out + picture;
}

// A GIF of a 3 x 2 screen with two 2 x 2 frames, red then blue, delays 7
// and 9 hundredths. Each frame's pixels are literal codes of 3 bits with a
// clear code every two pixels, so the code size never grows.
inline QByteArray twoFrameGif() {
    QByteArray g("GIF89a", 6);
    g += QByteArray("\x03\x00\x02\x00\x80\x00\x00", 7);       // screen 3 x 2, two colours
    g += QByteArray("\xFF\x00\x00\x00\x00\xFF", 6);           // red, blue
    auto frame = [&](char delay, QByteArrayView lzw) {
        g += QByteArray("\x21\xF9\x04\x04", 4);
        g += delay;
        g += QByteArray("\x00\x00\x00", 3);
        g += QByteArray("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00", 10);
        g += QByteArray("\x02\x03", 2);                          // code size 2, three bytes
        g += lzw.toByteArray();
        g += '\0';
    };
    frame(7, QByteArrayView("\x04\x08\x14", 3));   // 4 0 0 4 0 0 5
    frame(9, QByteArrayView("\x4C\x98\x14", 3));   // 4 1 1 4 1 1 5
    g += ';';
    return g;
}

} // namespace pictest
