// Which edits make the next tick compose again: exactly those that change what it draws.

#include "view/tick_inputs.h"

#include "model/templates.h"

#include <gtest/gtest.h>

#include <memory>

class TickInputsTest : public testing::Test {
protected:
    void SetUp() override { new_map(*map, "Big", 100, 100, "1"); }

    // The scroll position of the edit tests.
    static constexpr int kH = 40;
    static constexpr int kV = 50;

    // A cell named for where it lies from the view at (kH, kV).
    struct Place {
        const char* name;
        int col, row;
    };

    // Records the inputs at (kH, kV), then applies `edit` and asks again.
    bool changed_after(const std::function<void(MapDocument&)>& edit) {
        TickSnapshot snapshot;
        EXPECT_FALSE(snapshot.unchanged(*map, {kH, kV, 0}, {}));
        EXPECT_TRUE(snapshot.unchanged(*map, {kH, kV, 0}, {}));
        edit(*map);
        return !snapshot.unchanged(*map, {kH, kV, 0}, {});
    }

    std::unique_ptr<MapDocument> map = std::make_unique<MapDocument>();
};

TEST_F(TickInputsTest, EditsWithinReachForceARecomposition) {
    const Place cases[] = {
        {"inside the view", kH + 5, kV + 5},
        {"last visible cell", kH + 10, kV + 10},
        {"just left of the view", kH, kV + 3},
        {"just above the view", kH + 3, kV},
        {"farthest left within reach", kH - 10, kV - 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(changed_after([&](MapDocument& m) { cell(m, c.col, c.row).land_tile++; }));
        EXPECT_TRUE(changed_after([&](MapDocument& m) { cell(m, c.col, c.row).passable ^= 1; }));
        EXPECT_TRUE(changed_after([&](MapDocument& m) { desc(m, c.col, c.row).assign("x"); }));
    }
}

TEST_F(TickInputsTest, EditsOutOfReachDoNot) {
    const Place cases[] = {
        {"right of the view", kH + 11, kV + 5},
        {"below the view", kH + 5, kV + 11},
        {"beyond reach on the left", kH - 11, kV + 5},
        {"far away", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(changed_after([&](MapDocument& m) { cell(m, c.col, c.row).loc_id++; }));
        EXPECT_FALSE(changed_after([&](MapDocument& m) { desc(m, c.col, c.row).assign("y"); }));
    }
}

TEST_F(TickInputsTest, ScrollSwitchesAndNameCount) {
    TickSnapshot snapshot;
    EXPECT_FALSE(snapshot.unchanged(*map, {0, 0, 0}, {}));
    EXPECT_FALSE(snapshot.unchanged(*map, {1, 0, 0}, {}));
    EXPECT_FALSE(snapshot.unchanged(*map, {1, 1, 0}, {}));
    EXPECT_FALSE(snapshot.unchanged(*map, {1, 1, 1}, {}));
    EXPECT_FALSE(snapshot.unchanged(*map, {1, 1, 1}, {.desc = true}));
    EXPECT_TRUE(snapshot.unchanged(*map, {1, 1, 1}, {.desc = true}));
    map->map_name.assign("Other");
    EXPECT_FALSE(snapshot.unchanged(*map, {1, 1, 1}, {.desc = true}));
    snapshot.forget();
    EXPECT_FALSE(snapshot.unchanged(*map, {1, 1, 1}, {.desc = true}));

    // Back at an earlier position the cells kept are those of the position just seen.
    EXPECT_FALSE(snapshot.unchanged(*map, {60, 60, 1}, {.desc = true}));
    cell(*map, 2, 2).land_tile = 77;
    EXPECT_FALSE(snapshot.unchanged(*map, {1, 1, 1}, {.desc = true}));
    EXPECT_TRUE(snapshot.unchanged(*map, {1, 1, 1}, {.desc = true}));
}
