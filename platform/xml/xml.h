#pragma once
// The markup document of a deck: a thin handle layer over pugixml with QString
// at the boundary. What a loaded document holds: elements with their
// attributes in document order, non-blank text runs, CDATA sections, comments,
// the XML declaration and the document type, all in document order;
// whitespace-only text makes no node. An absent attribute reads as null
// (std::nullopt), never as an empty text.
//
// Loading refuses what an XML 1.0 parser refuses, not only what pugixml does
// (it is lenient about duplicate attributes, several roots, stray text,
// undeclared entities, "<" in attribute values and "]]>" in text), and keeps
// the text it parsed, so that an element's source line can be answered later.
#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
}

namespace xml {

enum class NodeKind { Null, Document, Element, Text, CData, Comment, Declaration, Doctype };

struct ChildRange;
struct AttributeRange;

class Attribute {
public:
    Attribute() = default;
    bool isNull() const { return a_ == nullptr; }
    explicit operator bool() const { return a_ != nullptr; }
    QString name() const;
    QString value() const;
    // The raw UTF-8 name and value, for comparisons and reads that must not
    // allocate.
    std::string_view nameUtf8() const;
    std::string_view valueUtf8() const;
    Attribute next() const;
    bool operator==(const Attribute& o) const { return a_ == o.a_; }

private:
    friend class Node;
    explicit Attribute(pugi::xml_attribute_struct* a) : a_(a) {}
    pugi::xml_attribute_struct* a_ = nullptr;
};

class Node {
public:
    Node() = default;
    bool isNull() const { return n_ == nullptr; }
    explicit operator bool() const { return n_ != nullptr; }
    bool operator==(const Node& o) const { return n_ == o.n_; }
    // Handles of one node hash alike, so that a node can key a hash table.
    friend size_t qHash(const Node& n, size_t seed = 0) noexcept { return ::qHash(n.n_, seed); }

    NodeKind kind() const;
    bool isElement() const { return kind() == NodeKind::Element; }
    // Element and declaration name ("xml"); empty for the other kinds.
    QString name() const;
    std::string_view nameUtf8() const;
    bool nameIs(std::string_view utf8) const { return nameUtf8() == utf8; }
    // Text of a text run, CDATA section, comment or document type; empty otherwise.
    QString value() const;
    // The same text into `into`, in the storage it has when it is its only
    // holder: a loop that reads many texts allocates once.
    void readValue(QString& into) const;
    // The text an element holds, by one of two rules. Joined: its text and
    // CDATA children joined (a text or CDATA node gives its own text).
    // FirstChild: the text of its first child when that is text or CDATA,
    // else empty (an element as first child gives nothing).
    enum class TextRule { Joined, FirstChild };
    QString contentText(TextRule rule) const;

    // Attributes, in document order.
    Attribute firstAttribute() const;
    int attributeCount() const;
    std::optional<QString> attribute(const QString& name) const;
    // The raw UTF-8 value of the first attribute of that name, without a
    // string made: read for every statement run.
    std::optional<std::string_view> attributeUtf8(const char* name) const;
    bool hasAttribute(const QString& name) const;
    // Replaces the value of the first attribute of that name, or appends one.
    void setAttribute(const QString& name, const QString& value);
    // Appends an attribute, whatever is there already.
    void addAttribute(const QString& name, const QString& value);
    // Appends a new empty element as the last child of an element; answers
    // it, or null when this node is no element.
    Node appendElement(const QString& name);

    // Children, in document order.
    Node parent() const;
    Node firstChild() const;
    Node lastChild() const;
    Node nextSibling() const;
    Node previousSibling() const;
    bool hasChildren() const { return !firstChild().isNull(); }
    int childCount() const;
    Node child(int index) const;  // null when out of range
    int indexInParent() const;    // -1 for the document node

    // Range-for over the children and the attributes.
    ChildRange children() const;
    AttributeRange attributes() const;

private:
    friend class Document;
    explicit Node(pugi::xml_node_struct* n) : n_(n) {}
    pugi::xml_node_struct* n_ = nullptr;
};

class ChildIterator {
public:
    explicit ChildIterator(Node n) : n_(n) {}
    Node operator*() const { return n_; }
    ChildIterator& operator++() { n_ = n_.nextSibling(); return *this; }
    bool operator!=(const ChildIterator& o) const { return !(n_ == o.n_); }
private:
    Node n_;
};
struct ChildRange {
    Node first;
    ChildIterator begin() const { return ChildIterator(first); }
    ChildIterator end() const { return ChildIterator(Node()); }
};
inline ChildRange Node::children() const { return {firstChild()}; }

class AttributeIterator {
public:
    explicit AttributeIterator(Attribute a) : a_(a) {}
    Attribute operator*() const { return a_; }
    AttributeIterator& operator++() { a_ = a_.next(); return *this; }
    bool operator!=(const AttributeIterator& o) const { return !(a_ == o.a_); }
private:
    Attribute a_;
};
struct AttributeRange {
    Attribute first;
    AttributeIterator begin() const { return AttributeIterator(first); }
    AttributeIterator end() const { return AttributeIterator(Attribute()); }
};
inline AttributeRange Node::attributes() const { return {firstAttribute()}; }

// Where and why a load failed: 1-based line and column (columns in characters
// of the decoded text).
struct LoadError {
    int line = 0;
    int column = 0;
    QString message;
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Loads XML text. On failure the document is empty and `error` (when
    // given) says where and why.
    bool loadFromString(const QString& text, LoadError* error = nullptr);
    // Loads bytes in the encoding the shared detector finds (byte-order mark,
    // declared encoding, strict UTF-8, system code page). A declared encoding
    // that cannot be decoded fails the load, and so does a byte that does not
    // read in the encoding found (at that byte).
    bool loadFromBytes(const QByteArray& bytes, LoadError* error = nullptr);
    // The decoding step of loadFromBytes alone: the text of `bytes`, or false
    // with the position of a declared encoding that cannot be decoded or of
    // the first byte that does not read.
    static bool decode(const QByteArray& bytes, QString* text, LoadError* error = nullptr);
    void clear();

    bool isActive() const;
    Node documentNode() const;
    Node documentElement() const;  // the root element; null when none

    // 1-based line of the ">" that ends the start tag of an element loaded
    // from text (lines end at CR, LF or CR LF, inside attribute values too);
    // 0 for any other node.
    int startTagLine(Node element) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace xml
