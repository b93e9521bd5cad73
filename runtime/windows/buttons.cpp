// Buttons, links and images (a, anchor, img, do, onevent, open, opendialog,
// go, prev, refresh). Not built yet: they do nothing in any mode.
#include "runtime/document/mywap.h"

void TCard::_a(xml::Node) {}
void TCard::_anchor(xml::Node) {}
void TCard::_img(xml::Node) {}
void TCard::_do(xml::Node) {}
void TCard::_onevent(xml::Node) {}
void TCard::_opendialog(xml::Node) {}
void TCard::_go(xml::Node) {}
void TCard::_prev(xml::Node) {}
void TCard::_refresh(xml::Node) {}
