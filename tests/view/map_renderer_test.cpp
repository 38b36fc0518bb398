/*
 * Holds MapRenderer to the plain compose_view() and compose_palette() functions: both draw the
 * same ticks, and the images must agree pixel for pixel after each one. The two paths keep
 * separate images from tick to tick, because a tick draws over what the last one left and
 * transparent pixels let that show through. Maps come from fixed seeds, so a failure repeats.
 * Other tests change tiles or cells between ticks, limit the text cache, or check image sharing
 * and the test for idempotence.
 */
#include "view/map_renderer.h"

#include "view/compose_palette.h"
#include "view/map_view.h"

#include "view_fixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The first pixel where two images differ, for a readable failure.
testing::AssertionResult same_pixels(const QImage& expected, const QImage& actual) {
    // The loops below take their bounds from the expected image alone, so unequal sizes have to be
    // ruled out first.
    if (expected.size() != actual.size())
        return testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != actual.pixel(x, y))
                return testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << "): expected " << std::hex
                       << expected.pixel(x, y) << ", got " << actual.pixel(x, y);
    return testing::AssertionSuccess();
}

// A 100 x 100 map with varied tiles (some without a picture), IDs, passability and
// descriptions, long and short, Latin and Cyrillic.
std::unique_ptr<MapDocument> varied_map(uint32_t seed, int32_t tile_count) {
    auto map = blank_map(100, 100);
    std::mt19937 random(seed);
    // The generator's raw output is reduced by hand because the standard fixes the sequence of
    // mt19937 but not that of its distributions; this way a seed gives the same map with any
    // standard library.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    // The draw below uses pick(7), so its bound has to change together with this table. The entry
    // of three spaces still draws a box, while the empty one draws nothing.
    const char* words[] = {"Wilderness",
                           "",
                           "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
                           "a",
                           "\xCB\xE5\xF1 \xE8 \xE3\xEE\xF0\xFB",
                           "Old road to the north gate",
                           "   "};
    for (int col = 1; col <= kGridSize; ++col)
        for (int row = 1; row <= kGridSize; ++row) {
            TMap& c = cell(*map, col, row);
            // About one cell in twenty gets a number past the last tile: with 40 tiles that is 41
            // to 43, which have no picture. The others get 0 to 40.
            c.land_tile = pick(20) == 0 ? tile_count + 1 + pick(3) : pick(tile_count + 1);
            // About a tenth of the IDs run from 0 down to -99999 and a tenth of the rest are 0.
            // The others are distinct, since a row is below 1000: cell (12, 34) gets 12034.
            c.loc_id = pick(10) == 0 ? -pick(100000) : pick(10) == 0 ? 0 : col * 1000 + row;
            c.passable = static_cast<uint8_t>(pick(3));
            desc(*map, col, row).assign(words[pick(7)]);
        }
    return map;
}

// Counts the columns and rows scrolled past, so the view begins at column h + 1 and row v + 1; on
// a 100 x 100 map 90 is the end.
struct Scroll {
    int h, v;
};

// The set with everything on has to stay last, because the text budget test picks it from the end.
// The empty set that follows it at the next scroll position must then cover the old grid, marks
// and texts just as plain recomposition does.
const ViewSwitches kSwitchSets[] = {
    {},
    {.grid = true},
    {.pass = true, .number = true},
    {.id = true, .desc = true},
    {.grid = true, .pass = true, .id = true, .number = true, .desc = true},
};

const Scroll kScrolls[] = {{0, 0}, {5, 0}, {0, 9}, {45, 45}, {90, 90}, {13, 77}};

QImage start_image(QImage::Format format, int width = 520, int height = 520) {
    QImage image(width, height, format);
    // Magenta gives both images the same known content where a tile without a picture, or a hole
    // in one, draws nothing.
    image.fill(qRgb(255, 0, 255));
    return image;
}

