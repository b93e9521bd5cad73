#pragma once
// RFC 1321 digests as the calculation language prints them, and the digest of
// a text over the bytes stored digests were made from.
//
// The text form digests only the first n bytes of the UTF-16LE storage of a
// text of n code units (half of it): "abc" digests 61 00 62. Stored digests
// depend on exactly these bytes, so the rule stays; it also means two texts
// that share their first half share their digest, so this digest must never
// guard anything secret.
#include <QString>
#include <array>
#include <cstddef>

namespace calc {

using Md5Digest = std::array<unsigned char, 16>;

Md5Digest md5(const void* data, std::size_t size);
Md5Digest md5OfText(const QString& text);
// 32 upper-case hexadecimal digits in digest order.
QString md5Print(const Md5Digest& digest);

} // namespace calc
