#pragma once
// Rectangles of cells looked up by the rows they span: merged areas of a
// sheet, cells covered by spanned table cells. A query looks only at the
// areas registered in the row bands it touches, so the cost of a lookup does
// not grow with the number of areas above or below it.
#include "platform/sheet/area.h"

#include <unordered_map>
#include <vector>

namespace sheet {

class AreaIndex {
public:
    // Adds an area (overlaps allowed) and answers its id, which stays valid
    // until the area is erased or the index cleared.
    int insert(const Area& area);
    void erase(int id);
    const Area& operator[](int id) const { return areas_[size_t(id)]; }
    void clear();
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }

    // The ids of the areas that intersect `area`, each once, into `out`
    // (emptied first).
    void overlapping(const Area& area, std::vector<int>& out) const;
    // An area that holds the cell; null when none does.
    const Area* containing(int row, int column) const;
    // The areas, in the order they were added.
    std::vector<Area> areas() const;

private:
    // Rows per band: an area is listed in each band it reaches.
    static constexpr int kBandRows = 16;
    static int band(int row) { return (row - 1) / kBandRows; }

    std::vector<Area> areas_;
    std::vector<bool> alive_;
    size_t count_ = 0;
    std::unordered_map<int, std::vector<int>> bands_;  // band -> ids
};

} // namespace sheet
