#pragma once
// Syntax schemes of the editor's documents: the scheme a file extension
// takes, and the QScintilla lexer that colours it.
#include <QString>

class QsciLexer;
class QObject;

// The scheme of a file extension (without its dot), compared ignoring case,
// first match; "wml" is XML. Empty: no scheme.
QString SchemeForExt(const QString& ext);
// The scheme of a file name, by its extension.
QString SchemeForFile(const QString& fileName);

// The lexer of a scheme with the shared colour scheme applied, owned by
// `parent`; null for the schemes that colour nothing (Text, and VB, Rexx and
// DFM, which have no lexer here) and for no scheme.
QsciLexer* LexerForScheme(const QString& scheme, QObject* parent);
