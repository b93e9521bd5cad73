// Layout and container tags: label and the text between tags, br, p,
// fieldset, pagecontrol, tabsheet.
#include "runtime/document/mywap.h"

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/workbook.h"
#include "runtime/document/scopeguard.h"
#include "runtime/windows/myfrm.h"
#include "runtime/windows/newcontrol.h"

#include <QLabel>
#include <QPalette>

void TCard::_label(xml::Node Node) {
    const bool element = Node.isElement();
    // A text run of a band is read and interpolated for every record: into
    // storage the last one left (taken, so that a label run meanwhile gets
    // none of it).
    QString text = element ? Node.contentText(xml::Node::TextRule::Joined) : std::move(FLabelText);
    QString spare = element ? QString() : std::move(FLabelSpare);
    const Finally keep([&] {
        if (!element) {
            FLabelText = std::move(text);
            FLabelSpare = std::move(spare);
        }
    });
    if (!element)
        Node.readValue(text);
    if (text.isEmpty())
        return;
    QString name;
    if (element) {
        ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
            if (a == "id" || a == "name")
                name = std::move(v);
        });
        text = EV(text);
    } else if (rtl::IndexOfChar(text, u'$') >= 0) {  // a text run has no attributes
        spare.truncate(0);
        AppendEV(spare, text);
        std::swap(text, spare);
    }
    if (IsNative()) {
        if (!WindowTag("label"))
            return;
        text = rtl::TrimLeft(text);
        const int w = Measurer->textWidth(FLabelFont, text);
        auto* label = newControl<QLabel>(NEO, RecordPanel, name);
        // Data is shown as it is, never as markup; "&" is no accelerator.
        label->setTextFormat(Qt::PlainText);
        label->setFont(FLabelFont);
        if (FLabelFont.Color != clWindowText) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ColorToQColor(FLabelFont.Color));
            label->setPalette(palette);
        }
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setText(text);
        // The platform's label keeps its height (auto-size off): a line end
        // that closes the text, as in text written up to a closing tag on its
        // own line, does not make it a line taller.
        qsizetype lines = text.size();
        while (lines > 0 && (text[lines - 1] == u'\n' || text[lines - 1] == u'\r'))
            --lines;
        label->resize(w, Measurer->textHeight(FLabelFont, text.left(lines)));
        Pen.placeLabel(layout::widgetItem(label), w);
        return;
    }
    if (IsSheet() && FWap->Excelid)
        WriteCell(Row + 1, Col + 1, text);
    FWap->HTML += text;
}

void TCard::_br(xml::Node Node) {
    if (IsNative()) {
        ParseBR();
        return;
    }
    ParseHTML(Node);
    if (IsSheet()) {
        Row += 1;
        Col = 0;
    }
}

void TCard::_p(xml::Node Node) {
    if (!IsNative()) {
        ParseHTML(Node);
        return;
    }
    QString align = QStringLiteral("left");
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "align")
            align = std::move(v);
    });
    // Without a record panel the children still run; only the layout is lost.
    const bool placed = WindowTag("p");
    if (placed)
        Pen.beginParagraph(align);
    for (xml::Node c : Node.children()) {
        if (IsExit)
            break;
        ParseStatement(c);
    }
    if (placed)
        Pen.endParagraph();
}

void TCard::_fieldset(xml::Node Node) {
    if (!IsNative()) {
        ParseHTML(Node);
        return;
    }
    ReadAttributes(Node, 0, [](std::string_view, const QString&) {});  // id, align: no effect
    const bool placed = WindowTag("fieldset");
    // Each field set fills in its own marker, also around a nested one.
    const int marker = placed ? Pen.beginFieldSet() : -1;
    for (xml::Node c : Node.children()) {
        if (IsExit)
            break;
        ParseStatement(c);
    }
    if (placed)
        Pen.endFieldSet(marker);
}

void TCard::_pagecontrol(xml::Node Node) {
    QString name;
    int active = 0;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name")
            name = std::move(v);
        else if (a == "activepageindex")
            active = rtl::StrToInt(v);
    });
    const bool native = IsNative() && WindowTag("pagecontrol");
    if (native && Enable) {
        PageControl = newControl<TPageControl>(NEO, RecordPanel, name);
        AlignClient(RecordPanel, PageControl, 0);
        Pen.markers.add(layout::Kind::PageControl);
    }
    ParseBlock(Node);
    if (native && Enable) {
        if (active > 0 && PageControl)
            PageControl->setCurrentIndex(active);
        Pen.markers.add(layout::Kind::EndPageControl);
    }
}

void TCard::_tabsheet(xml::Node Node) {
    QString name, caption;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "name")
            name = std::move(v);
        else if (a == "caption")
            caption = std::move(v);
    });
    bool native = IsNative() && WindowTag("tabsheet");
    if (native && Enable && !PageControl) {
        // A sheet needs a page control to go on; its content stays where it is.
        FWap->msg(QStringLiteral("tabsheet ignored: no pagecontrol before it"));
        native = false;
    }
    if (native && Enable) {
        auto* sheet = newControl<QWidget>(PageControl, PageControl, name);
        PageControl->addTab(sheet, caption);
        TabSheet = sheet;
        auto* panel = newControl<QFrame>(NEO, sheet, QString());
        panel->setFrameShape(QFrame::NoFrame);
        AlignClient(sheet, panel, TMyForm::kRecordMargin);
        RecordPanel = panel;
        const QSize extra = PageControl->sheetExtra();
        Pen.beginTabSheet(extra.width() + 2 * TMyForm::kRecordMargin,
                          extra.height() + 2 * TMyForm::kRecordMargin);
    }
    ParseBlock(Node);
    if (native && Enable)
        Pen.endTabSheet();
}
