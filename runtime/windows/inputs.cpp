// Input and selection tags: input and textarea (one handler), select.
//
// Native mode makes the control for the input's type, bound to a field of
// the current data source or, unbound, to the deck variable of its name,
// wires its events to the card's control handlers, sizes it by the card's
// character rules and places it on the current line. Outside native mode an
// input is echoed as markup and a select gives nothing.
#include "runtime/document/mywap.h"

#include "calc/myexp.h"
#include "calc/mysys.h"
#include "controls/DBEditDateTimePicker.h"
#include "controls/MyImage.h"
#include "controls/myDBLookup.h"
#include "controls/mydbctrls.h"
#include "controls/stdctrls.h"
#include "platform/rtl/sysutils.h"
#include "runtime/document/scopeguard.h"
#include "runtime/windows/myfrm.h"
#include "runtime/windows/newcontrol.h"

#include <cmath>

namespace {

using namespace controls;

// The has flags record that an attribute was written, even when it is empty. A size of 0 means not
// given, and width and height count for pictures only.
struct InputAttributes {
    QString name, value, type, field, title, lookup, color, onclick, onenter;
    double size = 0;
    int rows = 0, cols = 0, width = 0, height = 0;
    bool hasColor = false, readOnly = false, checked = false, hasOnclick = false, hasOnenter = false;
};

// What the event step tells apart.
enum class InputKind { Other, CheckBox, LookupCombo, Edit };

// The text of an unbound memo: its element's first child when that child is
// text or CDATA, as written.
QString firstChildText(xml::Node Node) {
    // Looks at the first child and no further: if an element such as onevent comes first, the memo
    // starts empty even when text follows it.
    const xml::Node c = Node.firstChild();
    if (c && (c.kind() == xml::NodeKind::Text || c.kind() == xml::NodeKind::CData))
        return c.value();
    return {};
}

// An option's caption: the text of its element, as written.
QString optionCaption(xml::Node Node) {
    QString text;
    // Joins all direct text pieces, so a caption split by a child element is kept whole, without
    // the text inside that element.
    for (xml::Node c : Node.children())
        if (c.kind() == xml::NodeKind::Text || c.kind() == xml::NodeKind::CData)
            text += c.value();
    return text;
}

// The input type a bound field decides; other fields leave the written one.
QString fieldType(const db::Field& f, const QString& written) {
    using db::FieldType;
    // A bound field's type goes before the written one: type="checkbox" on a date field still
    // makes a date control.
    const FieldType t = f.dataType();
    if (f.isDateTimeField() || t == FieldType::Date || t == FieldType::DateTime || t == FieldType::TimeStamp)
        return QStringLiteral("date");
    if (t == FieldType::Graphic)
        return QStringLiteral("graphic");
    if (t == FieldType::Memo || t == FieldType::FmtMemo || t == FieldType::WideMemo)
        return QStringLiteral("memo");
    return written;
}

} // namespace

