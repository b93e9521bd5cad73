// Cross tabulation (cross). Not built yet: it does nothing in any mode.
#include "runtime/document/mywap.h"

void TCard::_cross(xml::Node) {}
