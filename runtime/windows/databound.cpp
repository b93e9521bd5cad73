// The data grid tag (dbgrid). Not built yet: it does nothing in any mode.
#include "runtime/document/mywap.h"

void TCard::_dbgrid(xml::Node) {}
