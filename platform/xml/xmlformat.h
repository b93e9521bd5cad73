#pragma once
// Indents a markup text one item per line without changing anything but the
// whitespace between items. Every item (declaration, document type with its
// internal subset, start, end and empty-element tags with their attributes,
// quotes and references, comments, CDATA sections, processing instructions)
// is copied exactly as written; a serializer that rebuilds the text from the
// parsed tree would rewrite references and quotes, and so the deck's text.
//
//  - each item at document level, and each child of an element that holds no
//    non-blank text, starts its own line, indented two spaces per depth;
//  - an element that directly holds non-blank text (judged on the source: a
//    reference is not blank) is copied whole, start tag to end tag, on the
//    line where it starts;
//  - whitespace-only text between items is dropped (loading drops it too),
//    and an element holding only whitespace is written "<c></c>";
//  - every line, the last one too, ends with `lineEnd`.
#include "platform/xml/xml.h"

#include <QString>

namespace xml {

// Checks the text with Document::loadFromString first: false (with the
// load's error) for a text that does not load, and *out is untouched.
bool formatMarkup(const QString& text, const QString& lineEnd, QString* out, LoadError* error = nullptr);

} // namespace xml
