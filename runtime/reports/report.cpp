// The report engine (report, output; the page element's prefix and suffix).
// Not built yet: it does nothing in any mode.
#include "runtime/document/mywap.h"

void TCard::_report(xml::Node) {}
void TCard::ParsePrefix() {}
void TCard::ParseSuffix() {}
