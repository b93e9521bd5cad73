#include "platform/xml/markup.h"

#include <algorithm>

namespace xml::detail {

namespace {

constexpr size_t npos = std::string_view::npos;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isXmlChar(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

void appendUtf8(std::string* out, char32_t cp) {
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        out->push_back(char(0xC0 | (cp >> 6)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(char(0xE0 | (cp >> 12)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (cp >> 18)));
        out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Parses "&#...;" at raw[i] (raw[i] == '&', raw[i+1] == '#'). Answers the
// offset of the ';' and the code point, or npos.
size_t parseCharRef(std::string_view raw, size_t i, char32_t* cp) {
    size_t j = i + 2;
    bool hex = j < raw.size() && raw[j] == 'x';
    if (hex)
        ++j;
    const size_t digits = j;
    char32_t v = 0;
    for (; j < raw.size() && raw[j] != ';'; ++j) {
        const char c = raw[j];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return npos;
        v = v * (hex ? 16 : 10) + char32_t(d);
        if (v > 0x10FFFF)
            return npos;
    }
    if (j == digits || j >= raw.size() || !isXmlChar(v))
        return npos;
    *cp = v;
    return j;
}

char predefined(std::string_view name) {
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "apos") return '\'';
    if (name == "quot") return '"';
    return 0;
}

constexpr int kMaxEntityDepth = 16;

struct Decoder {
    const DecodeContext& ctx;
    bool attribute;
    std::string* out;
    Failure* failure;
    size_t& budget;  // the document's, shared by all its text runs

    bool fail(size_t offset, const QString& message) {
        if (failure) {
            failure->offset = offset;
            failure->message = message;
        }
        return false;
    }

    void put(char c) {
        if (out)
            out->push_back(c);
    }

    // `refAt` is npos for the document's own text; inside an entity's
    // replacement text it is the offset of the reference, where faults are
    // reported.
    bool run(std::string_view raw, size_t base, size_t refAt, int depth) {
        auto pos = [&](size_t i) { return refAt == npos ? base + i : refAt; };
        for (size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            const auto uc = static_cast<unsigned char>(c);
            if (uc < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return fail(pos(i), QStringLiteral("Invalid character"));
            if (c == '<') {
                if (refAt != npos)
                    return fail(refAt, QStringLiteral("Entity holds markup, which is not supported"));
                return fail(pos(i), QStringLiteral("'<' in attribute value"));
            }
            if (!attribute && c == ']' && raw.substr(i, 3) == "]]>" && refAt == npos)
                return fail(pos(i), QStringLiteral("']]>' in text"));
            if (c == '&') {
                if (i + 1 < raw.size() && raw[i + 1] == '#') {
                    char32_t cp = 0;
                    const size_t semi = parseCharRef(raw, i, &cp);
                    if (semi == npos)
                        return fail(pos(i), QStringLiteral("Invalid character reference"));
                    if (out)
                        appendUtf8(out, cp);
                    i = semi;
                    continue;
                }
                size_t j = i + 1;
                if (j >= raw.size() || !isNameStart(static_cast<unsigned char>(raw[j])))
                    return fail(pos(i), QStringLiteral("'&' that begins no reference"));
                while (j < raw.size() && isNameChar(static_cast<unsigned char>(raw[j])))
                    ++j;
                if (j >= raw.size() || raw[j] != ';')
                    return fail(pos(i), QStringLiteral("Reference without ';'"));
                const std::string_view name = raw.substr(i + 1, j - i - 1);
                if (const char p = predefined(name)) {
                    put(p);
                } else {
                    const QByteArray key(name.data(), qsizetype(name.size()));
                    const auto quoted = QStringLiteral("'%1'").arg(QString::fromUtf8(key));
                    if (ctx.external && ctx.external->contains(key))
                        return fail(pos(i), QStringLiteral("External entity %1 is not supported").arg(quoted));
                    const auto it = ctx.entities ? ctx.entities->constFind(key) : EntityTable::const_iterator();
                    if (!ctx.entities || it == ctx.entities->constEnd())
                        return fail(pos(i), QStringLiteral("Undeclared entity %1").arg(quoted));
                    if (depth >= kMaxEntityDepth)
                        return fail(pos(i), QStringLiteral("Entity %1 nests too deep").arg(quoted));
                    const QByteArray& text = *it;
                    if (size_t(text.size()) > budget)
                        return fail(pos(i), QStringLiteral("Entity %1 expands too far").arg(quoted));
                    budget -= size_t(text.size());
                    if (!run(std::string_view(text.constData(), size_t(text.size())), 0, pos(i), depth + 1))
                        return false;
                }
                i = j;
                continue;
            }
            if (c == '\r') {
                put(attribute ? ' ' : '\n');
                if (i + 1 < raw.size() && raw[i + 1] == '\n')
                    ++i;
                continue;
            }
            if (attribute && (c == '\n' || c == '\t')) {
                put(' ');
                continue;
            }
            put(c);
        }
        return true;
    }
};

size_t skipQuoted(std::string_view s, size_t i) {
    const char q = s[i];
    const size_t end = s.find(q, i + 1);
    return end == npos ? s.size() : end + 1;
}

} // namespace

void LineTable::build(std::string_view text) {
    starts_.clear();
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            starts_.push_back(i + 1);
        } else if (c == '\n') {
            starts_.push_back(i + 1);
        }
    }
}

int LineTable::lineOf(size_t offset) const {
    return int(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
}

int LineTable::columnOf(std::string_view text, size_t offset) const {
    const int line = lineOf(offset);
    size_t i = line > 0 ? starts_[size_t(line) - 1] : 0;
    offset = std::min(offset, text.size());
    int column = 1;
    for (; i < offset; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++column;
    return column;
}

size_t scanStartTag(std::string_view text, size_t nameOffset, std::vector<AttrSpan>* attrs) {
    size_t i = nameOffset;
    const size_t n = text.size();
    while (i < n && !isSpace(text[i]) && text[i] != '/' && text[i] != '>')
        ++i;
    for (;;) {
        while (i < n && isSpace(text[i]))
            ++i;
        if (i >= n)
            return npos;
        if (text[i] == '>')
            return i;
        if (text[i] == '/')
            return i + 1 < n && text[i + 1] == '>' ? i + 1 : npos;
        AttrSpan a;
        a.nameBegin = i;
        while (i < n && !isSpace(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/')
            ++i;
        a.nameEnd = i;
        while (i < n && isSpace(text[i]))
            ++i;
        if (i >= n || text[i] != '=' || a.nameEnd == a.nameBegin)
            return npos;
        ++i;
        while (i < n && isSpace(text[i]))
            ++i;
        if (i >= n || (text[i] != '"' && text[i] != '\''))
            return npos;
        const char q = text[i];
        a.valueBegin = i + 1;
        const size_t close = text.find(q, a.valueBegin);
        if (close == npos)
            return npos;
        a.valueEnd = close;
        i = close + 1;
        if (attrs)
            attrs->push_back(a);
    }
}

size_t scanDoctype(std::string_view text, size_t at) {
    const size_t n = text.size();
    size_t i = at + 2;
    while (i < n) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = skipQuoted(text, i);
        } else if (c == '[') {
            ++i;
            while (i < n && text[i] != ']') {
                if (text.substr(i, 4) == "<!--") {
                    const size_t e = text.find("-->", i + 4);
                    if (e == npos)
                        return npos;
                    i = e + 3;
                } else if (text.substr(i, 2) == "<?") {
                    const size_t e = text.find("?>", i + 2);
                    if (e == npos)
                        return npos;
                    i = e + 2;
                } else if (text[i] == '"' || text[i] == '\'') {
                    i = skipQuoted(text, i);
                } else {
                    ++i;
                }
            }
            if (i >= n)
                return npos;
            ++i;
        } else if (c == '>') {
            return i;
        } else {
            ++i;
        }
    }
    return npos;
}

void readEntityDeclarations(std::string_view dt, EntityTable* entities, QHash<QByteArray, bool>* external) {
    size_t i = 0;
    const size_t n = dt.size();
    // The internal subset is between "[" and "]", outside quoted literals.
    while (i < n && dt[i] != '[') {
        if (dt[i] == '"' || dt[i] == '\'')
            i = skipQuoted(dt, i);
        else
            ++i;
    }
    ++i;
    while (i < n && dt[i] != ']') {
        if (dt.substr(i, 4) == "<!--") {
            const size_t e = dt.find("-->", i + 4);
            i = e == npos ? n : e + 3;
            continue;
        }
        if (dt.substr(i, 2) == "<?") {
            const size_t e = dt.find("?>", i + 2);
            i = e == npos ? n : e + 2;
            continue;
        }
        if (dt.substr(i, 8) != "<!ENTITY") {
            if (dt[i] == '"' || dt[i] == '\'')
                i = skipQuoted(dt, i);
            else
                ++i;
            continue;
        }
        i += 8;
        while (i < n && isSpace(dt[i]))
            ++i;
        const bool parameter = i < n && dt[i] == '%';
        if (parameter) {
            ++i;
            while (i < n && isSpace(dt[i]))
                ++i;
        }
        const size_t nb = i;
        while (i < n && isNameChar(static_cast<unsigned char>(dt[i])))
            ++i;
        const QByteArray name(dt.data() + nb, qsizetype(i - nb));
        while (i < n && isSpace(dt[i]))
            ++i;
        if (i < n && (dt[i] == '"' || dt[i] == '\'')) {
            const size_t vb = i + 1;
            const size_t ve = std::min(dt.find(dt[i], vb), n);
            if (!parameter && !name.isEmpty() && !entities->contains(name) && !external->contains(name)) {
                // Character references are replaced where the entity is
                // declared; entity references are left for where it is used.
                std::string value;
                const std::string_view lit = dt.substr(vb, ve - vb);
                for (size_t k = 0; k < lit.size(); ++k) {
                    char32_t cp = 0;
                    size_t semi = npos;
                    if (lit[k] == '&' && k + 1 < lit.size() && lit[k + 1] == '#')
                        semi = parseCharRef(lit, k, &cp);
                    if (semi != npos) {
                        appendUtf8(&value, cp);
                        k = semi;
                    } else {
                        value.push_back(lit[k]);
                    }
                }
                entities->insert(name, QByteArray(value.data(), qsizetype(value.size())));
            }
            i = ve + 1;
        } else if (!parameter && !name.isEmpty() && !entities->contains(name)) {
            external->insert(name, true);
        }
        while (i < n && dt[i] != '>') {
            if (dt[i] == '"' || dt[i] == '\'')
                i = skipQuoted(dt, i);
            else
                ++i;
        }
        ++i;
    }
}

bool decodeRaw(std::string_view raw, size_t base, bool attribute, DecodeContext& ctx,
               std::string* out, Failure* failure) {
    Decoder d{ctx, attribute, out, failure, ctx.entityBudget};
    return d.run(raw, base, npos, 0);
}

bool usesDeclaredEntity(std::string_view raw, const EntityTable& entities) {
    for (size_t i = raw.find('&'); i != npos; i = raw.find('&', i + 1)) {
        const size_t semi = raw.find(';', i + 1);
        if (semi == npos)
            return false;
        const std::string_view name = raw.substr(i + 1, semi - i - 1);
        if (entities.contains(QByteArray(name.data(), qsizetype(name.size()))))
            return true;
    }
    return false;
}

size_t findInvalidChar(std::string_view raw) {
    for (size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return i;
    }
    return npos;
}

} // namespace xml::detail
