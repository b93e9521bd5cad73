// Dialog, property, registry and output statements (alert, sleep, prompt,
// confirm, copy, getprop, setprop, getreg, setreg, bug, out; author,
// authorization, permission). Not built yet: they do nothing.
#include "runtime/document/mywap.h"

void TCard::_alert(xml::Node) {}
void TCard::_sleep(xml::Node) {}
void TCard::_prompt(xml::Node) {}
void TCard::_confirm(xml::Node) {}
void TCard::_copy(xml::Node) {}
void TCard::_getprop(xml::Node) {}
void TCard::_setprop(xml::Node) {}
void TCard::_getreg(xml::Node) {}
void TCard::_setreg(xml::Node) {}
void TCard::_bug(xml::Node) {}
void TCard::_out(xml::Node) {}
void TCard::_authorization(xml::Node) {}
