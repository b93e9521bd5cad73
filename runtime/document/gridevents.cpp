// What the record grid of a card window calls: its double click, the
// events of its lookup columns, the dialog button, Enter and F4, and the
// colours of its cells.
#include "calc/myexp.h"
#include "controls/mydbgrids.h"
#include "platform/rtl/color.h"
#include "runtime/document/mywap.h"

#include <QCoreApplication>
#include <QKeyEvent>

using controls::TmyColumn;
using controls::TmyCustomDBGrid;

namespace {

// The selected column of the grid that sent an event.
TmyColumn* selectedColumnOf(QObject* Sender) {
    auto* grid = qobject_cast<TmyCustomDBGrid*>(Sender);
    return grid ? grid->selectedColumn() : nullptr;
}

// The column key of the selected column; empty for a column the card
// runtime gave no identity (no block is ever registered for it).
QString columnKey(QObject* Sender) {
    const TmyColumn* c = selectedColumnOf(Sender);
    return c && c->identity ? QString::number(c->identity) : QString();
}

void postTab(QObject* grid) {
    QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

} // namespace

void TCard::DBGridDblClick(QObject* Sender) {
    DoEvent((Sender ? Sender->objectName() : QString()) + QStringLiteral("ondblclick"));
}

void TCard::DBGridColEnter(QObject* Sender) {
    if (const QString key = columnKey(Sender); !key.isEmpty())
        DoEvent(key + QStringLiteral("onenter"));
}

void TCard::DBGridColExit(QObject* Sender) {
    if (const QString key = columnKey(Sender); !key.isEmpty())
        DoEvent(key + QStringLiteral("onexit"));
}

void TCard::DBGridColCloseUp(QObject* Sender) {
    if (const QString key = columnKey(Sender); !key.isEmpty())
        DoEvent(key + QStringLiteral("oncloseup"));
}

void TCard::DBGridEditButtonClick(QObject* Sender) {
    if (const TmyColumn* c = selectedColumnOf(Sender))
        Go(c->pickListText().trimmed());
}

void TCard::DBGridKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers) {
    auto* grid = qobject_cast<TmyCustomDBGrid*>(Sender);
    if (!grid)
        return;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        // Queued: the grid goes to its next cell once this key is done.
        postTab(grid);
        return;
    }
    if (Key == Qt::Key_F4 && RepeatFieldValue(grid->SelectedField()))
        postTab(grid);
}

void TCard::DBGridDrawColumnCell(QObject* Sender, const QRect& Rect, int DataCol, TmyColumn* Column, int State) {
    auto* grid = qobject_cast<TmyCustomDBGrid*>(Sender);
    if (!grid || !Column || !grid->Canvas())
        return;
    controls::TGridCanvas& canvas = *grid->Canvas();
    const xml::Node element = grid->tag.value<xml::Node>();
    TParser& ev = *FWap->Evaluator;
    // A repaint may come while a block runs: its line and null switch go
    // back as they were, whatever is thrown.
    struct Restore {
        TWap* wap;
        TParser& ev;
        int line;
        bool nul;
        ~Restore() {
            wap->SetCurrentLine(line);
            ev.setNul(nul);
        }
    } restore{FWap, ev, FWap->CurrentLine(), ev.Nul()};

    const QString fieldName = Column->fieldName();
    for (xml::Node child : element.children()) {
        if (!child.isElement() || !(child.nameIs("column") || child.nameIs("item")))
            continue;
        TakeLine(child);
        QString field, color, bgcolor, cnd;
        bool hasColor = false, hasBgColor = false, hasCnd = false;
        for (xml::Attribute a : child.attributes()) {
            const std::string_view n = a.nameUtf8();
            if (n == "field")
                field = EV(a.value());
            else if (n == "color") {
                color = EV(a.value());
                hasColor = true;
            } else if (n == "bgcolor") {
                bgcolor = EV(a.value());
                hasBgColor = true;
            } else if (n == "cnd") {
                cnd = EV(a.value());
                hasCnd = true;
            }
        }
        if (!hasColor && !hasBgColor)
            continue;
        if (hasCnd) {
            // Not Condiction: painting opens no dialog.
            if (cnd.isEmpty())
                continue;
            ev.setExpression(cnd);
            if (!ev.AnalyzeExpression()) {
                FWap->msg(ev.Error());
                continue;
            }
            if (!ev.Value().toBool())
                continue;
        }
        if (!field.isEmpty() && field != fieldName)
            continue;
        var::Variant value;
        if (hasColor && Expression(color, true, value))
            canvas.FontColor = ColorToQColor(TColor(value.toInt()));
        if (hasBgColor && Expression(bgcolor, true, value))
            canvas.BrushColor = ColorToQColor(TColor(value.toInt()));
    }
    grid->DefaultDrawColumnCell(Rect, DataCol, Column, State);
}
