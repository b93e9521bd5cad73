// File transfer (webcopy). Not built yet: it does nothing.
#include "runtime/mywap.h"

void TCard::_webcopy(xml::Node) {}
