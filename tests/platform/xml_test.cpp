#include "platform/xml/xml.h"
#include "platform/rtl/inputlimits.h"

#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace {

// "kind:name-or-value" of every node below `n`, depth first, nested in [].
QString shape(xml::Node n) {
    QString out;
    for (xml::Node c : n.children()) {
        if (!out.isEmpty())
            out += u' ';
        switch (c.kind()) {
        case xml::NodeKind::Element: out += "E:" + c.name(); break;
        case xml::NodeKind::Text: out += "T:" + c.value(); break;
        case xml::NodeKind::CData: out += "C:" + c.value(); break;
        case xml::NodeKind::Comment: out += "M:" + c.value(); break;
        case xml::NodeKind::Declaration: out += "D:" + c.name(); break;
        case xml::NodeKind::Doctype: out += "Y"; break;
        default: out += "?"; break;
        }
        if (c.hasChildren())
            out += "[" + shape(c) + "]";
    }
    return out;
}

struct LoadCase {
    const char* text;
    const char* shape;
};

TEST(XmlDocument, KeepsDeclarationCommentsCdataAndTextRunsDropsBlankText) {
    const LoadCase cases[] = {
        {"<?xml version=\"1.0\"?>\r\n<wml>\r\n  <card/>\r\n</wml>", "D:xml E:wml[E:card]"},
        {"<!-- head -->\n<wml><!--c--><![CDATA[ x ]]>  <p>a &amp; b</p>\n\t</wml>\n<!--tail-->",
         "M: head  E:wml[M:c C: x  E:p[T:a & b]] M:tail"},
        {"<a>one<b/>two</a>", "E:a[T:one E:b T:two]"},
        {"<a>\n  text\n</a>", "E:a[T:\n  text\n]"},
        {"<a>&#x4E2D;&#25991;&lt;&gt;&apos;&quot;</a>", "E:a[T:\u4e2d\u6587<>'\"]"},
        {"<!DOCTYPE a [<!ENTITY co \"Tarvesk &amp; Co\"><!ENTITY r \"&co;!\">]><a t=\"&r;\">&r;</a>",
         "Y E:a[T:Tarvesk & Co!]"},
        {"<a>\r\nx\ry</a>", "E:a[T:\nx\ny]"},
    };
    for (const auto& c : cases) {
        xml::Document doc;
        xml::LoadError err;
        ASSERT_TRUE(doc.loadFromString(QString::fromUtf8(c.text), &err)) << c.text << ": " << err.message.toStdString();
        EXPECT_EQ(shape(doc.documentNode()), QString::fromUtf8(c.shape)) << c.text;
    }
}

TEST(XmlDocument, DeclaredEntityIsExpandedInAttributeValues) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromString("<!DOCTYPE a [<!ENTITY n \"x\ty\">]><a t=\"&n;-&amp;n;\" u='a\r\nb'/>"));
    const xml::Node a = doc.documentElement();
    EXPECT_EQ(a.attribute("t").value_or("?"), "x y-&n;");
    EXPECT_EQ(a.attribute("u").value_or("?"), "a b");
}

struct BadCase {
    const char* text;
    int line;
    int column;
    const char* message;  // part of the message
};

