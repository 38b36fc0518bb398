/*
 * Drives apply_brush with single mouse presses and checks what each brush mode does to one cell.
 * The fixture builds a fresh 10 by 10 map for every test and fills cell (4, 5); a test changes the
 * brush tile, name or ID text, calls press and reads the cell back through target and target_desc.
 * Right presses in the description and ID modes change nothing there but hand the cell's value
 * back in the BrushPickup. Two tests fill in the BrushPress themselves, to pair a pixel with a
 * cursor cell that does not belong to it.
 */
#include "model/brush.h"

#include "map_fixtures.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using test_support::make_cell;

class BrushTest : public ::testing::Test {
protected:
    // Gives the cell a non-zero ID, tile and passability and a text, so a brush that clears one of
    // them by mistake shows up.
    void SetUp() override {
        map = blank_map(10, 10);
        TMap& c = cell(*map, 4, 5);
        c.loc_id = 12;
        c.land_tile = 1;
        c.passable = 1;
        desc(*map, 4, 5).assign("Wilderness");
    }
    // A press at the pixel of cell (4, 5) with the view unscrolled.
    BrushPickup press(BrushMode mode, MouseButton button) {
        // Column 4 starts at pixel 3 * 52 = 156 and row 5 at 4 * 52 = 208, so the press lands ten
        // pixels inside the cell. The brush values are read at each call, so a test must set them
        // first.
        BrushPress p;
        p.mode = mode;
        p.button = button;
        p.x = 3 * 52 + 10;
        p.y = 4 * 52 + 10;
        p.cursor = cell_at_point(p.x, p.y, {});
        p.brush_tile = brush_tile;
        p.name_tile = name_tile;
        p.calc_id = calc_id;
        return apply_brush(*map, p);
    }
    const TMap& target() const { return cell(*map, 4, 5); }
    std::string target_desc() const { return std::string(desc(*map, 4, 5).view()); }

    std::unique_ptr<MapDocument> map;
    int32_t brush_tile = 7;
    std::string name_tile = "Forest";
    std::string calc_id = "42";
};

TEST_F(BrushTest, LandLeftPutsTheBrushTileOnly) {
    press(BrushMode::Land, MouseButton::Left);
    EXPECT_EQ(target().land_tile, 7);
    EXPECT_EQ(target().loc_id, 12);
    EXPECT_EQ(target().passable, 1);
    EXPECT_EQ(target_desc(), "Wilderness");
}

// Water resets the whole cell, while a barrier (next test) blocks it and drops the text but keeps
// the ID.
TEST_F(BrushTest, LandLeftWithWaterClearsIdDescriptionAndPassability) {
    brush_tile = kWaterTile;
    press(BrushMode::Land, MouseButton::Left);
    EXPECT_EQ(target().land_tile, kWaterTile);
    EXPECT_EQ(target().loc_id, 0);
    EXPECT_EQ(target().passable, 0);
    EXPECT_EQ(target_desc(), "");
}

TEST_F(BrushTest, LandLeftWithBarrierKeepsTheId) {
    brush_tile = kBarrierTile;
    press(BrushMode::Land, MouseButton::Left);
    EXPECT_EQ(target().land_tile, kBarrierTile);
    EXPECT_EQ(target().loc_id, 12);
    EXPECT_EQ(target().passable, 0);
    EXPECT_EQ(target_desc(), "");
}

// Putting land over water does not make the cell passable again; that takes a separate press of
// the passability brush.
TEST_F(BrushTest, LandLeftOnWaterChangesOnlyTheTile) {
    TMap& c = cell(*map, 4, 5);
    c = make_cell(0, kWaterTile, 0);
    desc(*map, 4, 5).assign({});
    brush_tile = 1;
    press(BrushMode::Land, MouseButton::Left);
    EXPECT_EQ(target(), make_cell(0, 1, 0));
    EXPECT_EQ(target_desc(), "");
}

TEST_F(BrushTest, LandRightLeavesTileZero) {
    press(BrushMode::Land, MouseButton::Right);
    EXPECT_EQ(target(), make_cell(12, 0, 1));
    EXPECT_EQ(target_desc(), "Wilderness");
}

TEST_F(BrushTest, PassabilityLeftBlocksRightOpens) {
    press(BrushMode::Passability, MouseButton::Left);
    EXPECT_EQ(target().passable, 0);
    press(BrushMode::Passability, MouseButton::Right);
    EXPECT_EQ(target().passable, 1);
    EXPECT_EQ(target().land_tile, 1);
}

