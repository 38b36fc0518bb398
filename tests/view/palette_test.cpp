/*
 * Checks how a palette slot and a scroll position become a tile preview. Each test builds a
 * solid-colour catalogue in memory, calls select_tile and compares the number, the texts and
 * single pixels with what the chosen tile should give.
 */
#include "view/palette.h"

#include "view_fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(SelectTile, PicksSlotPlusOnePlusScrollPosition) {
    const TileCatalogue catalogue = solid_catalogue(30);
    struct Case {
        int slot;
        int pos;
        int32_t tile;
    };
    // Slot 9 at position 20 gives 9 + 1 + 20 = 30, the last tile of the catalogue, so both ends of
    // the range are covered.
    const Case cases[] = {{0, 0, 1}, {9, 0, 10}, {2, 5, 8}, {0, 20, 21}, {9, 20, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " pos " << c.pos);
        const TilePreview preview = select_tile(catalogue, c.slot, c.pos);
        EXPECT_EQ(preview.cur_tile, c.tile);
        EXPECT_EQ(preview.number_text, "Number: " + std::to_string(c.tile));
        EXPECT_EQ(preview.size_text, "Size: 52x52");
        EXPECT_EQ(preview.picture.pixel(10, 10), tile_colour(c.tile));
    }
}

TEST(SelectTile, SizeTextIsPictureWidthByHeight) {
    TileCatalogue catalogue = solid_catalogue(12);
    catalogue.tiles[3] = solid_tile(tile_colour(3), 40, 60);
    const TilePreview preview = select_tile(catalogue, 2, 0);
    EXPECT_EQ(preview.size_text, "Size: 40x60");
    EXPECT_EQ(preview.picture.size(), QSize(40, 60));
}

TEST(SelectTile, PreviewIsACopy) {
    TileCatalogue catalogue = solid_catalogue(12);
    const TilePreview preview = select_tile(catalogue, 0, 0);
    catalogue.tiles[1].fill(Qt::black);
    EXPECT_EQ(preview.picture.pixel(0, 0), tile_colour(1));
}

TEST(SelectTile, TileWithoutPictureIsAnError) {
    const TileCatalogue catalogue = solid_catalogue(12);
    // 9 + 1 + 3 = 13, one past the last tile, 12.
    EXPECT_THROW(select_tile(catalogue, 9, 3), std::out_of_range);
}

} // namespace