TEST(XmlDocument, RefusesWhatAnXml10ParserRefusesWithItsPosition) {
    const BadCase cases[] = {
        // pugixml's own errors
        {"<a>\n  <b>\n</a>", 3, 3, "mismatch"},
        {"<a x=1/>", 1, 6, "attribute"},
        {"", 1, 1, "No document element"},
        {"<?xml version=\"1.0\"?>\n", 2, 1, "No document element"},
        // checks pugixml does not make
        {"<a x=\"1\"\n   x=\"2\"/>", 2, 4, "Duplicate attribute 'x'"},
        {"<a/>\n<b/>", 2, 1, "More than one root element"},
        {"<a/>\ntail", 2, 1, "Text outside the root element"},
        {"lead<a/>", 1, 1, "Text outside the root element"},
        {"<a/><![CDATA[x]]>", 1, 5, "CDATA section outside"},
        {"<a>\n x &nbsp;</a>", 2, 4, "Undeclared entity 'nbsp'"},
        {"<a t=\"&foo;\"/>", 1, 7, "Undeclared entity 'foo'"},
        {"<a>fish & chips</a>", 1, 9, "'&'"},
        {"<a>&amp</a>", 1, 4, "without ';'"},
        {"<a>&#xZZ;</a>", 1, 4, "character reference"},
        {"<a>&#1;</a>", 1, 4, "character reference"},
        {"<a t=\"1 < 2\"/>", 1, 9, "'<' in attribute value"},
        {"<a>x ]]> y</a>", 1, 6, "']]>' in text"},
        {"<a><!-- a -- b --></a>", 1, 11, "'--' in comment"},
        {"\n<?xml version=\"1.0\"?><a/>", 2, 1, "XML declaration"},
        {"<a>\x01</a>", 1, 4, "Invalid character"},
        {"<!DOCTYPE a [<!ENTITY m \"<b/>\">]><a>&m;</a>", 1, 37, "markup"},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM \"e.xml\">]><a>&e;</a>", 1, 45, "External entity"},
        // columns count characters, not bytes
        {"<a>\n\xe4\xb8\xad\xe6\x96\x87 &x;</a>", 2, 4, "Undeclared entity 'x'"},
        // the earliest fault wins, also when pugixml fails later on
        {"<a x='1' x='2'>\n<b></c></a>", 1, 10, "Duplicate attribute"},
    };
    for (const auto& c : cases) {
        xml::Document doc;
        xml::LoadError err;
        EXPECT_FALSE(doc.loadFromString(QString::fromUtf8(c.text), &err)) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text << ": " << err.message.toStdString();
        EXPECT_EQ(err.column, c.column) << c.text << ": " << err.message.toStdString();
        EXPECT_TRUE(err.message.contains(QString::fromUtf8(c.message))) << c.text << ": " << err.message.toStdString();
        EXPECT_FALSE(doc.isActive());
        EXPECT_TRUE(doc.documentElement().isNull());
    }
}

// Elements inside one another load up to the bound; the first one past it
// is refused at its "<", and the checks of the elements before it and of
// their siblings after the nesting still run.
TEST(XmlDocument, NestingBeyondTheBoundIsRefusedAtThePositionOfTheElement) {
    const int n = limits::kMarkupDepth;
    auto deck = [](int depth, const QString& after) {
        return QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth - 1) + after +
               QStringLiteral("</a>");
    };
    xml::Document doc;
    xml::LoadError err;
    EXPECT_TRUE(doc.loadFromString(deck(n, QString()), &err)) << err.message.toStdString();
    EXPECT_FALSE(doc.loadFromString(deck(n, QStringLiteral("<b x='1' x='2'/>")), &err));
    EXPECT_EQ(err.message, QStringLiteral("Duplicate attribute 'x'"));
    EXPECT_FALSE(doc.loadFromString(deck(n + 1, QString()), &err));
    EXPECT_EQ(err.message, QStringLiteral("Elements nested too deep"));
    EXPECT_EQ(err.line, 1);
    EXPECT_EQ(err.column, 3 * n + 1);
    EXPECT_FALSE(doc.loadFromString(QStringLiteral("<a>\n").repeated(100000) + QStringLiteral("</a>").repeated(100000), &err));
    EXPECT_EQ(err.message, QStringLiteral("Elements nested too deep"));
    EXPECT_EQ(err.line, n + 1);
    EXPECT_EQ(err.column, 1);
}

// NUL is no character of XML wherever it stands (the parser would have ended
// the text there); a fault before it is reported first.
TEST(XmlDocument, ANulIsRefusedAtItsPosition) {
    struct Case {
        QByteArray text;
        int line, column;
        const char* message;
    } cases[] = {
        {QByteArray("\0<a>\n</a>\n", 10), 1, 1, "Invalid character"},
        {QByteArray("<a>\n</a>\0", 9), 2, 5, "Invalid character"},
        {QByteArray("<a>\nx\0y</a>", 11), 2, 2, "Invalid character"},
        {QByteArray("<a t=\"\0\"/>", 10), 1, 7, "Invalid character"},
        {QByteArray("<a x='1' x='2'>\0</a>", 20), 1, 10, "Duplicate attribute 'x'"},
    };
    for (const auto& c : cases) {
        xml::Document doc;
        xml::LoadError err;
        EXPECT_FALSE(doc.loadFromString(QString::fromUtf8(c.text), &err)) << c.text.toHex().constData();
        EXPECT_EQ(err.line, c.line) << c.text.toHex().constData() << ": " << err.message.toStdString();
        EXPECT_EQ(err.column, c.column) << c.text.toHex().constData() << ": " << err.message.toStdString();
        EXPECT_EQ(err.message, QString::fromUtf8(c.message)) << c.text.toHex().constData();
        EXPECT_FALSE(doc.isActive());
    }
}

