// The native card window. Not built yet: no window is made and the card's
// statements do not run on it.
#include "runtime/mywap.h"

bool TCard::ParseForm(xml::Node) { return false; }