// Settles the name and the field or variable first, then makes one control by type, wires its
// events, works out its width, binds it and places it. The later steps work on whichever control
// the type branch left in w.
void TCard::_input(xml::Node Node) {
    if (!IsNative()) {
        ParseHTML(Node);
        return;
    }
    InputAttributes a;
    ReadAttributes(Node, 0, [&](std::string_view n, QString v) {
        if (n == "name")
            a.name = std::move(v);
        else if (n == "value")
            a.value = std::move(v);
        else if (n == "type")
            a.type = std::move(v);
        else if (n == "field")
            a.field = std::move(v);
        else if (n == "size")
            a.size = rtl::StrToFloat(v);
        else if (n == "title")
            a.title = std::move(v);
        else if (n == "lookup")
            a.lookup = std::move(v);
        else if (n == "color") {
            a.color = std::move(v);
            a.hasColor = true;
        } else if (n == "readonly")
            a.readOnly = true;
        else if (n == "checked")
            a.checked = true;
        else if (n == "rows")
            a.rows = rtl::StrToInt(v);
        else if (n == "cols")
            a.cols = rtl::StrToInt(v);
        else if (n == "width")
            a.width = rtl::StrToInt(v);
        else if (n == "height")
            a.height = rtl::StrToInt(v);
        else if (n == "onclick") {
            a.onclick = std::move(v);
            a.hasOnclick = true;
        } else if (n == "onenter") {
            a.onenter = std::move(v);
            a.hasOnenter = true;
        }
        // format, autodropdown, oncustomdlg: no effect.
    });
    const bool textarea = Node.nameIs("textarea");
    // Set before the field is looked at, so a textarea bound to a date field still becomes a date
    // control.
    if (textarea)
        a.type = QStringLiteral("memo");
    // The name is also the deck variable of an unbound input and the prefix of its event names, so
    // it must be settled before either is used.
    if (a.name.isEmpty())
        a.name = u'A' + QString::number(FWap->ElementId(Node));
    TParser& ev = *FWap->Evaluator;

    // The field first: a missing one stops the card's build.
    const bool bound = !a.field.isEmpty();
    db::Field* field = nullptr;
    if (bound) {
        field = FindCardField(a.field);
        if (!field) {
            FWap->msg(QStringLiteral("Field not find: ") + a.field);
            IsExit = true;
            return;
        }
        a.type = fieldType(*field, a.type);
    } else {
        // Done before the returns below, so the variable exists even when no control is made. An
        // unbound check box sets it again further down.
        ev.SetVar(a.name, var::Variant(a.value));
    }
    // A file input ends here without a control; an unbound one has had its variable set.
    if (a.type == u"file")
        return;
    if (!WindowTag(textarea ? "textarea" : "input"))
        return;

    const TFont& font = FFont;
    // c0 and r0 are the width and height of one "0". Sizes given in characters, rows and columns
    // are multiplied by them.
    const int c0 = Measurer->textWidth(font, QStringLiteral("0"));
    const int r0 = Measurer->textHeight(font, QStringLiteral("0"));
    const controls::Services services = FWap->ControlServices();
    InputKind kind = InputKind::Other;
    QWidget* w = nullptr;
    // Creates the control, hands it the services and remembers it in w. Each type branch must call
    // this once, because the steps after the branches use w without testing it.
    auto make = [&]<class C>(const QString& name) {
        C* c = newControl<C>(NEO, RecordPanel, name);
        c->setServices(services);
        w = c;
        return c;
    };
    auto keys = [&](Control* c) {
        c->OnKeyPress = Handler(&TCard::DoEditKeyPress);
        c->OnKeyDown = Handler(&TCard::DoEditKeyDown);
    };
    // The attribute's text is kept in the control's hint, so a later setHint on the same control
    // would replace it.
    auto onEnter = [&](auto* c) {
        if (a.hasOnenter) {
            c->setHint(a.onenter);
            c->OnEnter = Handler(&TCard::DoEditEnter);
        }
    };
    auto onClick = [&](auto* c) {
        if (a.hasOnclick) {
            c->setHint(a.onclick);
            c->OnClick = Handler(&TCard::DoClick);
        }
    };

    if (a.type == u"graphic") {
        auto* g = make.operator()<TDBMyImage>(a.name);
        g->setHint(a.name);
        g->saveJpeg = true;
        g->setCompressionQuality(100);
        // Only the engine's blobs take the JPEG as it is written; the other
        // family stores the pasted bitmap with the record.
        g->setJpegWrite(Family() == TFamily::Engine);
        // Only positive sizes are applied; otherwise the picture keeps the size it was created
        // with.
        if (a.width > 0)
            g->setWidth(a.width);
        if (a.height > 0)
            g->setHeight(a.height);
    } else if (a.type == u"memo") {
        // A bound memo gets its text from the field. An unbound one shows the element's own text,
        // not the value attribute.
        if (bound) {
            auto* m = make.operator()<TDBMemo>(a.name);
            m->setHint(a.name);
            if (a.readOnly)
                m->setReadOnly(true);
        } else {
            auto* m = make.operator()<TMemo>(a.name);
            m->setScrollBars(TMemo::ssVertical);
            if (a.readOnly)
                m->setReadOnly(true);
            m->setText(firstChildText(Node));
        }
    } else if (a.type == u"checkbox") {
        kind = InputKind::CheckBox;
        Control* c = nullptr;
        if (bound) {
            auto* box = make.operator()<TDBCheckBox>(a.name);
            box->allowGrayed = false;
            // The value attribute holds the checked and the unchecked value in that order: "Y;N"
            // gives "Y" and "N". pos carries the place reached from the first scan to the second.
            // An empty second part leaves the control's own unchecked value.
            int pos = 1;
            QString part;
            ScanToken(a.value, QStringLiteral(";"), pos, part);
            box->setValueChecked(part);
            ScanToken(a.value, QStringLiteral(";"), pos, part);
            if (!part.isEmpty())
                box->setValueUnchecked(part);
            if (!a.title.isEmpty())
                box->setCaption(a.title);
            c = box;
        } else {
            auto* box = make.operator()<TCheckBox>(a.name);
            box->setAllowGrayed(false);
            // An unbound box keeps the value that stands for checked in its hint.
            if (!a.value.isEmpty())
                box->setHint(a.value);
            if (a.checked) {
                box->setChecked(true);
                // Reads the hint back instead of the attribute, so without a value attribute the
                // variable gets whatever hint the control started with.
                ev.SetVar(a.name, var::Variant(box->hint()));
            } else {
                // An unchecked box clears the variable, which was set to the value attribute
                // further up.
                ev.SetVar(a.name, var::Variant(QString()));
            }
            if (!a.title.isEmpty())
                box->setCaption(a.title);
            c = box;
        }
        keys(c);
        c->OnExit = Handler(&TCard::DoEditExit);
        // Replaces any written size. A title of 70 pixels with c0 = 7 gives 10 + 2 = 12
        // characters, so the box ends up 12 * 7 + 6 = 90 pixels wide. The max keeps a zero
        // character width from being a divisor.
        a.size = a.title.isEmpty() ? 1.0 : double(Measurer->textWidth(font, a.title)) / std::max(c0, 1) + 2;
    } else if (a.type == u"button") {
        auto* b = make.operator()<TButton>(a.name);
        b->setCaption(a.value);
        b->setTabStop(false);
        // This width lasts for an unbound button without size or rows, since the width rules below
        // start from the control's current width.
        b->setWidth(Measurer->textWidth(font, a.value) + 20);
        onClick(b);
    } else if (a.type == u"speedbutton") {
        // The caption decides the size, over a written one: "Open" gives 4 + 2 = 6 characters,
        // which is 48 pixels with c0 = 7.
        auto* b = make.operator()<TSpeedButton>(QString());
        b->setCaption(a.value);
        if (!a.value.isEmpty())
            a.size = a.value.size() + 2;
        onClick(b);
    } else if (a.type == u"date") {
        // A date without a size gets room for 14 characters, 104 pixels with c0 = 7.
        if (a.size == 0)
            a.size = 14;
        const QString mask = SessionList().value(QStringLiteral("EditMask"));
        if (bound) {
            auto* d = make.operator()<TDateTimePickerDBEdit>(a.name);
            d->AutoApplyEditMask = true;
            d->DefaultEditMask = mask;
            keys(d);
            d->OnExit = Handler(&TCard::DoEditExit);
            onEnter(d);
        } else {
            auto* d = make.operator()<TMaskEdit>(a.name);
            d->setEditMask(mask);
            d->setText(QString());
            if (!a.value.isEmpty())
                d->setText(a.value);
            keys(d);
            d->OnExit = Handler(&TCard::DoEditExit);
            onEnter(d);
        }
    } else if (!a.lookup.isEmpty()) {
        // Reached only when no type above matched, so a lookup attribute on a memo, check box,
        // button or date has no effect.
        kind = InputKind::LookupCombo;
        auto* combo = make.operator()<TDBLookupCombo>(a.name);
        // Without a source (it logged why) the combo stays an empty list.
        if (db::DataSource* source = MyLookup(a.lookup)) {
            combo->setLookupSource(source);
            if (const db::DataSet* ds = source->dataSet()) {
                QStringList names;
                int widths = 0;
                for (int i = 0, n = ds->fieldCount(); i < n; ++i)
                    if (const db::Field* f = ds->field(i)) {
                        names << f->fieldName();
                        widths += f->displayWidth();
                    }
                if (!names.isEmpty()) {
                    // The first field of the lookup is the key, and the list shows every field: ID
                    // and NAME give the display "ID;NAME".
                    combo->setLookupField(names.first());
                    combo->setLookupDisplay(names.join(u';'));
                }
                // The list is as wide as all the fields' display widths together, plus 30 pixels:
                // widths 10 and 30 with c0 = 7 give 310.
                combo->setDropDownWidth(c0 * widths + 30);
            }
        }
        // As low as the combo goes: its font decides its height.
        combo->setHeight(6);
        combo->setDropDownCount(14);
        combo->setHint(a.lookup);
        keys(combo);
        // A bound combo gets its text from the field and has an exit handler only if an onevent
        // child asks for one. An unbound combo shows the value and always has the handler.
        if (bound) {
            if (a.readOnly)
                combo->setReadOnly(true);
        } else {
            combo->setText(a.value);
            combo->OnExit = Handler(&TCard::DoEditExit);
        }
    } else {
        // Every type not matched above lands here, unknown ones included, so a misspelt type gives
        // a plain edit.
        kind = InputKind::Edit;
        // Both kinds of edit are reached through this pointer, so the password echo is set in one
        // place.
        QLineEdit* line = nullptr;
        if (bound) {
            auto* e = make.operator()<TDBEdit>(a.name);
            keys(e);
            if (a.readOnly)
                e->setReadOnly(true);
            line = e;
        } else {
            auto* e = make.operator()<TEdit>(a.name);
            keys(e);
            e->setText(a.value);
            onEnter(e);
            e->OnExit = Handler(&TCard::DoEditExit);
            line = e;
        }
        if (a.type == u"password")
            line->setEchoMode(QLineEdit::Password);
    }
    // The common interface of all the controls made above, through which height, font, colour, tab
    // stop and width are set.
    ControlBase* base = ControlBase::of(w);

    // The events its onevent children name (check boxes, combos, edits).
    // The flag that keeps check-box clicks quiet lasts while the tag binds.
    const Finally clicksBack([this] { is_click = false; });
    // onevent children of pictures, memos, buttons and dates are passed over; those controls have
    // only the events wired in their branches.
    if (kind != InputKind::Other) {
        Control* c = base->control();
        const int line = FWap->CurrentLine();
        for (xml::Node child : Node.children()) {
            if (!child.isElement() || !child.nameIs("onevent"))
                continue;
            TakeLine(child);
            // The type is interpolated before use, so it may hold a variable. A child without a
            // type is still registered, under the bare name.
            const QString type = EV(child.attribute(QStringLiteral("type")).value_or(QString()));
            FWap->SetCurrentLine(line);
            RegisterEvent(a.name + type, child);
            if (kind == InputKind::CheckBox) {
                if (type == u"onclick") {
                    // Raised only for a check box that has an onclick child, because binding can
                    // change the box's state and that must not count as a click.
                    is_click = true;
                    c->OnClick = Handler(&TCard::DoEditClick);
                }
            } else if (type == u"onenter") {
                c->OnEnter = Handler(&TCard::DoEditEnter);
            } else if (type == u"onexit") {
                c->OnExit = Handler(&TCard::DoEditExit);
            } else if (type == u"oncloseup" && kind == InputKind::LookupCombo) {
                // The cast holds because the LookupCombo kind is set only in the branch that makes
                // a TDBLookupCombo.
                static_cast<TDBLookupCombo*>(w)->OnCloseUp = Handler(&TCard::DoLookupComboCloseUp);
            }
        }
    }

    // The width by the character rules (c0 and r0 of "0" in the window's font).
    const auto chars = [&](double n) { return int(std::nearbyint(n * c0 + 6)); };
    // The first rule that fits decides, and with none the control keeps its current width. With c0
    // = 7 and r0 = 15, a size of 10 gives 76 pixels, 4 rows of 30 columns give 216 by 60, and a
    // bound field of size 20 gives 146.
    int width = w->width();
    if (bound && a.type == u"graphic") {
        // a picture keeps its size
    } else if (a.rows > 0 && (bound || a.size <= 0)) {
        // The only rule that changes the height as well. On an unbound control a positive size
        // comes before rows, and the height is then left alone.
        base->setHeight(r0 * a.rows);
        width = c0 * a.cols + 6;
    } else if (a.size > 0) {
        width = chars(a.size);
    } else if (bound && field->size > 0) {
        width = field->size * c0 + 6;
    }

    if (bound) {
        SetControlFont(*base->font(), FLabelFont);
        if (a.hasColor)
            base->setColor(HtmlColorToColor(a.color));
        // Marks the field itself, so the mark holds for other users of this field object too. It
        // has to come before the test below, which gives the control its read-only look.
        if (!Writable)
            field->readOnly = true;
        // A control that cannot take the binding stays unplaced.
        if (!SetDataSource(w, Sources[size_t(SL)]) || !SetDataField(w, field->fieldName()))
            return;
        // Binding is over, so clicks count from here on. The guard above does the same on the
        // early return and for unbound controls.
        is_click = false;
        if (a.readOnly || field->readOnly || field->calculated()) {
            // Set after the written colour, so a read-only control shows the read-only colour
            // whatever the tag asked for, and Tab skips it.
            base->setColor(FReadOnlyColor);
            base->setTabStop(false);
        }
        // Stops typing at the field's size, for string fields only.
        if (auto* e = qobject_cast<TDBEdit*>(w); e && field->isStringField())
            e->setMaxLengthSetting(field->size);
    }

    // Has to come before placing, because the pen reads the item's width and height at that
    // moment.
    base->setWidth(width);
    Pen.placeControl(layout::Kind::Input, layout::widgetItem(w));
}

