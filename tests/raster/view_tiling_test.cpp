// The views a whole-map picture is pieced from.

#include "raster/view_tiling.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ZmapViewTiling, BandsCoverTheMapOnceWithClampedLastView) {
    struct Case {
        int32_t size;
        std::vector<ViewBand> bands;
    };
    // A band is an offset and a length. The last view is clamped to end at the map's edge with ten
    // full cells, so the band before it shrinks: for 25 the last starts at 15 and the second keeps
    // only 10 to 14.
    const std::vector<Case> cases = {
        {10, {{0, 10}}},
        {15, {{0, 5}, {5, 10}}},
        {25, {{0, 10}, {10, 5}, {15, 10}}},
        {30, {{0, 10}, {10, 10}, {20, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(view_bands(c.size), c.bands);
    }
    const std::vector<ViewBand> full = view_bands(100);
    ASSERT_EQ(full.size(), 10u);
    EXPECT_EQ(full.back(), (ViewBand{90, 10}));
}
