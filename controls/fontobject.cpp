/*
 * Presents a font and a colour as properties, backed by a widget when control_ is set and by the
 * object's own copy otherwise. A font write takes the current font, changes its attributes, stores
 * it back and calls onChange.
 */
#include "controls/fontobject.h"

#include <QWidget>

namespace controls {

FontObject::FontObject(QWidget* control) : QObject(control), control_(control) {}

FontObject::FontObject(QObject* owner, const QFont& initial, TColor color)
    : QObject(owner), own_(initial), color_(color) {}

QFont FontObject::font() const { return control_ ? control_->font() : own_; }

void FontObject::apply(const QFont& f) {
    if (control_)
        control_->setFont(f);
    else
        own_ = f;
    changed();
}

void FontObject::changed() {
    if (onChange)
        onChange();
}

// Only the object's own copies are written, so with a control font() still answers the widget's
// font.
void FontObject::follow(const QFont& font, TColor color) {
    own_ = font;
    color_ = color;
}

QString FontObject::name() const { return font().family(); }

void FontObject::setName(const QString& family) {
    QFont f = font();
    f.setFamily(family);
    apply(f);
}

int FontObject::size() const { return font().pointSize(); }

void FontObject::setSize(int points) {
    if (points <= 0)
        return;
    QFont f = font();
    f.setPointSize(points);
    apply(f);
}

// The colour is kept even when it has no valid QColor, but the palette then stays as it was. The
// Disabled group is left alone, so a disabled control keeps its greyed text.
void FontObject::setColor(TColor c) {
    color_ = c;
    const QColor q = ColorToQColor(c);
    if (control_ && q.isValid()) {
        QPalette p = control_->palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(g, QPalette::WindowText, q);
            p.setColor(g, QPalette::Text, q);
            p.setColor(g, QPalette::ButtonText, q);
        }
        control_->setPalette(p);
    }
    changed();
}

FontObject::TFontStyles FontObject::stylesOf(const QFont& f) {
    TFontStyles s;
    if (f.bold()) s |= fsBold;
    if (f.italic()) s |= fsItalic;
    if (f.underline()) s |= fsUnderline;
    if (f.strikeOut()) s |= fsStrikeOut;
    return s;
}

// Each attribute is set either way, so a style missing from s is switched off: fsBold with
// fsUnderline (5) also clears italic and strike-out.
void FontObject::applyStyles(QFont& f, TFontStyles s) {
    f.setBold(s & fsBold);
    f.setItalic(s & fsItalic);
    f.setUnderline(s & fsUnderline);
    f.setStrikeOut(s & fsStrikeOut);
}

FontObject::TFontStyles FontObject::style() const { return stylesOf(font()); }

void FontObject::setStyle(TFontStyles s) {
    QFont f = font();
    applyStyles(f, s);
    apply(f);
}

// The font is stored directly and not through apply(), so that onChange runs once, from
// setColor(), when font and colour are both in place. A font sized in pixels reports -1 points,
// and the current size is then kept.
void FontObject::assign(const QFont& font, TColor color) {
    QFont f = this->font();
    f.setFamily(font.family());
    if (font.pointSize() > 0)
        f.setPointSize(font.pointSize());
    applyStyles(f, stylesOf(font));
    if (control_)
        control_->setFont(f);
    else
        own_ = f;
    setColor(color);
}

} // namespace controls
