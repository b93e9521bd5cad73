// The report engine (report, output) and the band parts of an element.
// The report itself is not built yet: it does nothing in any mode.
#include "runtime/document/mywap.h"

void TCard::_report(xml::Node) {}

void TCard::ParsePrefix(xml::Node Node) {
    Enable = true;
    ParseBlock(Node);
}

void TCard::ParseSuffix(xml::Node Node) {
    Enable = false;
    ParseBlock(Node);
}
