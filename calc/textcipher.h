#pragma once
// The reversible key-cycled XOR of ENCRYPT and DECRYPT. It is obfuscation,
// not encryption (every m-th character of a text goes out with the key code 0,
// that is in clear, and characters above U+00FF lose their high byte); stored
// texts depend on the exact form, so it stays as it is.
//
// The key position p starts at 1 and then becomes (p + 1) mod m for a key of m
// characters; at p >= 1 the key code is the low byte of the key's p-th
// character, at p = 0 it is 0. So the key's last character is never used.
#include <QString>

namespace calc {

// Two upper-case hexadecimal digits per character of text. An empty key with
// a non-empty text throws.
QString encryptText(const QString& text, const QString& key);
// Complete hexadecimal pairs only (a trailing single character is ignored).
// A pair that is not hexadecimal, or an empty key with a non-empty text,
// throws.
QString decryptText(const QString& cipher, const QString& key);

} // namespace calc
