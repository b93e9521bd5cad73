#include "platform/xml/xmlformat.h"

#include <gtest/gtest.h>

namespace {

// The formatted text, or "error LINE:COLUMN: MESSAGE" (UTF-8, for readable failures).
std::string format(const QString& text, const QString& eol = QStringLiteral("\n")) {
    QString out = QStringLiteral("(unchanged)");
    xml::LoadError err;
    if (!xml::formatMarkup(text, eol, &out, &err))
        return QStringLiteral("error %1:%2: %3").arg(err.line).arg(err.column).arg(err.message).toStdString();
    return out.toStdString();
}

struct FormatCase {
    const char* text;
    const char* formatted;
};

TEST(XmlFormat, OneItemPerLineIndentedTwoSpacesItemsCopiedAsWritten) {
    const FormatCase cases[] = {
        {"<a><b>t</b><c/></a>", "<a>\n  <b>t</b>\n  <c/>\n</a>\n"},
        // references and quotes exactly as written
        {"<a><b>&amp;</b><b>&#65;</b><b>&lt;</b></a>", "<a>\n  <b>&amp;</b>\n  <b>&#65;</b>\n  <b>&lt;</b>\n</a>\n"},
        {"<a><b t='say \"hi\"' u = \"x&#10;y\"/></a>", "<a>\n  <b t='say \"hi\"' u = \"x&#10;y\"/>\n</a>\n"},
        {"<a><![CDATA[ <x> & ]]><!-- c  d --></a>", "<a>\n  <![CDATA[ <x> & ]]>\n  <!-- c  d -->\n</a>\n"},
        {"<!DOCTYPE a [\n<!ENTITY co \"Tarvesk &amp; Co\"> <!-- ] > -->\n]><a><b>&co;</b></a>",
         "<!DOCTYPE a [\n<!ENTITY co \"Tarvesk &amp; Co\"> <!-- ] > -->\n]>\n<a>\n  <b>&co;</b>\n</a>\n"},
        // an element holding non-blank text is copied whole, line breaks and all
        {"<a><p>Hello <b>x</b> world</p></a>", "<a>\n  <p>Hello <b>x</b> world</p>\n</a>\n"},
        {"<a>\n<p>one\n  <b> x </b>\ntwo</p>\n</a>", "<a>\n  <p>one\n  <b> x </b>\ntwo</p>\n</a>\n"},
        // a reference is not blank
        {"<p><b>x</b>&#32;<i>y</i></p>", "<p><b>x</b>&#32;<i>y</i></p>\n"},
        {"<a><b/>&#10;<c/></a>", "<a><b/>&#10;<c/></a>\n"},
        // whitespace between items goes; whitespace-only content too
        {"  <a>\n\n\t<c>  </c>\r\n  <d></d>\n</a>\n\n", "<a>\n  <c></c>\n  <d></d>\n</a>\n"},
        {"<?xml version=\"1.0\"?>\n<!--x--><?pi a?><wml><card id=\"a\"><p>t</p></card></wml><!--y-->",
         "<?xml version=\"1.0\"?>\n<!--x-->\n<?pi a?>\n<wml>\n  <card id=\"a\">\n    <p>t</p>\n  </card>\n</wml>\n<!--y-->\n"},
        // end tags as written, attributes over several lines kept
        {"<a\n  x=\"1\"><b ></b ></a >", "<a\n  x=\"1\">\n  <b ></b >\n</a >\n"},
        {"<a>\u4e2d<b/></a>", "<a>\u4e2d<b/></a>\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format(QString::fromUtf8(c.text)), c.formatted) << c.text;
        // formatting what was formatted changes nothing
        EXPECT_EQ(format(QString::fromUtf8(c.formatted)), c.formatted) << c.text;
    }
}

TEST(XmlFormat, LinesEndAsAskedTheLastOneToo) {
    EXPECT_EQ(format("<a>\r\n<b/></a>", "\r\n"), "<a>\r\n  <b/>\r\n</a>\r\n");
    EXPECT_EQ(format("<a><b/></a>", "\r"), "<a>\r  <b/>\r</a>\r");
    // a byte-order mark stays in front
    EXPECT_EQ(format(QString(QChar(0xFEFF)) + "<a><b/></a>"), "\xEF\xBB\xBF<a>\n  <b/>\n</a>\n");
}

TEST(XmlFormat, TextThatDoesNotLoadIsRefusedWithTheLoadError) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a><b></a>", "error 1:9: Start-end tags mismatch"},
        {"<a>&nbsp;</a>", "error 1:4: Undeclared entity 'nbsp'"},
        {"", "error 1:1: No document element found"},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(format(text), want) << text;
}

} // namespace
