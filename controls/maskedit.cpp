/*
 * Translates a platform edit mask into a Qt input mask and a list of positions, then uses that
 * list to turn the shown text into field text. The readers walk positions and shown text side by
 * side, so index i must mean the same character in both. MaskEdit therefore passes displayText(),
 * since text() leaves out blanks and would shift the positions.
 */
#include "controls/maskedit.h"

#include "platform/rtl/formatsettings.h"

namespace controls {

namespace {

// Characters Qt's input mask reads as commands.
bool specialInQt(QChar c) {
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\;");
    return special.contains(c);
}

// An escaped literal takes two characters in the Qt mask but one position, as only one is shown:
// "\A" adds "\A" to the body and a single Literal.
void addLiteral(EditMaskLayout& l, QString& body, QChar c) {
    if (specialInQt(c))
        body += u'\\';
    body += c;
    l.positions.push_back(EditMaskLayout::Pos::Literal);
}

// Splits at ";" not escaped by "\".
QStringList maskFields(const QString& mask) {
    QStringList out;
    QString cur;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // The backslash is kept with its character because the body parser reads the escape again:
        // "a\;b;0" splits into "a\;b" and "0".
        if (c == u'\\' && i + 1 < mask.size()) {
            cur += c;
            cur += mask[++i];
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

} // namespace

// For "(99) 0;0;*" the Qt mask is "(00) 9;*", literals are not saved, the blank is "*", and the
// positions are Literal, Optional, Optional, Literal, Literal, Required.
EditMaskLayout parseEditMask(const QString& mask) {
    EditMaskLayout l;
    const QStringList fields = maskFields(mask);
    const QString src = fields.value(0);
    if (fields.size() > 1)
        l.saveLiterals = fields[1] != u"0";
    if (fields.size() > 2 && !fields[2].isEmpty())
        l.blank = fields[2][0];
    const auto& fs = rtl::FormatSettings::global();
    using Pos = EditMaskLayout::Pos;
    QString body;
    bool anyInput = false;
    auto input = [&](QChar qt, Pos p) {
        body += qt;
        l.positions.push_back(p);
        anyInput = true;
    };
    for (qsizetype i = 0; i < src.size(); ++i) {
        const QChar c = src[i];
        switch (c.unicode()) {
        case '0': input(u'9', Pos::Required); break;
        case '9': input(u'0', Pos::Optional); break;
        case '#': input(u'#', Pos::Optional); break;
        case 'L': input(u'A', Pos::Required); break;
        case 'l': input(u'a', Pos::Optional); break;
        case 'A': input(u'N', Pos::Required); break;
        case 'a': input(u'n', Pos::Optional); break;
        case 'C': input(u'X', Pos::Required); break;
        case 'c': input(u'x', Pos::Optional); break;
        // Case commands go into the body without a position, since they show no character.
        case '>': body += u'>'; break;
        case '<':
            // The pair has to be tested before a lone "<", or it would become two Qt commands
            // instead of the one that ends case conversion.
            if (i + 1 < src.size() && src[i + 1] == u'>') {
                body += u'!';
                ++i;
            } else {
                body += u'<';
            }
            break;
        case '!': break;
        case '/': addLiteral(l, body, fs.dateSeparator); break;
        case ':': addLiteral(l, body, fs.timeSeparator); break;
        case '_': addLiteral(l, body, u' '); break;
        case '\\':
            if (i + 1 < src.size())
                addLiteral(l, body, src[++i]);
            break;
        default: addLiteral(l, body, c); break;
        }
    }
    if (!anyInput) {
        l.positions.clear();
        return l;
    }
    l.qtMask = body + u';' + l.blank;
    return l;
}

QString editMaskToQt(const QString& mask) { return parseEditMask(mask).qtMask; }

// With literals dropped, "(12) 3" under "(99) 0;0;*" gives "123"; with literals saved it stays
// "(12) 3". A typed character equal to the blank counts as unfilled.
QString editMaskFieldText(const EditMaskLayout& l, const QString& shown) {
    if (!l.masked())
        return shown;
    QString out;
    bool anyFilled = false;
    const qsizetype n = qsizetype(l.positions.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = i < shown.size() ? shown[i] : l.blank;
        if (l.positions[size_t(i)] == EditMaskLayout::Pos::Literal) {
            if (l.saveLiterals)
                out += c;
        } else if (c != l.blank) {
            out += c;
            anyFilled = true;
        }
    }
    return anyFilled ? out : QString();
}

QString editMaskFieldText(const QString& mask, const QString& shown) {
    return editMaskFieldText(parseEditMask(mask), shown);
}

// Under "00" the text "_5" gives 0, while "__" gives -1: a wholly empty text may be written, so a
// field can be cleared despite its required positions.
int editMaskMissingPosition(const EditMaskLayout& l, const QString& shown) {
    if (!l.masked())
        return -1;
    int missing = -1;
    bool anyFilled = false;
    for (size_t i = 0; i < l.positions.size(); ++i) {
        if (l.positions[i] == EditMaskLayout::Pos::Literal)
            continue;
        const bool filled = qsizetype(i) < shown.size() && shown[qsizetype(i)] != l.blank;
        if (filled)
            anyFilled = true;
        else if (missing < 0 && l.positions[i] == EditMaskLayout::Pos::Required)
            missing = int(i);
    }
    return anyFilled ? missing : -1;
}

MaskEdit::MaskEdit(QWidget* parent) : QLineEdit(parent) {}

void MaskEdit::setEditMask(const QString& mask) {
    if (mask == mask_)
        return;
    mask_ = mask;
    // The layout is replaced before the input mask, so a handler run by a text change inside
    // setInputMask reads positions that fit the new mask.
    layout_ = parseEditMask(mask);
    setInputMask(layout_.qtMask);
}

QString MaskEdit::fieldText() const {
    return isMasked() ? editMaskFieldText(layout_, displayText()) : text();
}

int MaskEdit::missingPosition() const {
    return editMaskMissingPosition(layout_, displayText());
}

} // namespace controls
