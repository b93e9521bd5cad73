// The cut list of an HTML template: marker comments by name and kind, the
// text before the first and after the last marker.
#include "runtime/output/templatecuts.h"

#include "common/qtprint.h"
#include "platform/strings/stringlist.h"

#include <gtest/gtest.h>

namespace {

struct CutCase {
    const char* text;
    QStringList cuts;
};

} // namespace

TEST(TemplateCuts, MarkerCommentsGiveTheirPositions) {
    const CutCase cases[] = {
        // 1-based: "<!--" of a prefix, the closing ">" of a suffix
        {"ab<!-- main.prefix -->cd<!-- main.suffix -->ef",
         {".prefix=1", "main.prefix=3", "main.suffix=44", ".suffix=46"}},
        // names and kinds are lower-cased and trimmed
        {"<!--\tMain.PREFIX \r\n--><!--MAIN.Suffix-->",
         {".prefix=1", "main.prefix=1", "main.suffix=40", ".suffix=40"}},
        // other comments and other kinds add nothing
        {"<!-- note --><!-- main.middle --><!-- a.b.prefix --><!-- x.prefix y -->z",
         {".prefix=1", ".suffix=72"}},
        // a kind may stand for an empty block name
        {"x<!-- .prefix -->", {".prefix=1", ".prefix=2", ".suffix=17"}},
        // the search goes on from the end of each comment
        {"<!--a.prefix--><!--b.prefix--><!--b.suffix--><!--a.suffix-->",
         {".prefix=1", "a.prefix=1", "b.prefix=16", "b.suffix=45", "a.suffix=60", ".suffix=60"}},
        // a comment that never closes ends the search
        {"<!-- a.prefix --><!-- b.prefix", {".prefix=1", "a.prefix=1", ".suffix=30"}},
        // "<!-->" is a comment whose text is empty
        {"<!-->x<!-- a.suffix -->", {".prefix=1", "a.suffix=23", ".suffix=23"}},
        // no markers; the length without leading and trailing blanks and
        // control characters
        {"<html></html>", {".prefix=1", ".suffix=13"}},
        {"\r\n\r\n<html></html>\r\n", {".prefix=1", ".suffix=13"}},
        {"", {".prefix=1", ".suffix=0"}},
    };
    for (const auto& c : cases) {
        strings::StringList tpl;
        AppendTemplateCuts(tpl, QString::fromUtf8(c.text));
        EXPECT_EQ(tpl.toStringList(), c.cuts) << c.text;
    }
}

TEST(TemplateCuts, EachCutIsAppendedToWhatTheListHolds) {
    strings::StringList tpl;
    tpl.add(QStringLiteral("kept=7"));
    AppendTemplateCuts(tpl, QStringLiteral("<!--a.prefix-->"));
    AppendTemplateCuts(tpl, QStringLiteral("<!--a.prefix-->"));
    EXPECT_EQ(tpl.toStringList(), (QStringList{"kept=7", ".prefix=1", "a.prefix=1", ".suffix=15", ".prefix=1",
                                               "a.prefix=1", ".suffix=15"}));
}
