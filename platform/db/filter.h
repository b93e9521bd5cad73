#pragma once
// Client-side filter expressions in the platform's syntax: comparisons
// (= <> < > <= >=), AND, OR, NOT, parentheses, IS [NOT] NULL, [NOT] LIKE with
// % and _, a trailing "*" in a compared text for a partial match, texts in
// single quotes with '' inside, field names bare or in [brackets] or "quotes".
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace db {

class Field;

class FilterExpr {
public:
    struct Node;
    ~FilterExpr();
    // Raises DatabaseError for a malformed text.
    static std::unique_ptr<FilterExpr> parse(const QString& text);
    // Resolves names to fields and converts literals to the type of the field
    // they are compared with; raises "Field '%s' not found" or a conversion error.
    void bind(const std::function<const Field*(const QString&)>& resolve);
    // value gives a field's stored value for the row being tested.
    bool matches(const std::function<QVariant(const Field*)>& value) const;

private:
    FilterExpr() = default;
    std::unique_ptr<Node> root_;
};

} // namespace db