// A bound select keeps its options' values in the group and is tied to the field. An unbound one
// keeps them joined in the hint and works through the deck variable of its name. Both end as one
// control on the current line.
void TCard::_select(xml::Node Node) {
    if (!IsNative())
        return;
    QString name, fieldText, title;
    int width = 0, height = 0;
    ReadAttributes(Node, 0, [&](std::string_view n, QString v) {
        if (n == "name")
            name = std::move(v);
        else if (n == "field")
            fieldText = std::move(v);
        else if (n == "title")
            title = std::move(v);
        else if (n == "width")
            width = rtl::StrToInt(v);
        else if (n == "height")
            height = rtl::StrToInt(v);
        // value: no effect
    });
    const int line = FWap->CurrentLine();
    // The options' values, each interpolated under its own line.
    const auto optionValue = [&](xml::Node child) -> std::optional<QString> {
        // No value is told apart from an empty one, because the bound branch treats the two
        // differently.
        const std::optional<QString> v = child.attribute(QStringLiteral("value"));
        if (!v)
            return std::nullopt;
        TakeLine(child);
        QString out = EV(*v);
        FWap->SetCurrentLine(line);
        return out;
    };
    // Each element child counts as an option, whatever its tag name, so the position in this list
    // is the option's index.
    QList<xml::Node> options;
    for (xml::Node child : Node.children())
        if (child.isElement())
            options << child;

    CustomRadioGroup* group = nullptr;
    if (!fieldText.isEmpty()) {
        // A missing field leaves the group out, silently.
        db::Field* field = FindCardField(fieldText);
        if (!field || !WindowTag("select"))
            return;
        auto* g = newControl<TDBRadioGroup>(NEO, RecordPanel, name);
        g->setServices(FWap->ControlServices());
        g->setCaption(title);
        g->setItemIndex(0);
        // One column per option puts all the buttons in a single row.
        g->setColumns(int(options.size()));
        g->setWidth(width);
        g->setHeight(height);
        QStringList items, values;
        // An option without a value repeats the one before it: values 1, none, 3 become 1, 1, 3.
        // If the first has none, it gets an empty value.
        QString previous;
        for (xml::Node child : options) {
            items << optionCaption(child);
            if (std::optional<QString> v = optionValue(child))
                previous = std::move(*v);
            values << previous;
        }
        g->setItems(items);
        // Items and values are matched by position, so both lists must have one entry per option.
        g->setValues(values);
        SetControlFont(*g->fontObject(), FLabelFont);
        // As with an input, a group that cannot be bound is not placed.
        if (!SetDataSource(g, Sources[size_t(SL)]) || !SetDataField(g, field->fieldName()))
            return;
        if (field->readOnly || field->calculated()) {
            g->setColor(FReadOnlyColor);
            g->setTabStop(false);
        }
        group = g;
    } else {
        if (!WindowTag("select"))
            return;
        auto* g = newControl<TRadioGroup>(NEO, RecordPanel, name);
        g->setServices(FWap->ControlServices());
        g->setCaption(title);
        // -1 leaves every button unselected at the start.
        g->setItemIndex(-1);
        g->setWidth(width);
        g->setHeight(height);
        g->OnExit = Handler(&TCard::DoEditExit);
        QStringList items, values;
        for (xml::Node child : options) {
            items << optionCaption(child);
            // Here an option without a value gets an empty one instead of the previous, and still
            // takes its place in the list.
            values << optionValue(child).value_or(QString());
            // A group without a name has no variable.
            if (values.size() == 1 && !name.isEmpty())
                FWap->Evaluator->SetVar(name, var::Variant(values.first()));
        }
        g->setItems(items);
        // The order of the values follows the items: values 1, 2 and 3 become "1;2;3", where the
        // second entry belongs to the second button.
        g->setHint(values.join(u';'));
        group = g;
    }
    Pen.placeControl(layout::Kind::Input, layout::widgetItem(group));
}
