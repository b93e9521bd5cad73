#include "calc/textcipher.h"

#include "platform/rtl/sysutils.h"

namespace calc {

namespace {

class KeyCycle {
public:
    explicit KeyCycle(const QString& key) : key_(key) {
        if (key_.isEmpty())
            throw rtl::EDivByZero(); // the cycle is taken modulo the key's length
    }
    unsigned code() const { return p_ == 0 ? 0u : unsigned(key_[p_ - 1].unicode() & 0xFF); }
    void advance() { p_ = (p_ + 1) % key_.size(); }

private:
    const QString& key_;
    qsizetype p_ = 1;
};

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

QString encryptText(const QString& text, const QString& key) {
    if (text.isEmpty())
        return QString();
    KeyCycle cycle(key);
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        const unsigned b = (c.unicode() & 0xFF) ^ cycle.code();
        out.append(QChar(u"0123456789ABCDEF"[b >> 4]));
        out.append(QChar(u"0123456789ABCDEF"[b & 15]));
        cycle.advance();
    }
    return out;
}

QString decryptText(const QString& cipher, const QString& key) {
    if (cipher.isEmpty())
        return QString();
    KeyCycle cycle(key);
    QString out;
    out.reserve(cipher.size() / 2);
    for (qsizetype i = 0; i + 1 < cipher.size(); i += 2) {
        const int hi = hexValue(cipher[i]), lo = hexValue(cipher[i + 1]);
        if (hi < 0 || lo < 0)
            throw rtl::EConvertError(
                QStringLiteral("'$%1' is not a valid integer value").arg(cipher.mid(i, 2)));
        out.append(QChar(char16_t(unsigned(hi * 16 + lo) ^ cycle.code())));
        cycle.advance();
    }
    return out;
}

} // namespace calc
