// Layout and container tags: label and the text between tags, br, p,
// fieldset, pagecontrol, tabsheet.
//
// Built so far: the text of a label or text node in HTML output. Native
// labels, the spreadsheet cell of a label and the other tags of this family
// do nothing yet in any mode.
#include "runtime/mywap.h"

void TCard::_label(xml::Node Node) {
    QString text;
    if (Node.kind() == xml::NodeKind::Text) {
        text = Node.value();
    } else {
        for (xml::Node c : Node.children())
            if (c.kind() == xml::NodeKind::Text || c.kind() == xml::NodeKind::CData)
                text += c.value();
    }
    if (text.isEmpty())
        return;
    text = EV(text);
    // id or name (the component name) and title have no effect on text.
    ReadAttributes(Node, NoLine, [](std::string_view, QString) {});
    if (IsNative())
        return;
    FWap->HTML += text;
}

void TCard::_br(xml::Node) {}
void TCard::_p(xml::Node) {}
void TCard::_fieldset(xml::Node) {}
void TCard::_pagecontrol(xml::Node) {}
void TCard::_tabsheet(xml::Node) {}
