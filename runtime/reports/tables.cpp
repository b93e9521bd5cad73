// Tables (table, tr, th, td). Not built yet: they do nothing in any mode.
#include "runtime/document/mywap.h"

void TCard::_table(xml::Node) {}
void TCard::_tr(xml::Node) {}
void TCard::_td(xml::Node) {}
