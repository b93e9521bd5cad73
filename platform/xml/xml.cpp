#include "platform/xml/xml.h"

#include "platform/codepage/codepage.h"
#include "platform/rtl/inputlimits.h"
#include "platform/xml/markup.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string>

namespace xml {

using detail::Failure;

namespace {

constexpr size_t npos = std::string_view::npos;

// pugixml's defaults plus the declaration and comments, which decks keep as
// nodes; the document type is read for its entity declarations; fragment
// mode keeps text outside the root as nodes so that it can be refused.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration |
                                 pugi::parse_comments | pugi::parse_doctype | pugi::parse_fragment;

pugi::xml_node wrap(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

QString fromUtf8(const char* s) { return QString::fromUtf8(s); }

} // namespace

// ---- Attribute -----------------------------------------------------------

QString Attribute::name() const { return a_ ? fromUtf8(pugi::xml_attribute(a_).name()) : QString(); }

QString Attribute::value() const { return a_ ? fromUtf8(pugi::xml_attribute(a_).value()) : QString(); }

std::string_view Attribute::nameUtf8() const {
    return a_ ? std::string_view(pugi::xml_attribute(a_).name()) : std::string_view();
}

std::string_view Attribute::valueUtf8() const {
    return a_ ? std::string_view(pugi::xml_attribute(a_).value()) : std::string_view();
}

Attribute Attribute::next() const {
    return a_ ? Attribute(pugi::xml_attribute(a_).next_attribute().internal_object()) : Attribute();
}

// ---- Node ----------------------------------------------------------------

NodeKind Node::kind() const {
    switch (wrap(n_).type()) {
    case pugi::node_document: return NodeKind::Document;
    case pugi::node_element: return NodeKind::Element;
    case pugi::node_pcdata: return NodeKind::Text;
    case pugi::node_cdata: return NodeKind::CData;
    case pugi::node_comment: return NodeKind::Comment;
    case pugi::node_declaration: return NodeKind::Declaration;
    case pugi::node_doctype: return NodeKind::Doctype;
    // Processing instructions are not kept (the parse options leave them out).
    default: return NodeKind::Null;
    }
}

QString Node::name() const { return n_ ? fromUtf8(wrap(n_).name()) : QString(); }

std::string_view Node::nameUtf8() const { return n_ ? std::string_view(wrap(n_).name()) : std::string_view(); }

QString Node::value() const { return n_ ? fromUtf8(wrap(n_).value()) : QString(); }

void Node::readValue(QString& into) const {
    const std::string_view v = n_ ? std::string_view(wrap(n_).value()) : std::string_view();
    // ASCII, the usual text, is widened in place; anything else is decoded
    // into a string of its own.
    into.resize(qsizetype(v.size()));
    char16_t* out = reinterpret_cast<char16_t*>(into.data());
    for (size_t i = 0; i < v.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(v[i]);
        if (c >= 0x80) {
            into = QString::fromUtf8(v.data(), qsizetype(v.size()));
            return;
        }
        out[i] = c;
    }
}

QString Node::contentText(TextRule rule) const {
    const auto isText = [](const Node& n) { return n.kind() == NodeKind::Text || n.kind() == NodeKind::CData; };
    if (rule == TextRule::FirstChild) {
        const Node first = firstChild();
        return first && isText(first) ? first.value() : QString();
    }
    if (isText(*this))
        return value();
    QString text;
    for (const Node c : children())
        if (isText(c))
            text += c.value();
    return text;
}

Attribute Node::firstAttribute() const {
    return n_ ? Attribute(wrap(n_).first_attribute().internal_object()) : Attribute();
}

int Node::attributeCount() const {
    int n = 0;
    for (Attribute a = firstAttribute(); a; a = a.next())
        ++n;
    return n;
}

std::optional<QString> Node::attribute(const QString& name) const {
    if (!n_)
        return std::nullopt;
    const pugi::xml_attribute a = wrap(n_).attribute(name.toUtf8().constData());
    if (!a)
        return std::nullopt;
    return fromUtf8(a.value());
}

std::optional<std::string_view> Node::attributeUtf8(const char* name) const {
    if (!n_)
        return std::nullopt;
    for (pugi::xml_attribute a = wrap(n_).first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(a.name(), name) == 0)
            return std::string_view(a.value());
    return std::nullopt;
}

bool Node::hasAttribute(const QString& name) const {
    return n_ && wrap(n_).attribute(name.toUtf8().constData());
}

void Node::setAttribute(const QString& name, const QString& value) {
    if (!n_)
        return;
    const QByteArray key = name.toUtf8();
    pugi::xml_node n = wrap(n_);
    pugi::xml_attribute a = n.attribute(key.constData());
    if (!a)
        a = n.append_attribute(key.constData());
    a.set_value(value.toUtf8().constData());
}

void Node::addAttribute(const QString& name, const QString& value) {
    if (!n_)
        return;
    wrap(n_).append_attribute(name.toUtf8().constData()).set_value(value.toUtf8().constData());
}

Node Node::appendElement(const QString& name) {
    if (!n_ || wrap(n_).type() != pugi::node_element)
        return Node();
    return Node(wrap(n_).append_child(name.toUtf8().constData()).internal_object());
}

Node Node::parent() const { return n_ ? Node(wrap(n_).parent().internal_object()) : Node(); }
Node Node::firstChild() const { return n_ ? Node(wrap(n_).first_child().internal_object()) : Node(); }
Node Node::lastChild() const { return n_ ? Node(wrap(n_).last_child().internal_object()) : Node(); }
Node Node::nextSibling() const { return n_ ? Node(wrap(n_).next_sibling().internal_object()) : Node(); }
Node Node::previousSibling() const {
    return n_ ? Node(wrap(n_).previous_sibling().internal_object()) : Node();
}

int Node::childCount() const {
    int n = 0;
    for (Node c = firstChild(); c; c = c.nextSibling())
        ++n;
    return n;
}

Node Node::child(int index) const {
    if (index < 0)
        return Node();
    Node c = firstChild();
    for (; c && index > 0; --index)
        c = c.nextSibling();
    return c;
}

int Node::indexInParent() const {
    if (parent().isNull())
        return -1;
    int i = 0;
    for (Node c = previousSibling(); c; c = c.previousSibling())
        ++i;
    return i;
}

// ---- Document --------------------------------------------------------------

struct Document::Impl {
    pugi::xml_document doc;
    std::string text;  // the UTF-8 text that was parsed, for source positions
    detail::LineTable lines;
    bool active = false;

