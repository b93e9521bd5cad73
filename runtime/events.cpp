// The card's timer. Not built yet: it runs nothing.
#include "runtime/mywap.h"

void TCard::DoTimer() {}
