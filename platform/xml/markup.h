#pragma once
// Raw-text helpers of the markup document (internal to platform/xml): the
// line table, the start-tag tokenizer and the reference decoder that the XML
// 1.0 checks and source lines work with. All offsets are byte offsets into
// the UTF-8 text that pugixml parsed.
#include <QHash>
#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace xml::detail {

class LineTable {
public:
    void build(std::string_view text);
    // 1-based line holding the byte at `offset`; a line ends at CR, LF or CR LF.
    int lineOf(size_t offset) const;
    // 1-based column of `offset` in characters (UTF-8 sequences count once).
    int columnOf(std::string_view text, size_t offset) const;

private:
    std::vector<size_t> starts_;
};

struct AttrSpan {
    size_t nameBegin = 0, nameEnd = 0;    // the name
    size_t valueBegin = 0, valueEnd = 0;  // between the quotes
};

// Tokenizes the start tag whose element name begins at `nameOffset`. Answers
// the offset of the ">" that ends it, or npos when the text there is not a
// complete start tag. `attrs`, when given, receives the attribute spans.
size_t scanStartTag(std::string_view text, size_t nameOffset, std::vector<AttrSpan>* attrs);

// The document type declaration that begins at `at` ("<!DOCTYPE"): answers
// the offset of the ">" that ends it, past its internal subset (whose
// comments, processing instructions and quoted literals may hold ">" and
// "]"), or npos when the text ends first.
size_t scanDoctype(std::string_view text, size_t at);

// Internal general entities of the document type's internal subset, name ->
// replacement text (character references already expanded).
using EntityTable = QHash<QByteArray, QByteArray>;

// Reads the general entity declarations of a DOCTYPE's text (what follows
// "<!DOCTYPE"). Parameter entities and external entities are left out.
void readEntityDeclarations(std::string_view doctype, EntityTable* entities,
                            QHash<QByteArray, bool>* external);

struct Failure {
    size_t offset = std::string_view::npos;
    QString message;
    bool failed() const { return offset != std::string_view::npos; }
};

// Total bytes that entity references may expand to in one document, against
// documents built to blow up when expanded.
inline constexpr size_t kEntityBudget = size_t(16) << 20;

// What the checks of one document share: its entities, and what is left of
// its expansion budget (spent by every text run and attribute value).
struct DecodeContext {
    const EntityTable* entities = nullptr;
    const QHash<QByteArray, bool>* external = nullptr;
    size_t entityBudget = kEntityBudget;
};

// Checks a raw text run (attribute == false) or attribute value as XML 1.0
// does: references must be well-formed and declared, no "]]>" in text, no "<"
// in an attribute value, no characters outside the XML character range.
// With `out` it also writes the decoded value (line ends normalized as the
// parser does: CR LF and CR to LF in text, every white-space character to a
// blank in attribute values). `base` is the offset of `raw` in the text, for
// the failure position. Answers false and fills `failure` on the first fault.
bool decodeRaw(std::string_view raw, size_t base, bool attribute, DecodeContext& ctx,
               std::string* out, Failure* failure);

// True when `raw` holds a reference to an entity of `entities`.
bool usesDeclaredEntity(std::string_view raw, const EntityTable& entities);

// Characters outside the XML 1.0 range (control characters other than tab,
// LF and CR) in comment or CDATA text: answers the offset of the first, or npos.
size_t findInvalidChar(std::string_view raw);

} // namespace xml::detail
