// The small pieces of zmap_lib: argument splitting, the views a picture is pieced from, and
// the info summary.

#include "zmap/cli_args.h"
#include "zmap/map_info.h"
#include "zmap/picture_frame.h"
#include "zmap/view_tiling.h"

#include "zmap_fixtures.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The flag tells whether the option takes a value: --width and -o do, --grid does not.
const std::vector<CommandOption> kOptions = {{"--width", true}, {"--grid", false}, {"-o", true}};

} // namespace

TEST(ZmapArgs, ValuesFlagsAndPositionals) {
    // An option that takes a value consumes the next word even when it starts with a dash, so "-5"
    // and "-" are values here and not options. The positional words keep their order although
    // options stand between them.
    const ParsedArgs args =
        parse_args({"a.map", "--width", "-5", "--grid", "-o", "-", "--width=12", "b"}, kOptions);
    EXPECT_EQ(args.positional, (std::vector<std::string>{"a.map", "b"}));
    EXPECT_EQ(args.value("--width"), "12"); // the last one wins
    EXPECT_EQ(args.value("-o"), "-");
    EXPECT_TRUE(args.has_flag("--grid"));
    // An option that was not given yields the fallback.
    EXPECT_EQ(args.value_or("--name", "Untitled"), "Untitled");
}

TEST(ZmapArgs, DoubleDashEndsTheOptions) {
    // The "--" itself is dropped, and what follows is positional even if it spells a known option.
    const ParsedArgs args = parse_args({"--", "--grid", "-"}, kOptions);
    EXPECT_EQ(args.positional, (std::vector<std::string>{"--grid", "-"}));
    EXPECT_FALSE(args.has_flag("--grid"));
}

TEST(ZmapArgs, Refusals) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"--height", "10"}, "unknown option '--height'"},
        {{"--width"}, "option '--width' needs a value"},
        {{"--grid=1"}, "option '--grid' takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(
            test_support::error_text<std::invalid_argument>([&] { parse_args(c.args, kOptions); }),
            c.message);
    }
}

// Each view spans 10 cells and the last one is pulled back to end at the map's edge. A band holds
// where it starts and how many cells it contributes. For size 25 the last view starts at 15, so
// the one from 10 gives only 5 cells: 10 + 5 + 10 = 25, with no cell taken twice.
TEST(ZmapViewTiling, BandsCoverTheMapOnceWithClampedLastView) {
    struct Case {
        int32_t size;
        std::vector<ViewBand> bands;
    };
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
    // A multiple of 10 needs no pulling back: ten whole bands, the last from 90.
    const std::vector<ViewBand> full = view_bands(100);
    ASSERT_EQ(full.size(), 10u);
    EXPECT_EQ(full.back(), (ViewBand{90, 10}));
}

TEST(ZmapInfo, StartupMapSummary) {
    const MapInfo info = map_info(zmap_test::startup_map());
    EXPECT_EQ(info.name, "Untitled");
    // The 10 x 10 map splits into 36 land and 64 water cells. All its land is passable, so the
    // impassable count equals the water count.
    EXPECT_EQ(info.locations, 36);
    EXPECT_EQ(info.water_cells, 64);
    EXPECT_EQ(info.impassable_cells, 64);
    // Interior 1 (4 cells), inner ring 3/5/6/7 (2 each) and corners 8-11, coast edges 50-53 (4
    // each) and corners 45-48, water 49.
    const std::map<int32_t, int> tiles = {{1, 4},  {3, 2},   {5, 2},  {6, 2},  {7, 2},  {8, 1},
                                          {9, 1},  {10, 1},  {11, 1}, {45, 1}, {46, 1}, {47, 1},
                                          {48, 1}, {49, 64}, {50, 4}, {51, 4}, {52, 4}, {53, 4}};
    // The 18 entries add up to the 100 cells of the map, and 18 is also the "tiles used" figure in
    // the text below.
    EXPECT_EQ(info.tiles, tiles);
    const std::string head = "name: Untitled\nsize: 10 x 10\nlocations: 36\nwater cells: 64\n"
                             "impassable cells: 64\ntiles used: 18\n  tile 1: 4 cells\n";
    // Only the start of the text is compared. The tile lines follow the map's key order, so tile 1
    // comes first.
    EXPECT_EQ(info_text(info).substr(0, head.size()), head);
}

