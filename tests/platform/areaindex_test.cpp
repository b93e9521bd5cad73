// Areas looked up by the rows they span.
#include "platform/sheet/areaindex.h"

#include <gtest/gtest.h>

using sheet::Area;
using sheet::AreaIndex;

namespace {

// Checks the index that finds sheet areas by a cell or by a query area. This helper turns the ids
// that overlapping() collects into areas, in the order delivered, so tests can compare whole
// lists. The ids come from insert() and also serve operator[] and erase().
std::vector<Area> found(const AreaIndex& index, const Area& query) {
    std::vector<int> ids;
    index.overlapping(query, ids);
    std::vector<Area> out;
    for (const int id : ids)
        out.push_back(index[id]);
    return out;
}

TEST(SheetAreaIndex, FindsAreasInTheRowsTheyReach) {
    AreaIndex index;
    const int small = index.insert(Area::of(3, 2, 4, 3));        // B3:C4
    const int tall = index.insert(Area::of(10, 1, 5000, 1));     // A10:A5000, many row bands
    const int edge = index.insert(Area::of(16, 5, 17, 5));       // E16:E17, across a band edge
    // The last row and the last column of an xlsx sheet, the far end of the range an area can
    // reach.
    const int far = index.insert(Area::of(1048576, 16384, 1048576, 16384));
    EXPECT_EQ(index.size(), 4u);

    // A null pointer means that no area holds the cell. Otherwise the very element inside the
    // index is expected, not an equal copy.
    const struct {
        int row, col;
        const Area* want;
    } cells[] = {
        {3, 2, &index[small]}, {4, 3, &index[small]}, {5, 2, nullptr}, {3, 4, nullptr},
        {10, 1, &index[tall]}, {2500, 1, &index[tall]}, {5000, 1, &index[tall]}, {5001, 1, nullptr},
        {2500, 2, nullptr}, {16, 5, &index[edge]}, {17, 5, &index[edge]}, {18, 5, nullptr},
        {1048576, 16384, &index[far]}, {1, 1, nullptr},
    };
    for (const auto& c : cells)
        EXPECT_EQ(index.containing(c.row, c.col), c.want) << c.row << "," << c.col;

    // each area once, also when it reaches several of the query's bands
    EXPECT_EQ(found(index, Area::of(1, 1, 20, 5)),
              (std::vector<Area>{index[small], index[tall], index[edge]}));
    // Results are expected in the order of insertion.
    EXPECT_EQ(found(index, Area::of(1, 1, 1048576, 16384)),
              (std::vector<Area>{index[small], index[tall], index[edge], index[far]}));
    EXPECT_EQ(found(index, Area::of(4000, 1, 4000, 1)), std::vector<Area>{index[tall]});
    // Starts one row below B3:C4 and one column right of the tall area, so near neighbours must
    // not count.
    EXPECT_TRUE(found(index, Area::of(5, 2, 9, 4)).empty());

    index.erase(tall);
    index.erase(tall);  // once gone, gone
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(index.containing(2500, 1), nullptr);
    EXPECT_EQ(found(index, Area::of(1, 1, 20, 5)), (std::vector<Area>{index[small], index[edge]}));
    EXPECT_EQ(index.areas(), (std::vector<Area>{Area::of(3, 2, 4, 3), Area::of(16, 5, 17, 5),
                                                Area::of(1048576, 16384, 1048576, 16384)}));
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.containing(3, 2), nullptr);
}

TEST(SheetAreaIndex, OverlappingAreasAreKeptApart) {
    AreaIndex index;
    index.insert(Area::of(1, 1, 2, 2));
    index.insert(Area::of(2, 2, 3, 3));
    // Cell B2 lies in both areas; which one is returned is left open.
    EXPECT_NE(index.containing(2, 2), nullptr);
    EXPECT_EQ(found(index, Area::of(2, 2, 2, 2)).size(), 2u);
    // Row 3 belongs to the second area, but column 1 does not: sharing rows alone is no overlap.
    EXPECT_EQ(found(index, Area::of(3, 1, 3, 1)).size(), 0u);
}

} // namespace
