#include "common/variant_print.h"

namespace testsupport {

std::string describe(const var::Variant& v) {
    std::string out = var::VarTypeAsText(v.type()).toStdString();
    if (v.isArray()) {
        out += " [" + std::to_string(v.arrayLow()) + ".." + std::to_string(v.arrayHigh()) + "]{";
        for (int i = 0; i < v.arrayCount(); ++i) {
            if (i) out += ", ";
            out += describe(v.arrayElements()[i]);
        }
        return out + "}";
    }
    switch (v.type()) {
    case var::varEmpty:
    case var::varNull:
        return out;
    case var::varSingle:
    case var::varDouble:
    case var::varDate:
    case var::varSQLTimeStamp:
    case var::varSQLTimeStampOffset: {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %.17g", v.rawDouble());
        return out + buf;
    }
    case var::varCurrency:
        return out + " " + std::to_string(v.rawInt()) + " ticks";
    case var::varBoolean:
        return out + (v.rawInt() ? " True" : " False");
    default:
        if (v.isString() || v.type() == var::varFMTBcd)
            return out + " '" + v.rawString().toStdString() + "'";
        return out + " " + std::to_string(v.rawInt());
    }
}

} // namespace testsupport

namespace var {
void PrintTo(const Variant& v, std::ostream* os) { *os << testsupport::describe(v); }
} // namespace var
