/*
 * Rewrites markup with one item per line, indented by two spaces per level, without altering the
 * bytes inside a tag, comment or section. The text must first load as a document; it is then cut
 * into consecutive byte ranges, start tags are paired with end tags and marked with what they
 * hold, and a last pass writes the ranges out. An element that directly holds non-blank text is
 * copied whole, since whitespace added there would become part of its text.
 */
#include "platform/xml/xmlformat.h"

#include "platform/xml/markup.h"

#include <string>
#include <string_view>
#include <vector>

namespace xml {

namespace {

constexpr size_t npos = std::string_view::npos;

enum class Tok { Text, Start, End, Empty, Other };

struct Token {
    Tok kind;
    size_t begin, end;   // the item's bytes in the source
    size_t match = 0;    // Start: the index of its end tag
    bool mixed = false;  // Start: directly holds non-blank text
    bool content = false;  // Start: holds anything but whitespace
};

bool isBlank(std::string_view s) {
    for (const char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

// Cuts a text that loaded into its items. False only when an item does not
// end, which a text that loaded never has.
bool tokenize(std::string_view s, std::vector<Token>* tokens) {
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        if (s[i] != '<') {
            const size_t j = std::min(s.find('<', i), n);
            tokens->push_back({Tok::Text, i, j});
            i = j;
            continue;
        }
        Tok kind = Tok::Other;
        size_t end = npos;
        // from lies past the opening mark, so the dashes of "<!--" cannot be taken for part of the
        // close.
        auto after = [&](std::string_view close, size_t from) {
            const size_t e = s.find(close, from);
            return e == npos ? npos : e + close.size();
        };
        // The longer openings are tested before "<!", which would match them too.
        if (s.substr(i, 2) == "<?") {
            end = after("?>", i + 2);
        } else if (s.substr(i, 4) == "<!--") {
            end = after("-->", i + 4);
        } else if (s.substr(i, 9) == "<![CDATA[") {
            end = after("]]>", i + 9);
        } else if (s.substr(i, 2) == "<!") {
            const size_t gt = detail::scanDoctype(s, i);
            end = gt == npos ? npos : gt + 1;
        } else if (s.substr(i, 2) == "</") {
            kind = Tok::End;
            end = after(">", i + 2);
        } else {
            const size_t gt = detail::scanStartTag(s, i + 1, nullptr);
            if (gt != npos) {
                // scanStartTag gives the index of the '>', so a '/' just before it marks an empty
                // element.
                kind = s[gt - 1] == '/' ? Tok::Empty : Tok::Start;
                end = gt + 1;
            }
        }
        if (end == npos)
            return false;
        tokens->push_back({kind, i, end});
        i = end;
    }
    return true;
}

// Pairs start and end tags and marks what each element holds.
bool pair(std::string_view s, std::vector<Token>& tokens) {
    std::vector<size_t> open;
    for (size_t k = 0; k < tokens.size(); ++k) {
        Token& t = tokens[k];
        const bool blank = t.kind == Tok::Text && isBlank(s.substr(t.begin, t.end - t.begin));
        // Marks go to the innermost open element only. When p holds just b and b holds text, b is
        // mixed and p merely has content, so p is split over lines and b is copied whole.
        if (!open.empty() && t.kind != Tok::End && !blank) {
            Token& parent = tokens[open.back()];
            parent.content = true;
            if (t.kind == Tok::Text)
                parent.mixed = true;
        }
        if (t.kind == Tok::Start) {
            open.push_back(k);
        } else if (t.kind == Tok::End) {
            if (open.empty())
                return false;
            // Names are not compared: the load has already refused tags that do not match.
            tokens[open.back()].match = k;
            open.pop_back();
        }
    }
    return open.empty();
}

} // namespace

bool formatMarkup(const QString& text, const QString& lineEnd, QString* out, LoadError* error) {
    {
        // The block ends the document's life before the second pass. A refused text has its error
        // filled in by the load.
        Document check;
        if (!check.loadFromString(text, error))
            return false;
    }
    QStringView body(text);
    const bool bom = body.startsWith(QChar(0xFEFF));
    if (bom)
        body = body.mid(1);
    const QByteArray utf8 = body.toUtf8();
    const std::string_view s(utf8.constData(), size_t(utf8.size()));
    std::vector<Token> tokens;
    if (!tokenize(s, &tokens) || !pair(s, tokens)) {
        // Not for a text that loaded; refused rather than written differently.
        if (error)
            *error = {1, 1, QStringLiteral("The markup could not be formatted")};
        return false;
    }

    const std::string eol = lineEnd.toStdString();
    std::string result;
    result.reserve(s.size() + s.size() / 4);
    auto line = [&](int depth, size_t begin, size_t end) {
        result.append(size_t(depth) * 2, ' ');
        result.append(s.substr(begin, end - begin));
        result.append(eol);
    };
    int depth = 0;
    for (size_t k = 0; k < tokens.size();) {
        const Token& t = tokens[k];
        switch (t.kind) {
        case Tok::Text:
            // Blank here: non-blank text is copied with its element.
            ++k;
            break;
        case Tok::End:
            // Only elements with content and no direct text reach this: the others jump past their
            // end tag. The depth goes down first so that the end tag lines up with its start tag.
            --depth;
            line(depth, t.begin, t.end);
            ++k;
            break;
        case Tok::Start: {
            const Token& close = tokens[t.match];
            if (t.mixed) {
                line(depth, t.begin, close.end);
                k = t.match + 1;
            } else if (!t.content) {
                // An element holding only whitespace loses it: start and end tag are joined on one
                // line, the second written at depth 0 so that no indent comes between.
                result.append(size_t(depth) * 2, ' ');
                result.append(s.substr(t.begin, t.end - t.begin));
                line(0, close.begin, close.end);
                k = t.match + 1;
            } else {
                line(depth, t.begin, t.end);
                ++depth;
                ++k;
            }
            break;
        }
        case Tok::Empty:
        case Tok::Other:
            line(depth, t.begin, t.end);
            ++k;
            break;
        }
    }
    QString formatted = QString::fromUtf8(result.data(), qsizetype(result.size()));
    if (bom)
        formatted.prepend(QChar(0xFEFF));
    *out = formatted;
    return true;
}

} // namespace xml
