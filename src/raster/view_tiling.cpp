/*
 * Splits one map axis into the editor views that together cover it: the scroll positions first,
 * then the cells each view contributes.
 */
#include "raster/view_tiling.h"

#include "model/grid_geometry.h"

#include <algorithm>

std::vector<ViewBand> view_bands(int32_t size) {
    std::vector<int> scrolls;
    for (int scroll = 0; scroll < size; scroll += kViewCells) {
        // A size of 25 gives scrolls 0, 10 and 15, so the counts are 10, 5 and 10.
        const int clamped = std::min(scroll, static_cast<int>(size) - kViewCells);
        if (scrolls.empty() || scrolls.back() != clamped) {
            scrolls.push_back(clamped);
        }
    }
    std::vector<ViewBand> bands;
    for (std::size_t i = 0; i < scrolls.size(); ++i) {
        const int next = i + 1 < scrolls.size() ? scrolls[i + 1] : scrolls[i] + kViewCells;
        bands.push_back({scrolls[i], next - scrolls[i]});
    }
    return bands;
}