// Runs both paths tick after tick on their own images and compares after each tick.
void expect_same_as_recomposition(const TileCatalogue& catalogue, const MapDocument& map,
                                  QImage::Format format,
                                  const SystemOverlays& system = make_system_overlays(),
                                  qsizetype text_budget = MapRenderer::kDefaultTextBudget) {
    // One renderer serves all the scroll and switch combinations, so whatever it keeps from
    // earlier ticks is put to the test by later ones. A default `system` is a temporary that lives
    // until this call ends, longer than the renderer does.
    MapRenderer renderer(catalogue, system, text_budget);
    QImage expected = start_image(format);
    QImage actual = start_image(format);
    for (const Scroll scroll : kScrolls)
        for (const ViewSwitches& switches : kSwitchSets) {
            SCOPED_TRACE(testing::Message()
                         << "H " << scroll.h << " V " << scroll.v << " switches " << switches.grid
                         << switches.pass << switches.id << switches.number << switches.desc);
            compose_view(expected, map, catalogue, system, {scroll.h, scroll.v}, switches);
            renderer.compose_view(actual, map, {scroll.h, scroll.v}, switches);
            // A failure returns from this helper but not from the test that called it, which goes
            // on with its next format or seed. Later ticks here would mostly repeat the same
            // difference.
            ASSERT_TRUE(same_pixels(expected, actual));
        }
}

TEST(MapRenderer, SmallTextBudgetsKeepThePixelsAndStayBounded) {
    const TileCatalogue catalogue = solid_catalogue(40);
    const auto map = varied_map(3, 40);
    // 0: every tick starts a new generation; 64 KiB: some texts come back from the old one.
    for (const qsizetype budget : {qsizetype{0}, qsizetype{64} << 10}) {
        SCOPED_TRACE(budget);
        expect_same_as_recomposition(catalogue, *map, QImage::Format_RGB32, make_system_overlays(),
                                     budget);
    }
    const SystemOverlays system = make_system_overlays();
    MapRenderer renderer(catalogue, system, qsizetype{64} << 10);
    QImage image = start_image(QImage::Format_RGB32);
    qsizetype most = 0;
    for (const Scroll scroll : kScrolls) {
        // With the full set of switches, IDs, tile numbers and descriptions all go through the
        // cache.
        renderer.compose_view(image, *map, {scroll.h, scroll.v},
                              kSwitchSets[std::size(kSwitchSets) - 1]);
        most = std::max(most, renderer.text_cache_bytes());
    }
    // A peak of 0 would satisfy the limit below without a text ever being cached. The limit itself
    // is 65,536 + 1,323 texts * 400 * 13 pixels * 4 bytes = 27,583,936 bytes; 21 cells a side are
    // the ten visible ones and eleven to the left or above.
    EXPECT_GT(most, 0);
    // The budget, plus what one tick adds: at most 21 x 21 cells of three texts each.
    EXPECT_LE(most, (qsizetype{64} << 10) + 21 * 21 * 3 * 400 * 13 * 4);
}

TEST(MapRenderer, MatchesRecompositionOnOpaqueTiles) {
    const TileCatalogue catalogue = solid_catalogue(40);
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        const auto map = varied_map(seed, 40);
        expect_same_as_recomposition(catalogue, *map, QImage::Format_ARGB32_Premultiplied);
        expect_same_as_recomposition(catalogue, *map, QImage::Format_RGB32);
    }
}