TEST_F(BrushTest, DescriptionLeftStoresRightPicksUp) {
    name_tile = std::string(32, 'd');
    press(BrushMode::Description, MouseButton::Left);
    EXPECT_EQ(target_desc(), std::string(32, 'd'));
    // Forty bytes are cut to the 32 a description holds, and the pick-up below returns the cut
    // text.
    name_tile = std::string(40, 'e');
    press(BrushMode::Description, MouseButton::Left);
    EXPECT_EQ(target_desc(), std::string(32, 'e'));

    const BrushPickup got = press(BrushMode::Description, MouseButton::Right);
    EXPECT_EQ(got.name_tile, std::string(32, 'e'));
    EXPECT_EQ(got.calc_id, std::nullopt);

    // An empty description is still picked up, as an empty string; nullopt would mean that the
    // press picked up nothing.
    desc(*map, 4, 5).assign({});
    EXPECT_EQ(press(BrushMode::Description, MouseButton::Right).name_tile, "");
}

TEST_F(BrushTest, IdTileLeftSetsAnyWholeNumber) {
    calc_id = "-7";
    press(BrushMode::IdTile, MouseButton::Left);
    EXPECT_EQ(target().loc_id, -7);
    calc_id = "abc";
    EXPECT_EQ(test_support::error_text<std::invalid_argument>(
                  [&] { press(BrushMode::IdTile, MouseButton::Left); }),
              "'abc' is not a valid integer value");
    // The text is converted before the cell is written, so the failed press leaves the -7 of the
    // one before.
    EXPECT_EQ(target().loc_id, -7);
}

TEST_F(BrushTest, IdTileRightPicksUpTheIdInDecimal) {
    EXPECT_EQ(press(BrushMode::IdTile, MouseButton::Right).calc_id, "12");
    cell(*map, 4, 5).loc_id = INT32_MIN;
    EXPECT_EQ(press(BrushMode::IdTile, MouseButton::Right).calc_id, "-2147483648");
    cell(*map, 4, 5).loc_id = 0;
    EXPECT_EQ(press(BrushMode::IdTile, MouseButton::Right).calc_id, "0");
}

TEST_F(BrushTest, MiddleButtonDoesNothingInAnyMode) {
    const auto before = std::make_unique<MapDocument>(*map);
    for (const BrushMode mode :
         {BrushMode::Land, BrushMode::Passability, BrushMode::Description, BrushMode::IdTile}) {
        const BrushPickup got = press(mode, MouseButton::Middle);
        EXPECT_EQ(got.name_tile, std::nullopt);
        EXPECT_EQ(got.calc_id, std::nullopt);
    }
    EXPECT_EQ(*map, *before);
}

TEST_F(BrushTest, PressOutsideTheViewOrOffTheGridDoesNothing) {
    const auto before = std::make_unique<MapDocument>(*map);
    // Each case spoils one thing: the first three pair a good cursor cell with a pixel beyond the
    // view of 10 * 52 = 520 pixels (0 to 519), the others a good pixel with a cell off the grid.
    const struct {
        const char* name;
        int x, y;
        CursorCell cursor;
    } cases[] = {
        {"x = 520", 520, 10, {4, 5}},
        {"y = 520", 10, 520, {4, 5}},
        {"right of the scroll bar", 700, 10, {4, 5}},
        {"before the first movement", 10, 10, {0, 0}},
        {"column 101", 10, 10, {101, 5}},
        {"row 101", 10, 10, {4, 101}},
        {"negative column", 10, 10, {-3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const BrushMode mode :
             {BrushMode::Land, BrushMode::Passability, BrushMode::Description, BrushMode::IdTile}) {
            for (const MouseButton button : {MouseButton::Left, MouseButton::Right}) {
                // The initializer follows the field order of BrushPress. Tile, name and ID are all
                // usable, so only the position can stop the press.
                BrushPress p{mode, button, c.x, c.y, c.cursor, kWaterTile, "x", "5"};
                const BrushPickup got = apply_brush(*map, p);
                EXPECT_EQ(got.name_tile, std::nullopt);
                EXPECT_EQ(got.calc_id, std::nullopt);
            }
        }
        EXPECT_EQ(*map, *before);
    }
}

TEST_F(BrushTest, ActsOnTheStoredCursorCellNotThePressPosition) {
    // A press without a movement after a scroll acts on the cell computed before.
    BrushPress p{BrushMode::Passability, MouseButton::Left, 10, 10, {4, 5}, 1, "", ""};
    // Pixel (10, 10) lies in cell (1, 1), but the cursor says (4, 5), whose passability goes from
    // the fixture's 1 to 0.
    apply_brush(*map, p);
    EXPECT_EQ(target().passable, 0);
    EXPECT_EQ(cell(*map, 1, 1).passable, 0);
}

TEST(BrushVisibility, DescriptionGroupShowsOnlyForTheDescriptionBrush) {
    EXPECT_FALSE(descr_visible(BrushMode::Land));
    EXPECT_FALSE(descr_visible(BrushMode::Passability));
    EXPECT_TRUE(descr_visible(BrushMode::Description));
    EXPECT_FALSE(descr_visible(BrushMode::IdTile));
}

} // namespace