    // XML 1.0 checks that pugixml does not make, in document order. Faults at
    // or beyond `limit` (where pugixml itself stopped) are not looked for.
    struct Checker {
        Impl& d;
        size_t limit;
        detail::EntityTable entities;
        QHash<QByteArray, bool> external;
        detail::DecodeContext ctx;
        Failure failure;

        bool fail(size_t offset, const QString& message) {
            if (offset < limit) {
                failure.offset = offset;
                failure.message = message;
            }
            return false;
        }

        std::string_view slice(size_t b, size_t e) const {
            e = std::min({e, limit, d.text.size()});
            return b < e ? std::string_view(d.text).substr(b, e - b) : std::string_view();
        }

        // A text run or attribute value; values that use a declared entity
        // are written again with it expanded (pugixml leaves them as written).
        bool checkRaw(std::string_view raw, size_t base, bool attribute, pugi::xml_node node,
                      pugi::xml_attribute attr) {
            std::string out;
            const bool rewrite = !entities.isEmpty() && detail::usesDeclaredEntity(raw, entities);
            Failure f;
            if (!detail::decodeRaw(raw, base, attribute, ctx, rewrite ? &out : nullptr, &f))
                return fail(f.offset, f.message);
            if (rewrite) {
                if (attr)
                    attr.set_value(out.c_str());
                else
                    node.set_value(out.c_str());
            }
            return true;
        }

        bool checkComment(pugi::xml_node n) {
            const ptrdiff_t off = n.offset_debug();
            if (off < 0)
                return true;
            const std::string_view v(n.value());
            const size_t dash = v.find("--");
            if (dash != npos)
                return fail(size_t(off) + dash, QStringLiteral("'--' in comment"));
            if (!v.empty() && v.back() == '-')
                return fail(size_t(off) + v.size() - 1, QStringLiteral("'-' before the end of a comment"));
            const size_t bad = detail::findInvalidChar(v);
            if (bad != npos)
                return fail(size_t(off) + bad, QStringLiteral("Invalid character"));
            return true;
        }