// Tiles with holes, partially transparent pixels and other sizes: a partial-alpha pixel blends
// with what the previous tick left, again on every tick. With `spill`, two tiles are larger
// than a cell and reach into their neighbours.
TileCatalogue textured_catalogue(int32_t tile_count, bool spill) {
    TileCatalogue catalogue = solid_catalogue(tile_count);
    for (int n = 0; n <= tile_count; n += 3) {
        QImage& picture = catalogue.tiles[static_cast<std::size_t>(n)];
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // Even tiles get holes and are opaque elsewhere: pixel (2, 3) of tile 6 has the
                // sum 5 and so alpha 0. Odd ones get a ramp of partial alpha, such as 50 at (10,
                // 0) of tile 3.
                const int alpha = (n % 2 == 0) ? ((x + y) % 5 == 0 ? 0 : 255) : (x * 5 + y) % 256;
                const QColor c = QColor::fromRgb(tile_colour(n));
                picture.setPixelColor(x, y, QColor(c.red(), c.green(), c.blue(), alpha));
            }
    }
    // Tiles 4 and 5 are no multiples of 3, so replacing them loses none of the textures made
    // above. At 40 x 30 the picture leaves part of its cell showing the previous tick.
    catalogue.tiles[4] = solid_tile(tile_colour(4), 40, 30);
    if (spill) {
        // A height of 60 reaches 8 pixels into the cell below, and the width of 700 spans more
        // than 13 cells, so such a tile can show in the view from well outside it.
        catalogue.tiles[4] = solid_tile(tile_colour(4), 40, 60);
        catalogue.tiles[5] = solid_tile(tile_colour(5), 700, 30);
    }
    return catalogue;
}

// Overlays with a partially transparent line and a hole in the frame.
SystemOverlays soft_overlays() {
    SystemOverlays system = make_system_overlays();
    // Alpha runs from 40 to 3 * 51 + 40 = 193, so the whole line blends and no pixel of it is
    // fully opaque or fully transparent.
    for (int x = 0; x < 52; ++x)
        system.impassable.setPixelColor(x, 20, QColor(0, 0, 255, 3 * x + 40));
    system.grid.setPixelColor(10, 0, QColor(0, 255, 0, 0));
    return system;
}

TEST(MapRenderer, MatchesRecompositionOnTransparentTiles) {
    for (const bool spill : {false, true}) {
        SCOPED_TRACE(spill ? "tiles reaching into neighbours" : "tiles within their cells");
        const TileCatalogue catalogue = textured_catalogue(30, spill);
        const auto map = varied_map(3, 30);
        expect_same_as_recomposition(catalogue, *map, QImage::Format_ARGB32_Premultiplied);
        expect_same_as_recomposition(catalogue, *map, QImage::Format_RGB32);
    }
}

TEST(MapRenderer, MatchesRecompositionWithBlendingOverlays) {
    const SystemOverlays system = soft_overlays();
    for (const bool spill : {false, true}) {
        SCOPED_TRACE(spill ? "tiles reaching into neighbours" : "tiles within their cells");
        const TileCatalogue catalogue = textured_catalogue(30, spill);
        const auto map = varied_map(6, 30);
        expect_same_as_recomposition(catalogue, *map, QImage::Format_RGB32, system);
    }
}

TEST(MapRenderer, FollowsPicturesLoadedOrChangedAfterConstruction) {
    // The renderer is built while the catalogue is still empty, so pictures it took in at
    // construction would be of no use in the later steps.
    TileCatalogue catalogue;
    const SystemOverlays system = make_system_overlays();
    MapRenderer renderer(catalogue, system);
    const auto map = varied_map(8, 30);
    const ViewSwitches all{.grid = true, .pass = true, .id = true, .number = true, .desc = true};
    QImage expected = start_image(QImage::Format_RGB32);
    QImage actual = expected.copy();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        if (step == 1)
            catalogue = solid_catalogue(30);
        // Tile 7 keeps its number and size while its pixels change, so a renderer that went by
        // those alone would go on drawing the old picture.
        if (step == 2)
            catalogue.tiles[7].fill(qRgb(1, 2, 3));
        compose_view(expected, *map, catalogue, system, {20, 20}, all);
        renderer.compose_view(actual, *map, {20, 20}, all);
        ASSERT_TRUE(same_pixels(expected, actual));
    }
}

