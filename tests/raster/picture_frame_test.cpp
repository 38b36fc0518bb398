// The part of the map a picture shows and its size: --region, --scale and --size read, checked
// and applied.

#include "raster/picture_frame.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

using test_support::error_text;

TEST(ZmapPictureFrame, SizesOfRegionScaleAndSize) {
    // Only the used area matters here: 100 x 40 cells of 52 pixels make 5200 x 2080 at full size.
    MapDocument map;
    map.map_width = 100;
    map.map_height = 40;
    struct Case {
        const char* name;
        PictureFrame frame;
        CellRect cells;
        int width, height;
    };
    // Each frame lists region, scale and size in that order, and an empty one leaves the choice to
    // the default. Sides are rounded to the nearest pixel but never fall below 1: scale 0.0001
    // turns 2080 into 0.208 and so into 1. With --size 1024 the height is 2080 * 1024 / 5200 =
    // 409.6, so 410. The tall region is 520 x 2080, so its height becomes 1000 and its width 250.
    const Case cases[] = {
        {"the used area", {}, {1, 1, 100, 40}, 5200, 2080},
        {"a region", {CellRect{3, 4, 12, 4}, {}, {}}, {3, 4, 12, 4}, 520, 52},
        {"--scale 0.5", {{}, 0.5, {}}, {1, 1, 100, 40}, 2600, 1040},
        {"--scale 1", {{}, 1.0, {}}, {1, 1, 100, 40}, 5200, 2080},
        {"--scale rounds, at least 1", {{}, 0.0001, {}}, {1, 1, 100, 40}, 1, 1},
        {"--size fits the longer side", {{}, {}, 1024}, {1, 1, 100, 40}, 1024, 410},
        {"--size of a tall region", {CellRect{1, 1, 10, 40}, {}, 1000}, {1, 1, 10, 40}, 250, 1000},
        {"--size never enlarges", {{}, {}, 6000}, {1, 1, 100, 40}, 5200, 2080},
        {"--size 1", {{}, {}, 1}, {1, 1, 100, 40}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureGeometry g = picture_geometry(map, c.frame);
        EXPECT_EQ(g.cells, c.cells);
        // The source width stays at full size whatever the scale; the + 1 is there because the
        // last column belongs to the region.
        EXPECT_EQ(g.source_width, (c.cells.last_col - c.cells.first_col + 1) * 52);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
    }
}

TEST(ZmapPictureFrame, BadValuesAreRefusedWithTheOptionAndWhatItTakes) {
    using Opt = std::optional<std::string>;
    // The options are passed as the texts typed, and an empty optional means the option was not
    // given.
    struct Case {
        Opt region, scale, size;
        std::string error;
    };
    // The whole text must be a number, so "0.5x" is refused for its tail. "1e3" is no whole number
    // here, and 99999999999, too large for 32 bits, is refused with the same message instead of
    // wrapping. In the case with both options each value is valid by itself, so only the
    // combination can cause the refusal.
    const Case cases[] = {
        {{}, "0", {}, "invalid value '0' for option '--scale': a number above 0 and at most 1"},
        {{},
         "-0.5",
         {},
         "invalid value '-0.5' for option '--scale': a number above 0 and at most 1"},
        {{}, "1.5", {}, "invalid value '1.5' for option '--scale': a number above 0 and at most 1"},
        {{},
         "half",
         {},
         "invalid value 'half' for option '--scale': a number above 0 and at most 1"},
        {{},
         "0.5x",
         {},
         "invalid value '0.5x' for option '--scale': a number above 0 and at most 1"},
        {{},
         {},
         "0",
         "invalid value '0' for option '--size': a whole number of pixels, at least 1"},
        {{},
         {},
         "-3",
         "invalid value '-3' for option '--size': a whole number of pixels, at least 1"},
        {{},
         {},
         "1e3",
         "invalid value '1e3' for option '--size': a whole number of pixels, at least 1"},
        {{},
         {},
         "99999999999",
         "invalid value '99999999999' for option '--size': a whole number of pixels, at least 1"},
        {{}, "0.5", "100", "options '--scale' and '--size' cannot be used together"},
        // The region through parse_region, whose refusals tests/model/cell_place_test.cpp
        // lists.
        {"5,1,4,4",
         {},
         {},
         "invalid value '5,1,4,4' for option '--region': the last column and row may not come "
         "before the first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(error_text<std::invalid_argument>(
                      [&] { parse_picture_frame(c.region, c.scale, c.size); }),
                  c.error);
    }
    // Whether a region fits the used area can only be checked once the map is known, so
    // picture_geometry refuses it, not the parser. Column 31 is within the parser's limit of 100
    // but one past this map's 30 columns, while row 20 is still inside.
    MapDocument map;
    map.map_width = 30;
    map.map_height = 20;
    EXPECT_EQ(error_text<std::invalid_argument>([&] {
                  picture_geometry(map, PictureFrame{CellRect{5, 5, 31, 20}, {}, {}});
              }),
              "region 5,5,31,20 lies outside the used area of 30 x 20 cells");
}
