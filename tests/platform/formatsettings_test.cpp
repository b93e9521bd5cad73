#include "platform/rtl/formatsettings.h"
#include <gtest/gtest.h>

TEST(FormatSettings, ResetRestoresFixedDefaults) {
    auto& fs = rtl::FormatSettings::global();
    fs.shortDateFormat = "yyyy-mm-dd";
    fs.decimalSeparator = u',';
    rtl::FormatSettings::reset();
    EXPECT_EQ(fs.shortDateFormat, "yyyy/mm/dd");
    EXPECT_EQ(fs.dateSeparator, u'/');
    EXPECT_EQ(fs.longTimeFormat, "hh:nn:ss");
    EXPECT_EQ(fs.decimalSeparator, u'.');
}
