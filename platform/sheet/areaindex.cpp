#include "platform/sheet/areaindex.h"

#include <algorithm>

namespace sheet {

int AreaIndex::insert(const Area& area) {
    const int id = int(areas_.size());
    areas_.push_back(area);
    alive_.push_back(true);
    ++count_;
    for (int b = band(area.top), last = band(area.bottom); b <= last; ++b)
        bands_[b].push_back(id);
    return id;
}

void AreaIndex::erase(int id) {
    if (id < 0 || size_t(id) >= areas_.size() || !alive_[size_t(id)])
        return;
    alive_[size_t(id)] = false;
    --count_;
    const Area& a = areas_[size_t(id)];
    for (int b = band(a.top), last = band(a.bottom); b <= last; ++b) {
        const auto it = bands_.find(b);
        if (it == bands_.end())
            continue;
        std::vector<int>& ids = it->second;
        const auto at = std::find(ids.begin(), ids.end(), id);
        if (at != ids.end()) {
            *at = ids.back();
            ids.pop_back();
        }
        if (ids.empty())
            bands_.erase(it);
    }
}

void AreaIndex::clear() {
    areas_.clear();
    alive_.clear();
    bands_.clear();
    count_ = 0;
}

void AreaIndex::overlapping(const Area& area, std::vector<int>& out) const {
    out.clear();
    if (count_ == 0)
        return;
    const int first = band(area.top), last = band(area.bottom);
    // A tall query walks the listed bands instead of every band it spans.
    if (size_t(last - first) >= bands_.size()) {
        for (const auto& [b, ids] : bands_)
            if (b >= first && b <= last)
                for (const int id : ids)
                    if (areas_[size_t(id)].intersects(area))
                        out.push_back(id);
    } else {
        for (int b = first; b <= last; ++b) {
            const auto it = bands_.find(b);
            if (it == bands_.end())
                continue;
            for (const int id : it->second)
                if (areas_[size_t(id)].intersects(area))
                    out.push_back(id);
        }
    }
    // An area reaching several bands was found in each.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

const Area* AreaIndex::containing(int row, int column) const {
    if (count_ == 0)
        return nullptr;
    const auto it = bands_.find(band(row));
    if (it == bands_.end())
        return nullptr;
    for (const int id : it->second)
        if (areas_[size_t(id)].contains(row, column))
            return &areas_[size_t(id)];
    return nullptr;
}

std::vector<Area> AreaIndex::areas() const {
    std::vector<Area> out;
    out.reserve(count_);
    for (size_t i = 0; i < areas_.size(); ++i)
        if (alive_[i])
            out.push_back(areas_[i]);
    return out;
}

} // namespace sheet
