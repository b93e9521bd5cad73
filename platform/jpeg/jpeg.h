#pragma once
// JPEG encoding and decoding (libjpeg-turbo), with QImage at the boundary.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace jpeg {

// The encoder's default, used for pictures that the HTML viewer requests.
inline constexpr int DefaultQuality = 90;
// Chart pictures and the pictures of picture fields.
inline constexpr int PictureQuality = 100;

// A baseline JFIF file (it starts FF D8 FF E0 00 10 "JFIF" 00). Transparent
// parts are laid on white. Empty on failure, with the reason in *error.
QByteArray encode(const QImage& image, int quality = DefaultQuality, QString* error = nullptr);

// The picture in Format_RGB32; a null image on failure, with the reason in
// *error. A damaged file that still gives pixels (cut short, say) decodes as
// far as it goes.
QImage decode(const QByteArray& data, QString* error = nullptr);

} // namespace jpeg
