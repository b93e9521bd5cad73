// Platform edit masks: the Qt input mask they become and the text a masked
// edit writes to its field.
#include "common/qtprint.h"
#include "controls/maskedit.h"
#include "platform/rtl/formatsettings.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace controls;

namespace {

TEST(EditMask, TranslatedToQt) {
    // The digit codes swap meaning: 9 is an optional digit in the platform mask but a required one
    // in Qt, and 0 the reverse, so "ID-999" gives "I\D-000;_". The D is escaped because Qt would
    // read it as a digit code.
    struct Case {
        const char* mask;
        const char* qt;
        QChar dateSep = u'/', timeSep = u':';
    } cases[] = {
        {"ID-999", "I\\D-000;_"},
        {"ID-000;1;_", "I\\D-999;_"},
        {"999-999;0", "000-000;_"},
        {"000-000;0;_", "999-999;_"},
        {"!9999/99/99;1;_", "0000/00/00;_"},
        {"!9999/99/99;1;_", "0000-00-00;_", u'-'},
        {"!99/99/9999;1;", "00/00/0000;_"},
        {"00:00", "99.99;_", u'/', u'.'},
        {">LL00;0;*", ">AA99;*"},
        {"#9LlAaCc", "#0AaNnXx;_"},
        // letters Qt reads as commands stay literals
        {"H0D0N0X0[0", "\\H9\\D9\\N9\\X9\\[9;_"},
        {"0_0", "9 9;_"},
        {"\\A0", "\\A9;_"},
        {"<>C", "!X;_"},
        {"<l", "<a;_"},
        {"0\\;0", "9\\;9;_"},
        {"!;1;", ""},
        {"", ""},
        {"ID-", ""},
    };
    for (const Case& c : cases) {
        // The separators come from global settings, not from the mask: with '-' as date separator
        // "9999/99/99" becomes "0000-00-00". Resetting first keeps one case's separators out of
        // the next, and the reset after the loop keeps them out of later tests.
        rtl::FormatSettings::reset();
        rtl::FormatSettings::global().dateSeparator = c.dateSep;
        rtl::FormatSettings::global().timeSeparator = c.timeSep;
        EXPECT_EQ(editMaskToQt(c.mask), c.qt) << c.mask;
    }
    rtl::FormatSettings::reset();
}

TEST(EditMask, TextWrittenToTheField) {
    // With 0 in the mask's second part the literals are dropped, so "123-456" is written as
    // "123456". Otherwise they stay and just the blanks go: "2015/__/__" gives "2015//". An edit
    // with nothing filled in writes an empty text.
    struct Case {
        const char* mask;
        const char* shown;   // the edit's text with blanks
        const char* written;
        // Counted from 0 in the shown text, literals included: "12_-___" gives 2. A wholly blank
        // edit gives -1 even when the mask has required positions.
        int missing;         // first required position left blank, -1
    } cases[] = {
        {"ID-999", "ID-123", "ID-123", -1},
        {"ID-000;1;_", "ID-123", "ID-123", -1},
        {"999-999;0", "123-456", "123456", -1},
        {"000-000;0;_", "123-456", "123456", -1},
        {"000-000;0;_", "12_-___", "12", 2},
        {"000-000;1;_", "___-___", "", -1},
        {"!9999/99/99;1;_", "____/__/__", "", -1},
        {"!9999/99/99;1;_", "2015/__/__", "2015//", -1},
        {"!9999/99/99;1;_", "2015/08/05", "2015/08/05", -1},
        {">LL00;0;*", "AB**", "AB", 2},
        {"(999) 000;1; ", "(   ) 123", "() 123", -1},
        {"", "free text", "free text", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editMaskFieldText(c.mask, c.shown), c.written) << c.mask << " " << c.shown;
        EXPECT_EQ(editMaskMissingPosition(parseEditMask(c.mask), c.shown), c.missing)
            << c.mask << " " << c.shown;
    }
}

TEST(MaskEditGui, TypedDigitsGiveTheWrittenText) {
    QWidget host;
    MaskEdit e(&host);
    e.setEditMask("ID-999");
    host.show();
    e.setFocus();
    e.setCursorPosition(0);
    // The digits are typed from position 0 and have to skip the literal "ID-" by themselves.
    QTest::keyClicks(&e, "123");
    EXPECT_EQ(e.editText(), "ID-123");
    EXPECT_EQ(e.fieldText(), "ID-123");

    e.setEditMask("000-000;0;_");
    e.clear();
    e.setCursorPosition(0);
    QTest::keyClicks(&e, "123456");
    EXPECT_EQ(e.fieldText(), "123456");
    EXPECT_EQ(e.missingPosition(), -1);
    e.clear();
    e.setCursorPosition(0);
    QTest::keyClicks(&e, "12");
    // Positions 0 and 1 are filled, so the first required blank is at 2.
    EXPECT_EQ(e.missingPosition(), 2);
    // no mask
    e.setEditMask("");
    EXPECT_FALSE(e.isMasked());
    EXPECT_TRUE(e.inputMask().isEmpty());
}

} // namespace
