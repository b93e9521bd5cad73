#pragma once
// Readable variants in test failure messages: "Integer 7", "UnicodeString 'ab'".
#include "platform/variant/variant.h"

#include <ostream>
#include <string>

namespace var {
void PrintTo(const Variant& v, std::ostream* os);
}

namespace testsupport {
// "Kind value" text of a variant, for messages.
std::string describe(const var::Variant& v);
// The message of the exception fn raises, or "(no exception)".
template <typename Fn> std::string errorOf(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}
} // namespace testsupport
