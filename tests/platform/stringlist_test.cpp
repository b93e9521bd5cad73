#include "platform/strings/stringlist.h"

#include "common/variant_print.h"

#include <gtest/gtest.h>
#include <memory>

using strings::StringList;
using testsupport::errorOf;

namespace {

StringList listOf(std::initializer_list<const char*> lines) {
    StringList l;
    for (const char* s : lines) l.add(QString::fromUtf8(s));
    return l;
}

TEST(StringList, NamesAndValuesSplitAtTheFirstEquals) {
    const StringList l = listOf({"a=1", "B=2=3", "noeq", "=x", "c="});
    const struct {
        int index;
        const char* name;
        const char* value;
    } rows[] = {
        {0, "a", "1"}, {1, "B", "2=3"}, {2, "", ""}, {3, "", "x"}, {4, "c", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(l.name(r.index), QString::fromUtf8(r.name));
        EXPECT_EQ(l.valueFromIndex(r.index), QString::fromUtf8(r.value));
    }
    const struct {
        const char* name;
        int index;
        const char* value;
    } lookups[] = {
        {"b", 1, "2=3"}, {"A", 0, "1"}, {"C", 4, ""}, {"noeq", -1, ""}, {"", 3, "x"}, {"missing", -1, ""},
    };
    for (const auto& r : lookups) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(l.indexOfName(QString::fromUtf8(r.name)), r.index);
        EXPECT_EQ(l.value(QString::fromUtf8(r.name)), QString::fromUtf8(r.value));
    }
}

TEST(StringList, ValuesSetterReplacesAppendsOrDeletes) {
    QObject marker;
    StringList l = listOf({"x=1", "Total=5", "y=2"});
    l.setObject(1, &marker);

    l.setValue("TOTAL", "6"); // replaced in place, keeps its object
    EXPECT_EQ(l.toStringList(), QStringList({"x=1", "TOTAL=6", "y=2"}));
    EXPECT_EQ(l.object(1), &marker);

    l.setValue("z", "3"); // appended
    EXPECT_EQ(l.toStringList(), QStringList({"x=1", "TOTAL=6", "y=2", "z=3"}));

    l.setValue("x", ""); // deleted
    EXPECT_EQ(l.toStringList(), QStringList({"TOTAL=6", "y=2", "z=3"}));

    l.setValue("nothing", ""); // nothing to delete
    EXPECT_EQ(l.count(), 3);
}

TEST(StringList, IndexOfIgnoresCaseUnlessCaseSensitive) {
    StringList l = listOf({"Orders", "ITEMS", "items"});
    EXPECT_EQ(l.indexOf(u"orders"), 0);
    EXPECT_EQ(l.indexOf(u"items"), 1); // the first match
    EXPECT_EQ(l.indexOf(u"order"), -1);
    l.setCaseSensitive(true);
    EXPECT_EQ(l.indexOf(u"items"), 2);
    EXPECT_EQ(l.indexOf(u"orders"), -1);
}

TEST(StringList, TextJoinsWithCrLfAndReadsAnyLineEnd) {
    EXPECT_EQ(listOf({"a", "", "b"}).text(), "a\r\n\r\nb\r\n");
    EXPECT_EQ(StringList().text(), "");
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
        {"a\r\r", {"a", ""}},
        {"\n", {""}},
        {"", {}},
        {"one", {"one"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StringList l = listOf({"old"});
        l.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(l.toStringList(), c.lines);
    }
}

TEST(StringList, ObjectsAreHeldWeakly) {
    StringList l;
    auto ds = std::make_unique<QObject>();
    l.addObject("Orders", ds.get());
    EXPECT_EQ(l.object(0), ds.get());
    EXPECT_EQ(l.indexOfObject(ds.get()), 0);
    l.setString(0, "Renamed");
    EXPECT_EQ(l.object(0), ds.get());
    ds.reset();
    EXPECT_EQ(l.object(0), nullptr);
}

TEST(StringList, EditingAndIndexErrors) {
    StringList l = listOf({"a", "b"});
    l.insert(0, "first");
    l.insert(3, "last");
    EXPECT_EQ(l.toStringList(), QStringList({"first", "a", "b", "last"}));
    l.exchange(0, 3);
    l.remove(1);
    EXPECT_EQ(l.toStringList(), QStringList({"last", "b", "first"}));
    EXPECT_EQ(errorOf([&] { l.string(3); }), "List index out of bounds (3)");
    EXPECT_EQ(errorOf([&] { l.remove(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(errorOf([&] { l.insert(5, "x"); }), "List index out of bounds (5)");
    EXPECT_EQ(errorOf([&] { l.name(7); }), "List index out of bounds (7)");
}

} // namespace