        // An element's start tag: its attribute names and values.
        bool checkStartTag(pugi::xml_node e) {
            std::vector<detail::AttrSpan> spans;
            detail::scanStartTag(d.text, size_t(e.offset_debug()), &spans);
            pugi::xml_attribute attr = e.first_attribute();
            for (size_t k = 0; k < spans.size(); ++k) {
                const auto& s = spans[k];
                const std::string_view name = slice(s.nameBegin, s.nameEnd);
                for (size_t j = 0; j < k; ++j)
                    if (slice(spans[j].nameBegin, spans[j].nameEnd) == name)
                        return fail(s.nameBegin, QStringLiteral("Duplicate attribute '%1'")
                                                     .arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
                if (!checkRaw(slice(s.valueBegin, s.valueEnd), s.valueBegin, true, e, attr))
                    return false;
                attr = attr.next_attribute();
            }
            return true;
        }

        // A node that holds no element: text, CDATA, a comment.
        bool checkLeaf(pugi::xml_node c, ptrdiff_t off) {
            switch (c.type()) {
            case pugi::node_pcdata: {
                if (off < 0)
                    return true;
                const size_t end = d.text.find('<', size_t(off));
                return checkRaw(slice(size_t(off), end), size_t(off), false, c, pugi::xml_attribute());
            }
            case pugi::node_cdata: {
                const std::string_view v(c.value());
                const size_t bad = detail::findInvalidChar(v);
                return bad == npos || off < 0 || fail(size_t(off) + bad, QStringLiteral("Invalid character"));
            }
            case pugi::node_comment:
                return checkComment(c);
            default:
                return true;
            }
        }

        // The root element and everything in it, in document order, without
        // recursion: the depth of a deck is bounded here, with a position,
        // for the walks that come after the load.
        bool checkElement(pugi::xml_node root) {
            const ptrdiff_t rootOff = root.offset_debug();
            if (rootOff < 0 || size_t(rootOff) >= limit)
                return true;
            if (!checkStartTag(root))
                return false;
            std::vector<pugi::xml_node> open{root};  // the element path down to the current node
            pugi::xml_node c = root.first_child();
            while (!open.empty()) {
                if (!c) {
                    c = open.back().next_sibling();
                    open.pop_back();
                    continue;
                }
                const ptrdiff_t off = c.offset_debug();
                if (off >= 0 && size_t(off) >= limit)
                    return false;
                if (c.type() != pugi::node_element) {
                    if (!checkLeaf(c, off))
                        return false;
                    c = c.next_sibling();
                    continue;
                }
                if (off < 0) {
                    c = c.next_sibling();
                    continue;
                }
                if (open.size() >= size_t(limits::kMarkupDepth))
                    return fail(size_t(off) - 1, QStringLiteral("Elements nested too deep"));
                if (!checkStartTag(c))
                    return false;
                open.push_back(c);
                c = c.first_child();
            }
            return true;
        }

        bool run(pugi::xml_node document) {
            ctx.entities = &entities;
            ctx.external = &external;
            bool seenRoot = false;
            int index = 0;
            for (pugi::xml_node c = document.first_child(); c; c = c.next_sibling(), ++index) {
                const ptrdiff_t off = c.offset_debug();
                if (off >= 0 && size_t(off) >= limit)
                    return true;
                switch (c.type()) {
                case pugi::node_declaration:
                    // "<?xml" must be the very first characters of the text.
                    if (index != 0 || off != 2)
                        return fail(off > 2 ? size_t(off) - 2 : 0,
                                    QStringLiteral("XML declaration not at the start of the document"));
                    break;
                case pugi::node_doctype:
                    if (seenRoot)
                        return fail(size_t(off), QStringLiteral("Document type after the root element"));
                    detail::readEntityDeclarations(c.value(), &entities, &external);
                    break;
                case pugi::node_element:
                    if (seenRoot)
                        return fail(size_t(off) - 1, QStringLiteral("More than one root element"));
                    seenRoot = true;
                    if (!checkElement(c))
                        return false;
                    break;
                case pugi::node_pcdata: {
                    size_t p = size_t(off);
                    while (p < d.text.size() && std::string_view(" \t\r\n").find(d.text[p]) != npos)
                        ++p;
                    return fail(p, QStringLiteral("Text outside the root element"));
                }
                case pugi::node_cdata:
                    return fail(size_t(off) - 9, QStringLiteral("CDATA section outside the root element"));
                case pugi::node_comment:
                    if (!checkComment(c))
                        return false;
                    break;
                default:
                    break;
                }
            }
            if (!seenRoot && limit == npos)
                return fail(d.text.size(), QStringLiteral("No document element found"));
            return true;
        }
    };
};

Document::Document() : d(std::make_unique<Impl>()) {}
Document::~Document() = default;

void Document::clear() {
    d->doc.reset();
    d->text.clear();
    d->lines.build({});
    d->active = false;
}

bool Document::loadFromString(const QString& source, LoadError* error) {
    clear();
    QStringView text(source);
    // A byte-order mark left in decoded text is not part of the document.
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);
    const QByteArray utf8 = text.toUtf8();
    d->text.assign(utf8.constData(), size_t(utf8.size()));
    d->lines.build(d->text);

