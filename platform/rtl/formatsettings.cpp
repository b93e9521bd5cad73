#include "platform/rtl/formatsettings.h"

namespace rtl {

FormatSettings& FormatSettings::global() {
    static FormatSettings settings;
    return settings;
}

void FormatSettings::reset() { global() = FormatSettings{}; }

} // namespace rtl
