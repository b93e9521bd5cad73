// Input and selection tags (input, textarea, select). Not built yet: they do
// nothing in any mode.
#include "runtime/document/mywap.h"

void TCard::_input(xml::Node) {}
void TCard::_select(xml::Node) {}
