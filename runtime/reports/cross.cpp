// Cross tabulation (cross): in the report's first pass the column and row
// keys and the table's settings are collected, in the second each record's
// value is added into its cell, its row's and column's totals and the grand
// total, once per level of the row key. The report prints the tables.
#include "platform/db/dbtypes.h"
#include "platform/rtl/sysutils.h"
#include "runtime/document/mywap.h"
#include "runtime/reports/stringgrid.h"

#include <algorithm>
#include <vector>

namespace {

// The text of an item: its first child node, an expression.
QString itemSource(xml::Node Item) {
    const xml::Node text = Item.firstChild();
    if (text.isNull())
        throw ERuntimeError(QStringLiteral("Index out of range"));
    return text.value();
}

db::Field& fieldOf(const TCard& card, const QString& name) {
    if (!card.DataSet)
        db::raise(QString::fromLatin1(db::msg::FieldNotFound).arg(name));
    return *card.DataSet->fieldByName(name);
}

// Pieces a row title is cut into.
int pieceCount(const QString& part) { return part.isEmpty() ? 0 : int(part.count(u';')) + 1; }

} // namespace

void TCard::_cross(xml::Node Node) {
    const bool collect = Level == 0;
    TakeLine(Node);
    if (collect)
        for (xml::Attribute a : Node.attributes()) {
            const std::string_view n = a.nameUtf8();
            if (n == "row")
                crRow = rtl::StrToInt(EV(a.value()));
            else if (n == "col")
                crCol = rtl::StrToInt(EV(a.value()));
        }

    const auto textOf = [this](xml::Node Item) {
        var::Variant v;
        QString text;
        if (Expression(itemSource(Item), true, v))
            AppendValueText(text, v);
        return text;
    };

    QString rowKey;
    // The second pass adds into the row of each level of the key, down to
    // the first level whose part is empty.
    std::vector<QString> levels;
    bool levelsOpen = true;
    QString columnKey;
    bool haveColumn = false;
    var::Variant value;

    for (xml::Node part : Node.children()) {
        if (!part.isElement())
            continue;
        if (part.nameIs("x")) {
            for (xml::Node item : part.children()) {
                if (!item.isElement())
                    continue;
                columnKey = textOf(item);
                haveColumn = true;
                if (collect)
                    CX.add(columnKey);
                for (xml::Attribute a : item.attributes()) {
                    const std::string_view n = a.nameUtf8();
                    if (n == "name") {
                        columnKey = fieldOf(*this, EV(a.value())).asString();
                        if (collect)
                            CX.add(columnKey);
                    } else if (n == "width" && collect) {
                        xWidth = rtl::StrToInt(EV(a.value()));
                    }
                }
            }
        } else if (part.nameIs("y")) {
            if (!rowKey.isEmpty())
                rowKey += u'#';
            QString text;
            int n = 0;
            for (xml::Node item : part.children()) {
                if (!item.isElement())
                    continue;
                if (!text.isEmpty())
                    text += u';';
                text += textOf(item);
                for (xml::Attribute a : item.attributes()) {
                    const std::string_view an = a.nameUtf8();
                    if (an == "name") {
                        const QString field = fieldOf(*this, EV(a.value())).asString();
                        if (!text.isEmpty())
                            text += u';';
                        text += field;
                    } else if (an == "width" && collect && n < kTableSlots) {
                        yWidth[size_t(n)] = rtl::StrToInt(a.value());
                    }
                }
                ++n;
            }
            rowKey += text;
            if (collect) {
                // Every piece of a row title needs a title column of its own.
                yTitle = std::max({yTitle, n, pieceCount(text)});
                CY.add(rowKey);
            } else {
                levelsOpen = levelsOpen && !text.isEmpty();
                if (levelsOpen)
                    levels.push_back(rowKey);
            }
        } else if (part.nameIs("z")) {
            for (xml::Node item : part.children()) {
                if (!item.isElement())
                    continue;
                if (!collect)
                    value = [&] {
                        var::Variant v;
                        Expression(itemSource(item), true, v);
                        return v;
                    }();
                for (xml::Attribute a : item.attributes()) {
                    const std::string_view n = a.nameUtf8();
                    if (n == "format" && collect)
                        zFormat = EV(a.value());
                    else if (n == "name" && !collect)
                        value = fieldOf(*this, EV(a.value())).value();
                }
            }
        }
    }
    if (collect || !haveColumn)
        return;

    // Keys the first pass did not collect have no place in the grid. The
    // totals are the keys appended last.
    const int c = CX.indexOf(columnKey);
    if (c < 0)
        return;
    const int t = CX.count() - 1;
    const int u = CY.count() - 1;
    for (const QString& key : levels) {
        const int r = CY.indexOf(key);
        if (r < 0)
            continue;
        CrossCell(c, r, value);
        CrossCell(t, r, value);
        CrossCell(c, u, value);
        CrossCell(t, u, value);
    }
}

void TCard::CrossCell(int c, int r, const var::Variant& Value) {
    QString cell = Grid->Cells(yTitle + c, r + 1);
    if (bands::AddToCell(cell, Value))
        Grid->SetCells(yTitle + c, r + 1, cell);
}
