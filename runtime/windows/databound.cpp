// The data grid and navigator tags (dbgrid, navigator, dbnavigator). Not
// built yet: they do nothing in any mode.
#include "runtime/document/mywap.h"

void TCard::_dbgrid(xml::Node) {}
void TCard::_navigator(xml::Node) {}
