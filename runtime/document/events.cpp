// The card's timer. Not built yet: it runs nothing.
#include "runtime/document/mywap.h"

void TCard::DoTimer() {}
