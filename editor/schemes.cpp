#include "editor/schemes.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerlua.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexertcl.h>
#include <Qsci/qscilexerxml.h>

namespace {

struct ExtScheme {
    const char* ext;
    const char* scheme;
};

constexpr ExtScheme kSchemes[] = {
    {"cpp", "CPP"},      {"hpp", "CPP"},     {"cxx", "CPP"},     {"h", "CPP"},   {"c", "C"},
    {"js", "JavaScript"}, {"vb", "VB"},       {"pl", "Perl"},     {"pm", "Perl"}, {"py", "Python"},
    {"tcl", "TCL"},      {"html", "HTML"},   {"htm", "HTML"},    {"xml", "XML"}, {"php", "PHP"},
    {"asp", "ASP_VB"},   {"lua", "Lua"},     {"rex", "Rexx"},    {"dfm", "DFM"}, {"pas", "Pascal"},
    {"css", "CSS"},      {"txt", "Text"},    {"log", "Text"},    {"sql", "SQL"}, {"wml", "XML"},
};

// The colour scheme every document shares: one fixed-pitch font over the
// lexers' own colours.
void applyColourScheme(QsciLexer* lexer) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    lexer->setDefaultFont(font);
    lexer->setFont(font, -1);
}

} // namespace

QString SchemeForExt(const QString& ext) {
    for (const ExtScheme& e : kSchemes)
        if (ext.compare(QLatin1String(e.ext), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(e.scheme);
    return {};
}

QString SchemeForFile(const QString& fileName) {
    return SchemeForExt(QFileInfo(fileName).suffix());
}

QsciLexer* LexerForScheme(const QString& scheme, QObject* parent) {
    QsciLexer* lexer = nullptr;
    if (scheme == u"XML")
        lexer = new QsciLexerXML(parent);
    else if (scheme == u"HTML" || scheme == u"PHP" || scheme == u"ASP_VB")
        lexer = new QsciLexerHTML(parent);  // it colours embedded PHP and ASP as well
    else if (scheme == u"CPP" || scheme == u"C")
        lexer = new QsciLexerCPP(parent);
    else if (scheme == u"JavaScript")
        lexer = new QsciLexerJavaScript(parent);
    else if (scheme == u"Perl")
        lexer = new QsciLexerPerl(parent);
    else if (scheme == u"Python")
        lexer = new QsciLexerPython(parent);
    else if (scheme == u"TCL")
        lexer = new QsciLexerTCL(parent);
    else if (scheme == u"Lua")
        lexer = new QsciLexerLua(parent);
    else if (scheme == u"Pascal")
        lexer = new QsciLexerPascal(parent);
    else if (scheme == u"CSS")
        lexer = new QsciLexerCSS(parent);
    else if (scheme == u"SQL")
        lexer = new QsciLexerSQL(parent);
    if (lexer)
        applyColourScheme(lexer);
    return lexer;
}
