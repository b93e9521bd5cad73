// The report's band logic on made-up values: which group headers and
// footers the break tests make due, the cross table's key lists, and the
// sums of its cells.
#include "runtime/document/errors.h"
#include "runtime/reports/bands.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A report walk over records whose group values are given per group, as
// the report engine drives the tests: start on the first record, then per
// record the header test, the record, the footer test on the next record,
// and at the end the inverted footers. Each due band is written down.
struct Walk {
    TGrp grp{nullptr};
    std::vector<std::vector<QString>> records;  // values per record, outer group first
    size_t current = 0;
    QStringList bands;

    explicit Walk(int groups) {
        for (int i = 0; i < groups; ++i)
            grp.Add().Exp = QStringLiteral("g%1").arg(i);
        grp.Add();  // the record band
    }
    TGrp::ValueOf value() {
        return [this](const TGrpItem& g) {
            const int level = g.Exp.mid(1).toInt();
            return records[std::min(current, records.size() - 1)][size_t(level)];
        };
    }
    void headers() {
        for (int i = 0; i + 1 < grp.Count(); ++i)
            if (grp.GetItem(i).PreChk)
                bands << QStringLiteral("H%1(%2)").arg(i).arg(grp.GetItem(i).PreTxt);
    }
    void footers() {
        for (int i = grp.Count() - 2; i >= 0; --i)
            if (grp.GetItem(i).SufChk)
                bands << QStringLiteral("F%1").arg(i);
    }
    QString run() {
        grp.Start(value());
        for (current = 0; current < records.size();) {
            if (grp.TestGroupHeaders(value()))
                headers();
            bands << QStringLiteral("R%1").arg(current + 1);
            ++current;
            // after the last record the test sees it again, as a dataset
            // stays on its last record at its end
            if (grp.TestGroupFooters(value()))
                footers();
        }
        grp.InvertGroupFooters();
        footers();
        return bands.join(u' ');
    }
};

TEST(Bands, BreaksGiveHeadersAndFootersInOrder) {
    const struct {
        const char* what;
        int groups;
        std::vector<std::vector<QString>> records;
        const char* bands;
    } cases[] = {
        {"a, a, b", 1, {{"a"}, {"a"}, {"b"}}, "H0(a) R1 R2 F0 H0(b) R3 F0"},
        // no header for an empty first value; the footer closes it all the same
        {"an empty first value", 1, {{""}, {""}, {"b"}}, "R1 R2 F0 H0(b) R3 F0"},
        {"an outer break breaks the inner group", 2, {{"a", "x"}, {"b", "x"}, {"b", "y"}},
         "H0(a) H1(x) R1 F1 F0 H0(b) H1(x) R2 F1 H1(y) R3 F1 F0"},
        {"one record", 2, {{"a", "x"}}, "H0(a) H1(x) R1 F1 F0"},
    };
    for (const auto& c : cases) {
        Walk w(c.groups);
        w.records = c.records;
        EXPECT_EQ(w.run(), QString::fromLatin1(c.bands)) << c.what;
    }
}

TEST(Bands, ABreakKeepsTheOldValueAndMarksTheGroup) {
    Walk w(2);
    w.records = {{"a", "x"}, {"b", "x"}};
    w.grp.Start(w.value());
    EXPECT_EQ(w.grp.GetItem(0).PreTxt, "");
    EXPECT_EQ(w.grp.GetItem(0).SufTxt, "a");
    EXPECT_TRUE(w.grp.TestGroupHeaders(w.value()));
    // the first break of a group has no old value: a newpage group breaks no page there
    EXPECT_EQ(w.grp.GetItem(0).Str, "");
    w.current = 1;
    EXPECT_TRUE(w.grp.TestGroupFooters(w.value()));
    EXPECT_EQ(w.grp.GetItem(0).Str, "a");
    EXPECT_TRUE(w.grp.GetItem(0).SufChk);
    // the inner group did not change but breaks with the outer one
    EXPECT_EQ(w.grp.GetItem(1).Str, "x");
    EXPECT_TRUE(w.grp.GetItem(1).SufChk);
    EXPECT_EQ(w.grp.GetItem(1).SufTxt, "x");
    EXPECT_TRUE(w.grp.TestGroupHeaders(w.value()));
    EXPECT_EQ(w.grp.GetItem(0).Str, "a");
    EXPECT_EQ(w.grp.GetItem(0).PreTxt, "b");
}

TEST(Bands, InvertingAfterAWalkWithoutAPendingBreakMakesEveryFooterDue) {
    Walk w(3);
    w.records = {{"a", "x", "1"}, {"a", "x", "1"}};
    w.grp.Start(w.value());
    w.grp.TestGroupHeaders(w.value());
    w.current = 1;
    EXPECT_FALSE(w.grp.TestGroupFooters(w.value()));
    w.grp.InvertGroupFooters();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(w.grp.GetItem(i).SufChk) << i;
    // the record band takes part in no test
    EXPECT_FALSE(w.grp.GetItem(3).SufChk);
    EXPECT_FALSE(w.grp.GetItem(3).PreChk);
}

