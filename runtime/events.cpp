// Event dispatch: event blocks by key and the card's timer. Not built yet:
// they run nothing.
#include "runtime/mywap.h"

void TCard::DoEvent(const QString&) {}
void TCard::DoTimer() {}