// Entities expand within one budget for the whole document, whatever text
// runs and attribute values spend it: a use of about 2 MB eight times loads,
// nine times not (at the ninth).
TEST(XmlDocument, EntityExpansionHasOneBudgetPerDocument) {
    QString dtd = QStringLiteral("<!DOCTYPE a [<!ENTITY e0 \"%1\">").arg(QString(200, u'x'));
    for (int i = 1; i <= 4; ++i)
        dtd += QStringLiteral("<!ENTITY e%1 \"%2\">").arg(i).arg(QStringLiteral("&e%1;").arg(i - 1).repeated(10));
    dtd += QStringLiteral("]>\n");
    auto deck = [&](int uses) {
        QString body;
        for (int i = 0; i < uses; ++i)
            body += i % 2 ? QStringLiteral("<b t=\"&e4;\"/>\n") : QStringLiteral("<b>&e4;</b>\n");
        return dtd + QStringLiteral("<a>\n") + body + QStringLiteral("</a>");
    };
    xml::Document doc;
    xml::LoadError err;
    EXPECT_TRUE(doc.loadFromString(deck(8), &err)) << err.message.toStdString();
    EXPECT_FALSE(doc.loadFromString(deck(9), &err));
    EXPECT_EQ(err.message, QStringLiteral("Entity 'e0' expands too far"));
    EXPECT_EQ(err.line, 2 + 9);
}

TEST(XmlDocument, FailedLoadEmptiesAnEarlierDocument) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromString("<a/>"));
    EXPECT_FALSE(doc.loadFromString("<a><b></a>"));
    EXPECT_FALSE(doc.isActive());
    EXPECT_TRUE(doc.documentNode().isNull());
}

TEST(XmlNode, AttributesInDocumentOrderAbsentReadsNull) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromString("<card id=\"main\" title=\"\" type=\"sub\"/>"));
    xml::Node card = doc.documentElement();
    QStringList names;
    for (xml::Attribute a : card.attributes())
        names << a.name() + "=" + a.value();
    EXPECT_EQ(names, QStringList({"id=main", "title=", "type=sub"}));
    EXPECT_EQ(card.attributeCount(), 3);
    EXPECT_FALSE(card.attribute("ID").has_value());  // names compare exactly
    ASSERT_TRUE(card.attribute("title").has_value());
    EXPECT_TRUE(card.attribute("title")->isEmpty());

    card.setAttribute("title", "Main");  // replaces in place
    card.setAttribute("yy", "3");        // appends
    card.addAttribute("id", "other");    // appends even when present
    names.clear();
    for (xml::Attribute a : card.attributes())
        names << a.name() + "=" + a.value();
    EXPECT_EQ(names, QStringList({"id=main", "title=Main", "type=sub", "yy=3", "id=other"}));
    EXPECT_EQ(card.attribute("id").value_or(""), "main");
    // The raw form answers the same: the first of the name, absent as null.
    EXPECT_EQ(card.attributeUtf8("id").value_or("?"), "main");
    EXPECT_EQ(card.attributeUtf8("yy").value_or("?"), "3");
    EXPECT_FALSE(card.attributeUtf8("ID").has_value());
    EXPECT_FALSE(card.attributeUtf8("y").has_value());
    EXPECT_FALSE(xml::Node().attributeUtf8("id").has_value());
}

