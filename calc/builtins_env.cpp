// Environment functions, the digest and the text cipher.
#include "calc/builtins_routines.h"
#include "calc/md5.h"
#include "calc/services.h"
#include "calc/textcipher.h"

#include "platform/rtl/formatting.h"
#include "platform/rtl/sysutils.h"

namespace calc::builtin {

Variant Beep() {
    services().beep();
    return Variant();
}

Variant GetFreeRes() {
    const MemoryStatus m = services().memoryStatus();
    const quint64 load = m.totalKB == 0 ? 0
                                        : (m.totalKB - std::min(m.availableKB, m.totalKB)) * 100 /
                                              m.totalKB;
    return textResult(QString::number(load) + QStringLiteral(" %"));
}

Variant GetPhysMem() {
    return textResult(rtl::FormatFloat(u"#,###\" KB\"", double(services().memoryStatus().totalKB)));
}

Variant GetMacPhysicalAddress() {
    QByteArray mac = services().macAddress();
    mac.resize(6, '\0');
    QString out;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            out.append(u'-');
        const uchar b = uchar(mac[i]);
        out.append(QChar(u"0123456789abcdef"[b >> 4]));
        out.append(QChar(u"0123456789abcdef"[b & 15]));
    }
    return textResult(out);
}

Variant GetUrlContent(V url) {
    const UrlContent content = services().getUrl(textOf(url));
    if (!content.ok)
        throw rtl::Exception(content.error);
    return ansiResult(QString::fromUtf8(content.body));
}

Variant Md5(V s) { return textResult(md5Print(md5OfText(textOf(s)))); }
Variant Encrypt(V s, V key) { return textResult(encryptText(textOf(s), textOf(key))); }
Variant Decrypt(V s, V key) { return textResult(decryptText(textOf(s), textOf(key))); }

} // namespace calc::builtin
