// Framed output (print, preview, spreadsheet). Not built yet: such a card
// produces nothing.
#include "runtime/mywap.h"

void TCard::RunFramed(const TPrintJob&) {}
