#include "platform/sheet/area.h"

#include <algorithm>

namespace sheet {

namespace {

void checkCell(int row, int column) {
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
        throw AutomationError(QStringLiteral("Cell (%1, %2) lies outside the worksheet "
                                             "(rows 1 to %3, columns 1 to %4)")
                                  .arg(row)
                                  .arg(column)
                                  .arg(MaxRows)
                                  .arg(MaxColumns));
}

// Reads one cell name ("AB12") at pos; answers false when the text there is not one.
bool readCell(QStringView text, qsizetype& pos, int& row, int& column) {
    qsizetype p = pos;
    qint64 col = 0;
    int letters = 0;
    while (p < text.size()) {
        const char16_t ch = text[p].unicode();
        int digit;
        if (ch >= u'A' && ch <= u'Z')
            digit = ch - u'A' + 1;
        else if (ch >= u'a' && ch <= u'z')
            digit = ch - u'a' + 1;
        else
            break;
        if (++letters > 3)
            return false;
        col = col * 26 + digit;
        ++p;
    }
    if (letters == 0)
        return false;
    qint64 r = 0;
    int digits = 0;
    while (p < text.size() && text[p] >= u'0' && text[p] <= u'9') {
        if (++digits > 7)
            return false;
        r = r * 10 + (text[p].unicode() - u'0');
        ++p;
    }
    if (digits == 0 || r < 1 || r > MaxRows || col > MaxColumns)
        return false;
    row = int(r);
    column = int(col);
    pos = p;
    return true;
}

} // namespace

Area Area::cell(int row, int column) {
    checkCell(row, column);
    return Area{row, column, row, column};
}

Area Area::of(int row1, int column1, int row2, int column2) {
    checkCell(row1, column1);
    checkCell(row2, column2);
    return Area{std::min(row1, row2), std::min(column1, column2), std::max(row1, row2),
                std::max(column1, column2)};
}

Area Area::united(const Area& o) const {
    return Area{std::min(top, o.top), std::min(left, o.left), std::max(bottom, o.bottom),
                std::max(right, o.right)};
}

Area parseArea(QStringView text) {
    const auto fail = [&]() -> AutomationError {
        return AutomationError(QStringLiteral("Invalid range \"%1\"").arg(text));
    };
    qsizetype pos = 0;
    int r1, c1;
    if (!readCell(text, pos, r1, c1))
        throw fail();
    if (pos == text.size())
        return Area{r1, c1, r1, c1};
    if (text.mid(pos).startsWith(u".."))
        pos += 2;
    else if (text[pos] == u':')
        pos += 1;
    else
        throw fail();
    int r2, c2;
    if (!readCell(text, pos, r2, c2) || pos != text.size())
        throw fail();
    return Area{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

QString columnName(int column) {
    QString name;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        name.prepend(QChar(u'A' + rem));
        column = (column - 1) / 26;
    }
    return name;
}

QString areaText(const Area& a) {
    const QString first = columnName(a.left) + QString::number(a.top);
    if (a.isCell())
        return first;
    return first + u':' + columnName(a.right) + QString::number(a.bottom);
}

} // namespace sheet