TEST(MapRenderer, FollowsEditsBetweenTicks) {
    const TileCatalogue catalogue = solid_catalogue(30);
    const SystemOverlays system = make_system_overlays();
    auto map = varied_map(4, 30);
    MapRenderer renderer(catalogue, system);
    QImage expected = start_image(QImage::Format_RGB32);
    QImage actual = start_image(QImage::Format_RGB32);
    const ViewSwitches all{.grid = true, .pass = true, .id = true, .number = true, .desc = true};
    std::mt19937 random(9);
    for (int tick = 0; tick < 30; ++tick) {
        SCOPED_TRACE(tick);
        // With the offset 10 the view shows columns and rows 11 to 20, so the edited cell is in
        // sight on every tick.
        const int col = 11 + static_cast<int>(random() % 10);
        const int row = 11 + static_cast<int>(random() % 10);
        desc(*map, col, row).assign("edit " + std::to_string(tick));
        cell(*map, col, row).loc_id = tick;
        // Ticks 0 to 29 give tile numbers that all have a picture in a catalogue of 30.
        cell(*map, col, row).land_tile = tick % 31;
        cell(*map, col, row).passable = static_cast<uint8_t>(tick % 2);
        compose_view(expected, *map, catalogue, system, {10, 10}, all);
        renderer.compose_view(actual, *map, {10, 10}, all);
        ASSERT_TRUE(same_pixels(expected, actual));
    }
}

TEST(MapRenderer, PaletteMatchesRecomposition) {
    for (const TileCatalogue& catalogue :
         {solid_catalogue(40), textured_catalogue(40, false), textured_catalogue(40, true)}) {
        const SystemOverlays system = make_system_overlays();
        MapRenderer renderer(catalogue, system);
        QImage expected = start_image(QImage::Format_ARGB32_Premultiplied, 54, 520);
        // The copy shares its pixels with `expected` until the first drawing call separates them.
        QImage actual = expected;
        // With 40 tiles 30 is the last offset, showing tiles 31 to 40. It comes twice to cover a
        // tick on which nothing moved, and the return to 0 covers a long jump back.
        for (int p : {0, 1, 9, 17, 30, 30, 0}) {
            SCOPED_TRACE(p);
            compose_palette(expected, catalogue, system, p);
            renderer.compose_palette(actual, p);
            ASSERT_TRUE(same_pixels(expected, actual));
        }
    }
}

TEST(MapRenderer, SharedImageIsDetachedBeforeDrawing) {
    const TileCatalogue catalogue = solid_catalogue(30);
    const SystemOverlays system = make_system_overlays();
    const auto map = varied_map(5, 30);
    MapRenderer renderer(catalogue, system);
    QImage image = start_image(QImage::Format_RGB32);
    const QImage kept = image; // shares the pixels until one of them changes
    // QImage shares pixel data between copies, so drawing through a pointer taken without
    // detaching would change `kept` as well.
    renderer.compose_view(image, *map, {}, {.desc = true});
    EXPECT_EQ(kept.pixel(10, 10), qRgb(255, 0, 255));
    EXPECT_NE(image.pixel(10, 10), qRgb(255, 0, 255));
}

TEST(MapRenderer, RecompositionIsIdempotentOnlyWithoutPartialAlpha) {
    const SystemOverlays system = make_system_overlays();
    TileCatalogue catalogue = solid_catalogue(20);
    // Fully transparent pixels keep it idempotent; one pixel of alpha 128 does not.
    catalogue.tiles[3].setPixel(5, 5, 0);
    EXPECT_TRUE(MapRenderer(catalogue, system).recomposition_is_idempotent());
    // Alpha 128 mixes about half of the pixel below into the result, so a second pass starts from
    // the first one's mixture and moves closer to the tile's colour. Alpha 0 and 255 give the same
    // result however often they are drawn.
    catalogue.tiles[7].setPixelColor(5, 5, QColor(10, 20, 30, 128));
    EXPECT_FALSE(MapRenderer(catalogue, system).recomposition_is_idempotent());

    SystemOverlays soft = system;
    // The tiles are opaque here, so a single blending pixel in an overlay has to be enough for the
    // answer to be false.
    soft.impassable.setPixelColor(0, 0, QColor(255, 0, 0, 100));
    EXPECT_FALSE(MapRenderer(solid_catalogue(20), soft).recomposition_is_idempotent());
}

} // namespace