    // The parser would end the text at a NUL, which XML allows nowhere: it
    // parses the text with blanks in their place, and the first NUL is the
    // fault unless one comes before it.
    const size_t nul = d->text.find('\0');
    pugi::xml_parse_result r;
    if (nul == npos) {
        r = d->doc.load_buffer(d->text.data(), d->text.size(), kParseFlags, pugi::encoding_utf8);
    } else {
        std::string blanked = d->text;
        std::replace(blanked.begin(), blanked.end(), '\0', ' ');
        r = d->doc.load_buffer(blanked.data(), blanked.size(), kParseFlags, pugi::encoding_utf8);
    }
    Impl::Checker checker{*d, r ? npos : size_t(r.offset), {}, {}, {}, {}};
    checker.run(d->doc);
    Failure f = checker.failure;
    if (!f.failed() && !r) {
        f.offset = size_t(r.offset);
        f.message = QString::fromUtf8(r.description());
    }
    if (nul != npos && (!f.failed() || f.offset > nul)) {
        f.offset = nul;
        f.message = QStringLiteral("Invalid character");
    }
    if (f.failed()) {
        if (error) {
            error->line = d->lines.lineOf(f.offset);
            error->column = d->lines.columnOf(d->text, f.offset);
            error->message = f.message;
        }
        clear();
        return false;
    }
    d->active = true;
    return true;
}

bool Document::decode(const QByteArray& bytes, QString* text, LoadError* error) {
    codepage::Detection found;
    *text = codepage::decode(bytes, &found);
    if (found.codePage != 0) {
        // Bytes that do not read in the page are refused, not read as U+FFFD
        // (which a run would write on into the database).
        const bool checked = found.source == codepage::Detection::ValidUtf8 ||
                             (found.codePage != codepage::Utf8 && !text->contains(QChar::ReplacementCharacter));
        if (checked)
            return true;
        const codepage::Undecodable bad =
            codepage::findUndecodable(QByteArrayView(bytes).sliced(found.bomLength), found.codePage);
        if (bad.offset < 0)
            return true;
        if (error) {
            error->line = bad.line;
            error->column = bad.column;
            const QString name = found.declared.isEmpty() ? codepage::description(found.codePage)
                                                          : QString::fromLatin1(found.declared);
            error->message = codepage::undecodableMessage(bad, name);
        }
        text->clear();
        return false;
    }
    if (error) {
        // Point at the encoding name in the declaration, which is ASCII (no
        // byte-order mark: one would have decided the encoding).
        const qsizetype at = std::max<qsizetype>(bytes.indexOf(found.declared), 0);
        const std::string_view head(bytes.constData(), size_t(at));
        detail::LineTable lines;
        lines.build(head);
        error->line = lines.lineOf(head.size());
        error->column = lines.columnOf(head, head.size());
        error->message = QStringLiteral("Unsupported encoding '%1'").arg(QString::fromLatin1(found.declared));
    }
    return false;
}

bool Document::loadFromBytes(const QByteArray& bytes, LoadError* error) {
    QString text;
    if (decode(bytes, &text, error))
        return loadFromString(text, error);
    clear();
    return false;
}

bool Document::isActive() const { return d->active; }

Node Document::documentNode() const {
    return d->active ? Node(d->doc.internal_object()) : Node();
}

Node Document::documentElement() const {
    return d->active ? Node(d->doc.document_element().internal_object()) : Node();
}

int Document::startTagLine(Node element) const {
    if (!d->active || element.kind() != NodeKind::Element)
        return 0;
    const ptrdiff_t off = wrap(element.n_).offset_debug();
    if (off < 0)
        return 0;
    const size_t gt = detail::scanStartTag(d->text, size_t(off), nullptr);
    return gt == npos ? 0 : d->lines.lineOf(gt);
}

} // namespace xml
