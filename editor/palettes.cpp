#include "editor/palettes.h"

#include "platform/xml/xml.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <Qsci/qsciscintilla.h>

QStringList TagPaletteLines() {
    return {
        "[Text]",     "b",        "big",       "em",         "i",           "small",    "strong",  "u",
        "[Paragraphs]", "br",     "p",         "table",      "tr",          "td",       "[image]", "a",
        "img",        "[AAA]",    "do",        "onevent",    "[task]",      "go",       "prev",    "[SYSTEM]",
        "setvar",     "timer",    "[data]",    "dbtable",    "dbquery",     "datasource", "dbnavigator", "dbgrid",
        "[control]",  "fieldset", "input",     "select",     "option",      "textarea", "pagecontrol", "tabsheet",
        "[report]",   "report",   "group",     "page",       "newpage",     "block",    "[internet]", "session",
        "mail",       "redirect", "[condiction]", "if",      "switch",      "while",    "[method]", "invoke",
        "function",   "import",   "export",    "[dialog]",   "alert",       "confirm",  "prompt",
    };
}

QStringList FunctionPaletteLines() {
    // The groups of the function library, in its order; the five names that
    // compute nothing (CODE, ISTEXT, REPT, FIX, LOG) are left out.
    static const char* const groups[][2] = {
        {"[日期與時間]",
         "DATE TODAY NOW TIME DAY DAYOFMONTH DAYOFWEEK DAYOFYEAR DaysInAMonth HOUR MINUTE SECOND MONTH YEAR WEEK "
         "IsLeapYear TDATE MyDate MyDateTime DateTimeToStr DATE2STR DateToStr TIME2STR TimeToStr STR2DATE StrToDate "
         "STR2DATETIME StrToDateTime STR2TIME StrToTime FormatDateTime"},
        {"[文字]",
         "LEN LENGTH MID DELETE DEL INSERT INS POS FIND INSTR REPLACE REPLACEB LOWER UPPER AnsiLowerCase "
         "AnsiUpperCase TRIM LTRIM RTRIM CHR CHAR Ord FORMAT FormatFloat TEXT HEX DEC2HEX IntToHex HEX2DEC "
         "HextToInt IntToStr FloatToStr STR StrToInt StrToFloat VALUE VAL CompareStr CompareText AnsiCompareStr "
         "AnsiCompareText LIKE HTML NBSP IMG VarToStr"},
        {"[位元組函數]", "ANSI ASC AnsiLength LENB AnsiMid MIDB AnsiPos FINDB AnsiDelete DELB AnsiInsert INSB LEADBYTE"},
        {"[數學]",
         "ABS SQR SQRT POWER EXP LN SIN COS TAN ATAN ASIN ACOS PI INT FRAC TRUNC CEIL FLOOR ROUND MAX MIN RAND "
         "ISEVEN ISODD Odd"},
        {"[邏輯與檢查]",
         "TRUE FALSE IF ISNULL VarIsNull DEFINE Assigned ISNUMBER TYPE VARTYPE NULL VarArrayOf COUNT DBX "
         "loCaseInsensitive loPartialKey"},
        {"[環境]",
         "ExtractFilePath ExtractFileDir ExtractFileName ExtractFileExt ExtractFileDrive Beep GetFreeRes GetPhysMem "
         "GetMacPhysicalAddress GetUrlContent MD5 ENCRYPT DECRYPT"},
    };
    QStringList lines;
    for (const auto& g : groups) {
        lines << QString::fromUtf8(g[0]) + u'\t';
        for (const QString& name : QString::fromLatin1(g[1]).split(u' '))
            lines << name + u'\t';
    }
    return lines;
}

namespace {

bool hasLine(const QStringList& lines, const QString& line) {
    return lines.contains(line, Qt::CaseInsensitive);
}

void listNode(xml::Node n, QStringList& lines) {
    for (xml::Node c : n.children()) {
        switch (c.kind()) {
        case xml::NodeKind::Comment:
            lines << QStringLiteral("//") + c.value();
            break;
        case xml::NodeKind::Text:
        case xml::NodeKind::CData:
            break;
        case xml::NodeKind::Declaration:
            if (!hasLine(lines, QStringLiteral("xml")))
                lines << QStringLiteral("xml");
            break;
        case xml::NodeKind::Doctype: {
            // The root name: the first word of "wml SYSTEM ..." or "wml [...]".
            const QString value = c.value().trimmed();
            qsizetype end = 0;
            while (end < value.size() && !value[end].isSpace() && value[end] != u'[')
                ++end;
            const QString root = value.left(end);
            if (!root.isEmpty() && !hasLine(lines, root))
                lines << root;
            break;
        }
        case xml::NodeKind::Element:
            if (!hasLine(lines, c.name()))
                lines << c.name();
            listNode(c, lines);
            break;
        default:
            break;
        }
    }
}

} // namespace

QStringList TagListing(const xml::Document& doc) {
    QStringList lines;
    listNode(doc.documentNode(), lines);
    return lines;
}

QString TagPaletteInsertion(const QString& line) {
    if (line.isEmpty() || line.startsWith(u'[') || line.startsWith(QStringLiteral("//")) || line == u"xml")
        return {};
    return QStringLiteral("<%1></%1>").arg(line);
}

void InsertAtCursor(QsciScintilla* view, const QString& text, int caretAt) {
    if (!view || view->isReadOnly() || text.isEmpty())
        return;
    const long pos = long(view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const QByteArray bytes = text.toUtf8();
    view->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, pos, bytes.constData());
    const long caret = pos + long(text.left(caretAt).toUtf8().size());
    // Drops the selection and scrolls the caret into view.
    view->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, caret);
}

// ---- the tag palette's list --------------------------------------------------------

TTagList::TTagList(QWidget* parent) : QListWidget(parent) {
    // Dragging within the list moves a line; the list's own move mode is
    // off, so that the move is ours alone.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void TTagList::MoveLine(QListWidget* list, int from, int to) {
    if (from < 0 || to < 0 || from >= list->count() || to >= list->count() || from == to)
        return;
    QListWidgetItem* item = list->takeItem(from);
    list->insertItem(to, item);
    list->setCurrentRow(to);
}

void TTagList::DropLine(const QPoint& down, const QPoint& drop) {
    const QModelIndex from = indexAt(down);
    const QModelIndex to = indexAt(drop);
    // Below the last line there is no line to drop on.
    if (from.isValid() && to.isValid())
        MoveLine(this, from.row(), to.row());
}

void TTagList::mousePressEvent(QMouseEvent* e) {
    FDownPoint = e->position().toPoint();
    QListWidget::mousePressEvent(e);
}

void TTagList::dragEnterEvent(QDragEnterEvent* e) {
    if (e->source() == this)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TTagList::dragMoveEvent(QDragMoveEvent* e) {
    if (e->source() == this)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TTagList::dropEvent(QDropEvent* e) {
    if (e->source() != this) {
        e->ignore();
        return;
    }
    DropLine(FDownPoint, e->position().toPoint());
    // The move is done here; the drag must not also remove the source line.
    e->setDropAction(Qt::CopyAction);
    e->accept();
}
