// Method calls on components (call, invoke). Not built yet: they do nothing.
#include "runtime/document/mywap.h"

void TCard::_call(xml::Node) {}
void TCard::_invoke(xml::Node) {}
