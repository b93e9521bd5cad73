/*
 * Scans the template from front to back for closed comments and turns those that name a block's
 * start or end into cut lines, in text order between the two unnamed ones.
 */
#include "runtime/output/templatecuts.h"

#include "platform/rtl/strutils.h"
#include "platform/strings/stringlist.h"

void AppendTemplateCuts(strings::StringList& TPL, const QString& S) {
    TPL.add(QStringLiteral(".prefix=1"));
    const QStringView text(S);
    qsizetype from = 0;  // 0-based here; the list holds 1-based positions
    for (;;) {
        const qsizetype p = text.indexOf(u"<!--", from);
        if (p < 0)
            break;
        const qsizetype q = text.indexOf(u"-->", p);
        if (q < 0)
            break;
        const qsizetype inner = p + 4;
        // In `<!-->` the closing mark overlaps the opening one, so q lies before inner and the
        // length would be negative; such a comment counts as empty.
        const QString comment = rtl::Trim(rtl::LowerCase(q > inner ? text.mid(inner, q - inner) : QStringView()));
        if (comment.contains(u".prefix") || comment.contains(u".suffix")) {
            const qsizetype dot = comment.indexOf(u'.');
            const QStringView name = QStringView(comment).left(dot);
            // Everything after the first dot: `a.b.prefix` gives `b.prefix`, which adds no line.
            const QStringView kind = QStringView(comment).sliced(dot + 1);
            if (kind == u"prefix")
                TPL.add(name.toString() + QStringLiteral(".prefix=") + QString::number(p + 1));
            else if (kind == u"suffix")
                TPL.add(name.toString() + QStringLiteral(".suffix=") + QString::number(q + 3));  // the closing ">"
        }
        from = q;
    }
    TPL.add(QStringLiteral(".suffix=") + QString::number(rtl::Trim(text).size()));
}
