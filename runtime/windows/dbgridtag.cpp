// The data grid tag (dbgrid): the record grid of the card's current data
// source on a card window, with its columns (titles, sizes, check-box,
// lookup and dialog-button columns), its event blocks and its cell colours.
// Outside native mode nothing could show a grid: the tag reads what it
// would read and logs the same missing fields, and makes no widget.
#include "runtime/document/mywap.h"

#include "controls/mydbgrids.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/sysutils.h"
#include "runtime/windows/myfrm.h"
#include "runtime/windows/newcontrol.h"

#include <algorithm>
#include <optional>

namespace {

using controls::TmyColumn;
using controls::TmyCustomDBGrid;
using controls::TmyDBGrid;

// widthText starts as "100%", so a grid without a width attribute takes the percent path. width
// stays 0 unless the attribute is a plain number.
struct GridAttributes {
    QString name, bgcolor, widthText = QStringLiteral("100%");
    bool parent = false, multiSelect = false, hasBgColor = false;
    int fontSize = 10, width = 0, height = 0;
};

// hasTitle tells an empty title from a missing one: title="" gives an empty caption, while no
// title attribute falls back to the field's display name. A size of 0 means the width is worked
// out from title and field.
struct ColumnAttributes {
    QString field, title, type, lookup, customDialog;
    bool hasTitle = false, hasCustomDialog = false;
    int size = 0;
    int colours = 0;   // color and bgcolor attributes
};

bool isColumn(xml::Node n) { return n.isElement() && (n.nameIs("column") || n.nameIs("item")); }

// An onevent child's type, as written; none without the attribute (such a
// child registers nothing).
std::optional<QString> eventType(xml::Node child) { return child.attribute(QStringLiteral("type")); }

} // namespace

