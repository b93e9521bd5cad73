// Positional text import and export (import, export) and the text-file
// device. Not built yet: they do nothing.
#include "runtime/mywap.h"

void TCard::_import(xml::Node) {}
void TCard::_export(xml::Node) {}
void TCard::RunTextFile() {}