TEST(XmlNode, ContentTextJoinsTheTextChildrenOrTakesTheFirst) {
    const struct {
        const char* xml;
        const char* joined;
        const char* first;
    } cases[] = {
        {"<e>  total  </e>", "  total  ", "  total  "},
        {"<e>a<b>x</b>c</e>", "ac", "a"},
        {"<e>a<![CDATA[<b>]]>c</e>", "a<b>c", "a"},
        {"<e><b>x</b>c</e>", "c", ""},
        {"<e><!--note-->c</e>", "c", ""},
        {"<e/>", "", ""},
    };
    for (const auto& c : cases) {
        xml::Document doc;
        ASSERT_TRUE(doc.loadFromString(QString::fromUtf8(c.xml))) << c.xml;
        const xml::Node e = doc.documentElement();
        EXPECT_EQ(e.contentText(xml::Node::TextRule::Joined), QString::fromUtf8(c.joined)) << c.xml;
        EXPECT_EQ(e.contentText(xml::Node::TextRule::FirstChild), QString::fromUtf8(c.first)) << c.xml;
    }
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromString("<e>t</e>"));
    const xml::Node text = doc.documentElement().firstChild();
    EXPECT_EQ(text.contentText(xml::Node::TextRule::Joined), "t");  // a text node is its own text
}


// Reading texts one after the other into one string gives each as value()
// does, a long one after a short one and back, a leading byte-order mark
// as value() reads it; a copy
// taken of the string keeps the text it had.
TEST(XmlNode, ReadValueIntoOneStringGivesEachText) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromString(QString::fromUtf8("<e><a>short</a><a>a longer text, 客戶 ü 😀</a><a>\xEF\xBB\xBFmark</a>"
                                                     "<a><![CDATA[<x>]]></a><a>s</a><a/></e>")));
    QString into;
    QString kept;
    for (const xml::Node a : doc.documentElement().children()) {
        const xml::Node text = a.firstChild();
        text.readValue(into);
        EXPECT_EQ(into, text.value());
        EXPECT_EQ(into.size(), text.value().size());
        if (kept.isEmpty()) {
            kept = into;
            continue;
        }
        EXPECT_EQ(kept, "short");
    }
    EXPECT_TRUE(into.isEmpty());  // the element without text: a null node
}
TEST(XmlNode, AppendElementOnlyToAnElement) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromString("<layout><site/><!--x--></layout>"));
    xml::Node root = doc.documentElement();
    xml::Node app = root.appendElement("application");
    ASSERT_FALSE(app.isNull());
    app.setAttribute("left", "7");
    EXPECT_EQ(root.childCount(), 3);
    EXPECT_EQ(root.lastChild(), app);
    EXPECT_EQ(app.name(), "application");
    EXPECT_EQ(root.child(2).attribute("left").value_or(""), "7");
    EXPECT_TRUE(root.child(1).appendElement("x").isNull());  // a comment holds none
    EXPECT_TRUE(doc.documentNode().appendElement("second").isNull());
    EXPECT_TRUE(xml::Node().appendElement("x").isNull());
    EXPECT_EQ(doc.documentNode().childCount(), 1);
}

TEST(XmlNode, ChildrenByIndexAndPosition) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromString("<w><a/>t<!--c--><b/></w>"));
    const xml::Node w = doc.documentElement();
    ASSERT_EQ(w.childCount(), 4);
    EXPECT_EQ(w.child(0).name(), "a");
    EXPECT_EQ(w.child(1).kind(), xml::NodeKind::Text);
    EXPECT_EQ(w.child(3).name(), "b");
    EXPECT_TRUE(w.child(4).isNull());
    EXPECT_TRUE(w.child(-1).isNull());
    EXPECT_EQ(w.child(3).indexInParent(), 3);
    EXPECT_EQ(w.indexInParent(), 0);
    EXPECT_EQ(doc.documentNode().indexInParent(), -1);
    EXPECT_EQ(w.child(2).parent(), w);
    EXPECT_TRUE(w.child(3).nameIs("b"));
}

// Two handles of one element key one entry; every element its own.
TEST(XmlNode, HandlesOfOneNodeKeyOneHashEntry) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromString("<w><a/><a/><b/></w>"));
    const xml::Node w = doc.documentElement();
    QHash<xml::Node, int> seen;
    for (xml::Node c : w.children())
        seen.insert(c, c.indexInParent());
    EXPECT_EQ(seen.size(), 3);
    EXPECT_EQ(seen.value(w.firstChild().nextSibling()), 1);
    EXPECT_EQ(seen.value(w.child(2).previousSibling().previousSibling()), 0);
    EXPECT_FALSE(seen.contains(w));
    EXPECT_FALSE(seen.contains(xml::Node()));
}

