#include "runtime/windows/textstyle.h"

#include "controls/fontobject.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"

#include <QApplication>
#include <QPalette>

void SetControlFont(controls::FontObject& Font, const TFont& Source) {
    Font.assign(Source, Source.Color);
}

void SetFontName(QFont& font, const QString& name) {
    if (name.isEmpty() || name.compare(u"Default", Qt::CaseInsensitive) == 0)
        font.setFamily(QApplication::font().family());
    else
        font.setFamily(name);
}

void SetFontSize(QFont& font, int pointSize) {
    if (pointSize <= 0)
        pointSize = QApplication::font().pointSize();
    if (pointSize > 0)
        font.setPointSize(pointSize);
}

TFont CardFont(const QString& name, int pointSize) {
    TFont font;
    SetFontName(font, name);
    SetFontSize(font, pointSize);
    return font;
}

TColor HtmlColorToColor(const QString& text) {
    QString s = rtl::Trim(text);
    const qsizetype hash = s.indexOf(u'#');
    if (hash >= 0)
        s.remove(hash, 1);
    auto pair = [&s](int start) {
        const QString digits = u'$' + rtl::Copy(s, start, 2);
        // Exactly two digits: "$F" alone would read as 15.
        if (digits.size() != 3)
            throw rtl::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
        return rtl::StrToInt(digits) & 0xFF;
    };
    const int r = pair(1);
    const int g = pair(3);
    const int b = pair(5);
    return TColor(r + g * 256 + b * 65536);
}
