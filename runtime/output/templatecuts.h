#pragma once
// The cut list of an HTML template: name=value lines, the name a block name
// followed by ".prefix" or ".suffix" (the empty block name stands for the
// text before the first and after the last marker), the value a 1-based
// character position in the template text.
#include <QString>

namespace strings {
class StringList;
}

// Appends the cut list of S to TPL: ".prefix=1"; then, for every comment
// whose lower-cased, trimmed text is a block name, "." and "prefix" or
// "suffix", the position of its "<!--" (prefix) or of its closing ">"
// (suffix); last ".suffix=" and the length of S without its leading and
// trailing blanks and control characters.
void AppendTemplateCuts(strings::StringList& TPL, const QString& S);
