// Card menus (mainmenu, menuitem). Not built yet: they do nothing in any mode.
#include "runtime/document/mywap.h"

void TCard::_mainmenu(xml::Node) {}
void TCard::_menuitem(xml::Node) {}
