// Text styles and fonts (b, big, em, i, s, small, strong, u, n; font). Not
// built yet: they do nothing in any mode.
#include "runtime/mywap.h"

void TCard::_text(xml::Node) {}
void TCard::_font(xml::Node) {}
