// File transfer (webcopy). Not built yet: it does nothing.
#include "runtime/document/mywap.h"

void TCard::_webcopy(xml::Node) {}
