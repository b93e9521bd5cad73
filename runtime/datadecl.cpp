// Data declarations (datasource; dbtable, dbquery, msquery; insert). Not
// built yet: they do nothing.
#include "runtime/mywap.h"

void TCard::_datasource(xml::Node) {}
void TCard::_dbquery(xml::Node) {}
void TCard::_insert(xml::Node) {}