// Attributes are read and fields looked up in both modes, and grid stays null outside native mode.
// Anything in the child loop that touches grid must therefore come after a test of native.
void TCard::_dbgrid(xml::Node Node) {
    const bool native = IsNative();
    GridAttributes g;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name")
            g.name = std::move(v);
        else if (a == "parent")
            g.parent = !v.isEmpty();
        else if (a == "fontsize")
            g.fontSize = rtl::StrToInt(v);
        else if (a == "bgcolor") {
            g.bgcolor = std::move(v);
            // Presence is kept apart from the text because the colour is an expression, evaluated
            // further down in either mode.
            g.hasBgColor = true;
        } else if (a == "multiselect" || a == "multi")
            g.multiSelect = true;
        else if (a == "width") {
            // A percent width is not parsed here. "50%" leaves width at 0 and travels as text to
            // the layout pass, which turns it into pixels.
            if (!v.contains(u'%'))
                g.width = rtl::StrToInt(v);
            g.widthText = std::move(v);
        } else if (a == "height")
            g.height = rtl::StrToInt(v);
        // row, rowheightpercent, entertotab, color: no effect.
    });
    if (native && !WindowTag("dbgrid"))
        return;
    // Children move the current line, so the loop puts this one back after each of them and later
    // messages name the grid's own line.
    const int line = FWap->CurrentLine();
    // A grid without a name gets one from its element id: id 12 gives "A12". Its events are
    // registered under that name.
    if (g.name.isEmpty())
        g.name = u'A' + QString::number(FWap->ElementId(Node));
    // With no source selected, or an index outside the slots, source is null and the grid is
    // handed a null source.
    db::DataSource* source = SL >= 0 && SL < kTableSlots ? Sources[size_t(SL)] : nullptr;
    db::DataSet* ds = GetPrimaryDataSet();

    var::Variant bg;
    const bool bgSet = g.hasBgColor && Expression(g.bgcolor, true, bg);

    TmyDBGrid* grid = nullptr;
    QFont gridFont;
    int c0 = 0, w0 = 0;
    if (native) {
        // A grid with the parent attribute belongs to the window itself instead of the record
        // panel. It starts hidden, and the pen never places it.
        grid = newControl<TmyDBGrid>(NEO, g.parent ? NEO : RecordPanel, g.name);
        grid->tag = QVariant::fromValue(Node);
        if (g.multiSelect)
            grid->setOptions(grid->options() | TmyCustomDBGrid::dgMultiSelect);
        grid->setServices(FWap->ControlServices());
        grid->setDataSource(source);
        if (g.parent)
            grid->hide();
        // Only a provisional width, the widest extent of the block so far. For a placed grid the
        // layout pass sets the final one from widthText.
        if (g.widthText.contains(u'%'))
            g.width = Pen.DX;
        grid->setWidth(g.width);
        grid->setHeight(g.height);
        TFont font = CardFont(FWap->FontName, FWap->FontSize);
        font.setPointSize(std::max(g.fontSize, 1));
        SetControlFont(*grid->fontObject(), font);
        if (bgSet)
            grid->setColor(TColor(bg.toInt()));
        gridFont = grid->fontObject()->font();
        // c0 is the width of "0" in the grid's own font and sizes columns; w0 is the same in the
        // card's font and sizes the lookup drop-downs.
        c0 = Measurer->textWidth(gridFont, QStringLiteral("0"));
        w0 = Measurer->textWidth(FFont, QStringLiteral("0"));
    }
    // The report finds the grid's selected rows through the dataset; a grid
    // outside native mode has none, and no older grid's selection counts.
    mydbgrid = grid;
    // The weak pointer turns null when the grid is destroyed, so a dataset that lives longer holds
    // no dangling pointer.
    if (ds)
        ds->tag = native ? QVariant::fromValue(QPointer<QObject>(grid)) : QVariant();

    int colours = 0, editButtons = 0;
    if (Node.firstChild() && grid)
        grid->Columns()->Clear();
    for (xml::Node child : Node.children()) {
        if (!child.isElement())
            continue;
        if (child.nameIs("canvas")) {
            // Colours are only counted here, from canvas children and column attributes. A count
            // above 0 attaches the paint handler after the loop.
            ++colours;
            continue;
        }
        if (child.nameIs("onevent")) {
            if (!native)
                continue;
            const std::optional<QString> type = eventType(child);
            if (!type)
                continue;
            TakeLine(child);
            FWap->SetCurrentLine(line);
            // The key is the grid's name followed by the type: grid "G1" with ondblclick gives
            // "G1ondblclick". Other types are registered too, but wire no handler here.
            RegisterEvent(g.name + *type, child);
            if (*type == u"ondblclick")
                grid->OnDblClick = Handler(&TCard::DBGridDblClick);
            continue;
        }
        if (!isColumn(child))
            continue;

        ColumnAttributes c;
        ReadAttributes(child, 0, [&](std::string_view a, QString v) {
            if (a == "field")
                c.field = std::move(v);
            else if (a == "title") {
                c.title = std::move(v);
                c.hasTitle = true;
            } else if (a == "size")
                c.size = rtl::StrToInt(v);
            else if (a == "type")
                c.type = std::move(v);
            else if (a == "lookup")
                c.lookup = std::move(v);
            else if (a == "oncustomdlg") {
                c.customDialog = std::move(v);
                c.hasCustomDialog = true;
            } else if (a == "color" || a == "bgcolor")
                ++c.colours;
            // value, format, range, readonly, updatefooter, park: no effect.
        });
        // Counted before the field is checked, so a column that gets skipped can still switch the
        // paint handler on.
        colours += c.colours;
        if (c.field.isEmpty()) {
            FWap->SetCurrentLine(line);
            continue;
        }
        db::Field* field = FindCardField(c.field);
        if (!field) {
            FWap->msg(QStringLiteral("Field not found: ") + c.field);
            FWap->SetCurrentLine(line);
            continue;
        }
        // By now the child has been read and a missing field logged, which is all that is wanted
        // without a grid.
        if (!native) {
            FWap->SetCurrentLine(line);
            continue;
        }
        const QString title = c.hasTitle ? c.title : field->displayName();
        int size = c.size;
        // The title counts in bytes of the system code page, so a double-byte title of 4
        // characters counts as 8. With a display width of 20 the field wins and size is 20.
        if (size == 0)
            size = std::max(int(codepage::fromUnicode(title, codepage::systemCodePage()).size()),
                            field->displayWidth());
        TmyColumn* column = grid->Columns()->Add();
        column->identity = FWap->NextId();
        column->setField(field);
        column->title()->setAlignment(db::taCenter);
        column->title()->setCaption(title);
        // A written size never cuts the title short: size 3 with a title of 8 characters becomes
        // 8, and with c0 = 7 the column is 58 pixels wide.
        size = std::max<int>(size, int(title.size()));
        column->setWidth(c0 * size + 2);

        if (c.type == u"checkbox") {
            column->setButtonStyle(TmyColumn::cbsCheck);
        } else if (!c.lookup.isEmpty()) {
            // A lookup that cannot open (logged) leaves a plain column.
            if (db::DataSource* lookup = MyLookup(c.lookup); lookup && lookup->dataSet()) {
                db::DataSet* lds = lookup->dataSet();
                QStringList names;
                int widths = 0;
                for (int i = 0, n = lds->fieldCount(); i < n; ++i)
                    if (const db::Field* f = lds->field(i)) {
                        names << f->fieldName();
                        widths += f->displayWidth();
                    }
                const QString key = QString::number(column->identity);
                // The lookup's first field is the key and all its fields are shown: ID and NAME
                // give the key "ID" and the result "ID;NAME".
                if (!names.isEmpty())
                    column->setLookupKeyFields(names.first());
                column->setLookupResultField(names.join(u';'));
                column->setButtonStyle(TmyColumn::cbsLookup);
                column->setLookupDataSet(lds);
                column->setKeyFields(field->fieldName());
                // Display widths of 10 and 30 with w0 = 7 give 7 * 40 + 30 = 310 pixels.
                column->setDropDownWidth(w0 * widths + 30);
                // The same identity text prefixes the column's event names below, so both must
                // change together.
                column->setPickListText(key);
                for (xml::Node e : child.children()) {
                    if (!e.isElement() || !e.nameIs("onevent"))
                        continue;
                    const std::optional<QString> type = eventType(e);
                    if (!type)
                        continue;
                    TakeLine(e);
                    RegisterEvent(key + *type, e);
                    // These handlers sit on the grid, not on the column. A second lookup column
                    // with the same event sets the same handler again.
                    if (*type == u"onenter")
                        grid->OnColEnter = Handler(&TCard::DBGridColEnter);
                    else if (*type == u"onexit")
                        grid->OnColExit = Handler(&TCard::DBGridColExit);
                    else if (*type == u"oncloseup")
                        grid->OnColCloseUp = Handler(&TCard::DBGridColCloseUp);
                }
            }
        }
        // Comes last so that a custom dialog wins: it replaces the button style and the pick list
        // text that a check box or lookup set above.
        if (c.hasCustomDialog) {
            column->setButtonStyle(TmyColumn::cbsEllipsis);
            column->setPickListText(c.customDialog);
            ++editButtons;
        }
        FWap->SetCurrentLine(line);
    }
    if (!native)
        return;

    grid->OnKeyDown = Handler(&TCard::DBGridKeyDown);
    if (colours > 0) {
        // Not under the error rule of events: painting shows no dialog, the
        // grid logs what fails.
        grid->OnDrawColumnCell = [card = QPointer<TCard>(this)](QObject* s, const QRect& r, int col,
                                                                TmyColumn* column, int state) {
            if (card)
                card->DBGridDrawColumnCell(s, r, col, column, state);
        };
    }
    if (editButtons > 0)
        grid->OnEditButtonClick = Handler(&TCard::DBGridEditButtonClick);
    if (!g.parent)
        Pen.placeGrid(layout::widgetItem(grid), g.widthText);
}