TEST(Bands, AGroupWithoutChangeIsNeverEvaluatedAndBreaksOnlyWithAnOuterOne) {
    TGrp grp(nullptr);
    grp.Add().Exp = "outer";
    grp.Add();  // no change
    grp.Add();  // the record band
    QString outer = "a";
    int calls = 0;
    const TGrp::ValueOf value = [&](const TGrpItem& g) {
        ++calls;
        EXPECT_EQ(g.Exp, "outer");
        return outer;
    };
    grp.Start(value);
    EXPECT_TRUE(grp.TestGroupHeaders(value));
    EXPECT_TRUE(grp.GetItem(1).PreChk);
    EXPECT_FALSE(grp.TestGroupHeaders(value));
    EXPECT_FALSE(grp.GetItem(1).PreChk);
    outer = "b";
    EXPECT_TRUE(grp.TestGroupHeaders(value));
    EXPECT_TRUE(grp.GetItem(1).PreChk);
    EXPECT_EQ(calls, 4);
}

TEST(Bands, ItemsByIndex) {
    int owner = 0;
    TGrp grp(reinterpret_cast<TCard*>(&owner));
    EXPECT_EQ(grp.GetOwner(), reinterpret_cast<TCard*>(&owner));
    TGrpItem& first = grp.Add();
    for (int i = 0; i < 100; ++i)
        grp.Add();
    first.Exp = "kept";  // items stay where they are as the list grows
    EXPECT_EQ(grp.GetItem(0).Exp, "kept");
    TGrpItem item;
    item.Str = "s";
    item.NP = true;
    grp.SetItem(3, item);
    EXPECT_EQ(grp.GetItem(3).Str, "s");
    EXPECT_TRUE(grp.GetItem(3).NP);
    for (int bad : {-1, 101})
        EXPECT_THROW(grp.GetItem(bad), ERuntimeError) << bad;
}

TEST(CrossKeys, LookupsIgnoreCaseAndSortingPutsSubtotalsFirst) {
    bands::KeyList keys;
    for (const char* k : {"AB", "A#2", "a", "A#1", "jan", "Jan", "Feb", "a#1"})
        keys.add(QString::fromUtf8(k));
    EXPECT_EQ(keys.count(), 6);
    EXPECT_EQ(keys.indexOf("JAN"), keys.indexOf("jan"));
    EXPECT_EQ(keys.indexOf("nothing"), -1);
    keys.sort();
    EXPECT_EQ(keys.keys(), (QStringList{"a", "A#1", "A#2", "AB", "Feb", "jan"}));
    EXPECT_EQ(keys.indexOf("A#2"), 2);
    EXPECT_EQ(keys.indexOf("JAN"), 5);
}

TEST(CrossKeys, TheAppendedTotalIsFoundByNoLookup) {
    bands::KeyList keys;
    keys.add("Total");
    keys.add("A");
    keys.sort();
    keys.appendTotal("TOTAL");
    ASSERT_EQ(keys.count(), 3);
    EXPECT_EQ(keys[2], "TOTAL");
    // the data key keeps its own place
    EXPECT_EQ(keys.indexOf("TOTAL"), 1);
    keys.clear();
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(keys.indexOf("A"), -1);
}

TEST(CrossCells, ValuesAddByTheirKind) {
    using var::Variant;
    const struct {
        const char* what;
        QString cell;
        Variant value;
        QString after;
        bool changed;
    } cases[] = {
        {"integer into nothing", "", Variant(10), "10", true},
        {"integer sum", "10", Variant(5), "15", true},
        {"8-bit", "1", Variant::fromShortInt(-2), "-1", true},
        {"unsigned 8-bit", "1", Variant::fromByte(200), "201", true},
        {"16-bit", "1", Variant::fromSmallint(-300), "-299", true},
        {"unsigned 16-bit", "1", Variant::fromWord(60000), "60001", true},
        {"unsigned 32-bit", "1", Variant::fromLongWord(4000000000u), "4000000001", true},
        {"past 32 bits", "2147483647", Variant(1), "2147483648", true},
        {"64-bit", "1", Variant(qint64(1) << 40), "1099511627777", true},
        {"past 64 bits goes on as a float", "9223372036854775807", Variant(1), "9.22337203685478E18", true},
        {"unsigned 64-bit past the signed range", "", Variant::fromUInt64(18446744073709551615ull),
         "1.84467440737096E19", true},
        {"integer plus a fraction", "10", Variant(2.5), "12.5", true},
        {"a fraction then an integer", "12.5", Variant(1), "13.5", true},
        {"single", "1", Variant::fromSingle(0.5f), "1.5", true},
        {"currency", "1", Variant::fromCurrencyTicks(25000), "3.5", true},
        {"decimal", "1", Variant::fromFMTBcd("2.25"), "3.25", true},
        {"null adds nothing", "7", Variant::null(), "7", false},
        {"empty adds nothing", "7", Variant(), "7", false},
        {"text adds nothing", "7", Variant(QStringLiteral("5")), "7", false},
        {"Boolean adds nothing", "7", Variant(true), "7", false},
        {"date adds nothing", "7", Variant::fromDate(45000), "7", false},
        {"null into nothing", "", Variant::null(), "", false},
    };
    for (const auto& c : cases) {
        QString cell = c.cell;
        EXPECT_EQ(bands::AddToCell(cell, c.value), c.changed) << c.what;
        EXPECT_EQ(cell, c.after) << c.what;
    }
}

} // namespace