TEST(ZmapInfo, JsonEscapesTheName) {
    MapInfo info;
    info.name = "a\"b\\c\x01";
    info.width = 10;
    info.height = 12;
    info.tiles = {{-1, 3}, {49, 117}};
    EXPECT_EQ(info_json(info),
              "{\"name\": \"a\\\"b\\\\c\\u0001\", \"width\": 10, \"height\": 12, \"locations\": 0, "
              "\"water_cells\": 0, \"impassable_cells\": 0, \"tiles\": [{\"tile\": -1, \"cells\": "
              "3}, {\"tile\": 49, \"cells\": 117}]}\n");
}

TEST(ZmapPictureFrame, SizesOfRegionScaleAndSize) {
    MapDocument map;
    map.map_width = 100;
    map.map_height = 40;
    struct Case {
        const char* name;
        // The members are region, scale and size in that order; an empty one means the option was
        // not given.
        PictureFrame frame;
        CellRect cells;
        int width, height;
    };
    // A cell is 52 pixels wide and high, so 100 x 40 cells make 5200 x 2080. A region includes
    // both its ends: columns 3 to 12 are 10 cells, 520 pixels. With size 1024 the height is 2080 *
    // 1024 / 5200 = 409.6, rounded to 410. With scale 0.0001 the height of 0.208 would round to 0
    // and is raised to 1.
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
        // The source width follows from the cells alone; neither scale nor size changes it.
        EXPECT_EQ(g.source_width, (c.cells.last_col - c.cells.first_col + 1) * 52);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
    }
}

// Two stages refuse bad values. Parsing sees only the option texts, so it can check form, the grid
// limits of 1 to 100 and options that exclude each other. Whether a region fits a particular map
// is checked when the geometry is worked out.
TEST(ZmapPictureFrame, BadValuesAreRefusedWithTheOptionAndWhatItTakes) {
    using Opt = std::optional<std::string>;
    struct Case {
        Opt region, scale, size;
        std::string error;
    };
    const std::string region_form = "four whole numbers C1,R1,C2,R2: the first and last column "
                                    "and row, from 1";
    // The whole text must be a number, so "0.5x" fails despite its valid start, and "1e3" is not
    // accepted as a whole number. "99999999999" is too large for 32 bits and is refused, not
    // wrapped.
    const Case cases[] = {
        {{}, "0", {}, "invalid value '0' for option '--scale': a number above 0 and at most 1"},
        {{}, "-0.5", {}, "invalid value '-0.5' for option '--scale': a number above 0 and at most 1"},
        {{}, "1.5", {}, "invalid value '1.5' for option '--scale': a number above 0 and at most 1"},
        {{}, "half", {}, "invalid value 'half' for option '--scale': a number above 0 and at most 1"},
        {{}, "0.5x", {}, "invalid value '0.5x' for option '--scale': a number above 0 and at most 1"},
        {{}, {}, "0", "invalid value '0' for option '--size': a whole number of pixels, at least 1"},
        {{}, {}, "-3", "invalid value '-3' for option '--size': a whole number of pixels, at least 1"},
        {{}, {}, "1e3", "invalid value '1e3' for option '--size': a whole number of pixels, at least 1"},
        {{}, {}, "99999999999", "invalid value '99999999999' for option '--size': a whole number of pixels, at least 1"},
        {{}, "0.5", "100", "options '--scale' and '--size' cannot be used together"},
        {"1,2,3", {}, {}, "invalid value '1,2,3' for option '--region': " + region_form},
        {"1,2,3,4,5", {}, {}, "invalid value '1,2,3,4,5' for option '--region': " + region_form},
        {"1,a,3,4", {}, {}, "invalid value '1,a,3,4' for option '--region': " + region_form},
        {"1,,3,4", {}, {}, "invalid value '1,,3,4' for option '--region': " + region_form},
        {"0,1,3,4", {}, {}, "invalid value '0,1,3,4' for option '--region': columns and rows run from 1 to 100"},
        {"1,1,101,4", {}, {}, "invalid value '1,1,101,4' for option '--region': columns and rows run from 1 to 100"},
        {"5,1,4,4", {}, {}, "invalid value '5,1,4,4' for option '--region': the last column and row may not come before the first"},
        {"1,5,4,4", {}, {}, "invalid value '1,5,4,4' for option '--region': the last column and row may not come before the first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        try {
            parse_picture_frame(c.region, c.scale, c.size);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
    MapDocument map;
    map.map_width = 30;
    map.map_height = 20;
    try {
        // Column 31 is within the grid, so only the comparison with this map's width of 30 can
        // refuse it.
        picture_geometry(map, PictureFrame{CellRect{5, 5, 31, 20}, {}, {}});
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "region 5,5,31,20 lies outside the used area of 30 x 20 cells");
    }
}
