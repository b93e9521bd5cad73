#include "controls/fontobject.h"

#include <QWidget>

namespace controls {

FontObject::FontObject(QWidget* control) : QObject(control), control_(control) {}

QString FontObject::name() const { return control_->font().family(); }

void FontObject::setName(const QString& family) {
    QFont f = control_->font();
    f.setFamily(family);
    control_->setFont(f);
}

int FontObject::size() const { return control_->font().pointSize(); }

void FontObject::setSize(int points) {
    if (points <= 0)
        return;
    QFont f = control_->font();
    f.setPointSize(points);
    control_->setFont(f);
}

void FontObject::setColor(TColor c) {
    color_ = c;
    const QColor q = ColorToQColor(c);
    if (!q.isValid())
        return;
    QPalette p = control_->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::WindowText, q);
        p.setColor(g, QPalette::Text, q);
        p.setColor(g, QPalette::ButtonText, q);
    }
    control_->setPalette(p);
}

FontObject::TFontStyles FontObject::stylesOf(const QFont& f) {
    TFontStyles s;
    if (f.bold()) s |= fsBold;
    if (f.italic()) s |= fsItalic;
    if (f.underline()) s |= fsUnderline;
    if (f.strikeOut()) s |= fsStrikeOut;
    return s;
}

void FontObject::applyStyles(QFont& f, TFontStyles s) {
    f.setBold(s & fsBold);
    f.setItalic(s & fsItalic);
    f.setUnderline(s & fsUnderline);
    f.setStrikeOut(s & fsStrikeOut);
}

FontObject::TFontStyles FontObject::style() const { return stylesOf(control_->font()); }

void FontObject::setStyle(TFontStyles s) {
    QFont f = control_->font();
    applyStyles(f, s);
    control_->setFont(f);
}

void FontObject::assign(const QFont& font, TColor color) {
    QFont f = control_->font();
    f.setFamily(font.family());
    if (font.pointSize() > 0)
        f.setPointSize(font.pointSize());
    applyStyles(f, stylesOf(font));
    control_->setFont(f);
    setColor(color);
}

} // namespace controls