struct LineCase {
    const char* text;
    std::vector<int> lines;  // startTagLine of every element, document order
};

void collectLines(const xml::Document& doc, xml::Node n, std::vector<int>* out) {
    for (xml::Node c : n.children())
        if (c.isElement()) {
            out->push_back(doc.startTagLine(c));
            collectLines(doc, c, out);
        }
}

TEST(XmlDocument, StartTagLineIsTheLineOfItsClosingBracket) {
    const LineCase cases[] = {
        {"<?xml version=\"1.0\"?>\n<wml>\n<card id=\"a\"/>\n\n\n\n<card id=\"b\"/>\n</wml>", {2, 3, 7}},
        {"<?xml version=\"1.0\"?>\r\n<wml>\r\n<card id=\"a\"/>\r\n\r\n\r\n\r\n<card id=\"b\"/>\r\n</wml>", {2, 3, 7}},
        {"<?xml version=\"1.0\"?>\r<wml>\r<card id=\"a\"/>\r\r\r\r<card id=\"b\"/>\r</wml>", {2, 3, 7}},
        // a start tag over lines 2 to 4 gives 4; a line break inside a value counts
        {"<wml>\n<card\n  id=\"a\"\n  title=\"x\">\n<p t=\"1\n2\"/><br/></card></wml>", {1, 4, 6, 6}},
        // comments, CDATA and a document type before the root shift nothing
        {"<!DOCTYPE wml>\n<!-- one\ntwo\nthree -->\n<wml><![CDATA[\n\n]]><card/></wml>", {5, 7}},
        // ">" inside a quoted value does not end the tag
        {"<wml\n  a=\"x>y\"\n  b='>'\n><p/></wml>", {4, 4}},
    };
    for (const auto& c : cases) {
        xml::Document doc;
        ASSERT_TRUE(doc.loadFromString(QString::fromUtf8(c.text))) << c.text;
        std::vector<int> lines;
        collectLines(doc, doc.documentNode(), &lines);
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(XmlDocument, StartTagLineOfNodesWithoutSourceIsZero) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromString("<a>t<!--c--></a>"));
    EXPECT_EQ(doc.startTagLine(doc.documentElement().firstChild()), 0);
    EXPECT_EQ(doc.startTagLine(doc.documentNode()), 0);
    EXPECT_EQ(doc.startTagLine(xml::Node()), 0);
}

} // namespace

namespace {

struct BytesCase {
    QByteArray bytes;
    const char* text;  // the root's text, as UTF-8
};

TEST(XmlDocument, LoadFromBytesDecodesByMarkDeclarationOrUtf8) {
    const BytesCase cases[] = {
        {QByteArray("\xEF\xBB\xBF<a>\xE4\xB8\xAD</a>"), "\u4e2d"},
        {QByteArray("\xFF\xFE<\0a\0>\0-N<\0/\0a\0>\0", 18), "\u4e2d"},
        {QByteArray("<?xml version=\"1.0\" encoding=\"big5\"?><a>\xA4\xA4\xA4\xE5</a>"), "\u4e2d\u6587"},
        {QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>caf\xE9 \x80</a>"), "caf\u00e9 \u20ac"},
        {QByteArray("<a>\xE4\xB8\xAD</a>"), "\u4e2d"},
    };
    for (const auto& c : cases) {
        xml::Document doc;
        xml::LoadError err;
        ASSERT_TRUE(doc.loadFromBytes(c.bytes, &err)) << c.bytes.toHex().constData() << ": " << err.message.toStdString();
        EXPECT_EQ(doc.documentElement().firstChild().value(), QString::fromUtf8(c.text)) << c.bytes.toHex().constData();
    }
}

TEST(XmlDocument, LoadFromBytesRefusesAnEncodingItCannotDecode) {
    xml::Document doc;
    xml::LoadError err;
    EXPECT_FALSE(doc.loadFromBytes("<?xml version=\"1.0\"\n  encoding=\"x-klingon\"?><a/>", &err));
    EXPECT_EQ(err.line, 2);
    EXPECT_EQ(err.column, 13);
    EXPECT_EQ(err.message, "Unsupported encoding 'x-klingon'");
    EXPECT_FALSE(doc.isActive());
}

} // namespace
