#include "view/map_view.h"

#include "view/compose_palette.h"

#include "view/cell_text.h"
#include "view_fixtures.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

constexpr QRgb kUntouched = qRgb(255, 0, 255); // what the image held before the tick
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);
constexpr QRgb kRed = qRgb(255, 0, 0);

QImage fresh_view() {
    QImage image(520, 520, QImage::Format_ARGB32_Premultiplied);
    image.fill(kUntouched);
    return image;
}

int text_width(const QString& text) {
    return QFontMetrics(view_font()).horizontalAdvance(text);
}

// Every cell of the grid gets its own tile (1..30), passable, ID 0 and no description.
class MapView : public testing::Test {
protected:
    MapView() : catalogue(solid_catalogue(30)), system(make_system_overlays()) {
        map = blank_map(100, 100);
        for (int col = 1; col <= kGridSize; ++col)
            for (int row = 1; row <= kGridSize; ++row) {
                cell(*map, col, row).land_tile = tile_of(col, row);
                cell(*map, col, row).passable = 1;
            }
    }
    static int32_t tile_of(int col, int row) { return 1 + (col * 7 + row * 3) % 30; }
    QImage compose(int h, int v, ViewSwitches switches = {}) {
        QImage image = fresh_view();
        compose_view(image, *map, catalogue, system, {h, v}, switches);
        return image;
    }

    TileCatalogue catalogue;
    SystemOverlays system;
    std::unique_ptr<MapDocument> map;
};

TEST_F(MapView, PlacesCellsOfTheScrolledWindow) {
    struct Case {
        int h, v;
    };
    for (const Case c : {Case{0, 0}, Case{5, 0}, Case{0, 7}, Case{90, 90}, Case{37, 12}}) {
        SCOPED_TRACE(testing::Message() << "H " << c.h << " V " << c.v);
        const QImage image = compose(c.h, c.v);
        for (int k = 0; k < 10; ++k) {
            // Column H + 1 + k and row V + 1 + k start at 52 k, and fill their cells.
            EXPECT_EQ(image.pixel(52 * k, 52 * k), tile_colour(tile_of(c.h + 1 + k, c.v + 1 + k)));
            EXPECT_EQ(image.pixel(52 * k + 51, 52 * (9 - k) + 51),
                      tile_colour(tile_of(c.h + 1 + k, c.v + 10 - k)));
        }
    }
    const QImage image = compose(0, 0);
    EXPECT_EQ(image.pixel(0, 0), tile_colour(tile_of(1, 1)));
    EXPECT_EQ(image.pixel(468, 468), tile_colour(tile_of(10, 10)));
    EXPECT_EQ(image.pixel(519, 0), tile_colour(tile_of(10, 1)));
}

TEST_F(MapView, DescriptionLeftOfViewShowsAtLeftEdge) {
    // Spaces draw a box without glyphs, so every pixel of it is white whatever the font.
    const std::string spaces(32, ' ');
    const int width = text_width(QString::fromStdString(spaces));
    ASSERT_GT(width, 60);
    desc(*map, 5, 1).assign(spaces); // column 5 is at x = -52, its text starts at x = -50
    const QImage image = compose(5, 0, {.desc = true});
    EXPECT_EQ(image.pixel(0, 0), tile_colour(tile_of(6, 1)));
    const int right = -50 + width - 1; // the box's last column
    for (int x : {0, right / 2, right}) {
        EXPECT_EQ(image.pixel(x, 27), kWhite) << x;
        EXPECT_EQ(image.pixel(x, 39), kWhite) << x;
    }
    const int after = right + 1;
    EXPECT_EQ(image.pixel(after, 27), tile_colour(tile_of(6 + after / 52, 1)));
    EXPECT_EQ(image.pixel(0, 26), tile_colour(tile_of(6, 1)));
    EXPECT_EQ(image.pixel(0, 40), tile_colour(tile_of(6, 1)));
}

TEST_F(MapView, CellsUpToTenLeftOfAndAboveTheViewAreDrawn) {
    // A picture wide (or tall) enough to reach into the view from far outside it, in a band
    // where nothing is drawn over it; no other cell has these tiles.
    catalogue.tiles.push_back(solid_tile(tile_colour(31), 700, 52));
    catalogue.tiles.push_back(solid_tile(tile_colour(32), 52, 700));
    catalogue.tile_count = 32;
    const int h = 20, v = 30;
    for (int col = 1; col <= kGridSize; ++col)
        cell(*map, col, v + 1).land_tile = -1;
    for (int row = 1; row <= kGridSize; ++row)
        cell(*map, h + 1, row).land_tile = -1;
    struct Case {
        const char* name;
        int col, row;
        int32_t tile;
        QPoint probe;
        bool shows;
    };
    const Case cases[] = {
        {"ten columns left", h - 10, v + 1, 31, {100, 10}, true},    // x = -572, reaches x = 127
        {"eleven columns left", h - 11, v + 1, 31, {40, 10}, false}, // would reach x = 75
        {"ten rows above", h + 1, v - 10, 32, {10, 100}, true},
        {"eleven rows above", h + 1, v - 11, 32, {10, 40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = cell(*map, c.col, c.row).land_tile;
        cell(*map, c.col, c.row).land_tile = c.tile;
        const QImage image = compose(h, v);
        EXPECT_EQ(image.pixel(c.probe), c.shows ? tile_colour(c.tile) : kUntouched);
        cell(*map, c.col, c.row).land_tile = before;
    }
}

TEST_F(MapView, OnlyPassableZeroGetsTheMark) {
    cell(*map, 1, 1).passable = 0;
    cell(*map, 2, 1).passable = 1;
    cell(*map, 3, 1).passable = 2;
    const QImage image = compose(0, 0, {.pass = true});
    // x + y = 24 is a hatching line; x + y = 25 is not.
    EXPECT_EQ(image.pixel(20, 4), kRed);
    EXPECT_EQ(image.pixel(21, 4), tile_colour(tile_of(1, 1)));
    EXPECT_EQ(image.pixel(52 + 20, 4), tile_colour(tile_of(2, 1)));
    EXPECT_EQ(image.pixel(104 + 20, 4), tile_colour(tile_of(3, 1)));
}

TEST_F(MapView, GridFramesEveryVisibleCell) {
    const QImage image = compose(3, 4, {.grid = true});
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(image.pixel(52 * k, 20), kYellow);
        EXPECT_EQ(image.pixel(52 * k + 51, 20), kYellow);
        EXPECT_EQ(image.pixel(20, 52 * k), kYellow);
        EXPECT_EQ(image.pixel(20, 52 * k + 51), kYellow);
        EXPECT_EQ(image.pixel(52 * k + 1, 20), tile_colour(tile_of(4 + k, 5)));
    }
}

TEST_F(MapView, PassesAreLayeredTileGridMarkIdNumberDescription) {
    TMap& c = cell(*map, 1, 1);
    c.passable = 0;
    c.loc_id = 0; // drawn too
    desc(*map, 1, 1).assign(std::string(16, ' '));
    const ViewSwitches all{.grid = true, .pass = true, .id = true, .number = true, .desc = true};
    const QImage image = compose(0, 0, all);
    const QRgb tile = tile_colour(c.land_tile);

    EXPECT_EQ(image.pixel(20, 5), tile);    // tile, where nothing lies over it
    EXPECT_EQ(image.pixel(0, 20), kYellow); // frame over tile
    EXPECT_EQ(image.pixel(0, 4), kRed);     // mark over frame (x + y = 4)
    EXPECT_EQ(image.pixel(51, 0), kRed);    // mark over frame (x + y = 51)
    EXPECT_EQ(image.pixel(20, 4), kRed);    // mark over tile
    // The ID "0" at (5, 3): its box's top row is above every glyph and white over the mark.
    EXPECT_EQ(image.pixel(7, 3), kWhite); // x + y = 10 is a hatching line
    // The tile number's box starts at row 15, over the ID's box, which ends at row 15.
    const int number_width = text_width(QString::number(c.land_tile));
    EXPECT_EQ(image.pixel(5 + number_width - 1, 15), kWhite);
    // The description's box of spaces, over everything, the frame at x = 51 included.
    const int desc_width = text_width(QString(16, ' '));
    ASSERT_GT(2 + desc_width, 52);
    EXPECT_EQ(image.pixel(2, 27), kWhite);
    EXPECT_EQ(image.pixel(51, 30), kWhite);
    EXPECT_EQ(image.pixel(2, 39), kWhite);
    EXPECT_EQ(image.pixel(2, 40), tile);

    // The texts are black: each box holds dark glyph pixels.
    const auto darkest = [&](QRect box) {
        int darkest = 255;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        return darkest;
    };
    EXPECT_LT(darkest(QRect(5, 3, text_width("0"), 12)), 64);
    EXPECT_LT(darkest(QRect(5, 16, number_width, 11)), 64);
}

TEST_F(MapView, TextBoxCoversExactlyTheTextExtent) {
    desc(*map, 2, 2).assign("   ");
    const QImage image = compose(0, 0, {.desc = true});
    const int width = text_width("   ");
    const QPoint at(52 + 2, 52 + 27);
    EXPECT_EQ(image.pixel(at), kWhite);
    EXPECT_EQ(image.pixel(at + QPoint(width - 1, 12)), kWhite);
    EXPECT_EQ(image.pixel(at + QPoint(width, 0)), tile_colour(tile_of(2, 2)));
    EXPECT_EQ(image.pixel(at + QPoint(0, 13)), tile_colour(tile_of(2, 2)));
    EXPECT_EQ(image.pixel(at + QPoint(-1, 0)), tile_colour(tile_of(2, 2)));
    EXPECT_EQ(image.pixel(at + QPoint(0, -1)), tile_colour(tile_of(2, 2)));
    // An empty description draws nothing.
    EXPECT_EQ(image.pixel(2, 27), tile_colour(tile_of(1, 1)));
}

TEST_F(MapView, LaterColumnCoversLongTextOfEarlierOne) {
    desc(*map, 1, 1).assign("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    desc(*map, 2, 1).assign(std::string(20, ' '));
    const QImage image = compose(0, 0, {.desc = true});
    const int covered = 54 + text_width(QString(20, ' '));
    for (int y = 27; y < 40; ++y)
        for (int x = 54; x < covered; ++x)
            ASSERT_EQ(image.pixel(x, y), kWhite) << x << "," << y;
}

TEST_F(MapView, TileWithoutPictureDrawsNothingButTheRest) {
    cell(*map, 2, 2).land_tile = -1;
    cell(*map, 3, 2).land_tile = 31; // one past tile_count
    cell(*map, 4, 2).land_tile = 1000000;
    cell(*map, 5, 2).land_tile = 0; // tile 0 has a picture
    const QImage image = compose(0, 0, {.grid = true, .number = true});
    for (int col : {2, 3, 4})
        EXPECT_EQ(image.pixel(52 * (col - 1) + 30, 52 + 30), kUntouched) << col;
    EXPECT_EQ(image.pixel(52 * 4 + 30, 52 + 30), tile_colour(0));
    EXPECT_EQ(image.pixel(52 + 30, 52 + 30 + 52), tile_colour(tile_of(2, 3)));
    EXPECT_EQ(image.pixel(52, 52 + 30), kYellow);
    EXPECT_EQ(image.pixel(52 + 5, 52 + 15), kWhite); // its number is still written
}

TEST_F(MapView, TransparentTilePixelsShowWhatWasThere) {
    QImage holed = solid_tile(tile_colour(1));
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            holed.setPixel(x, y, 0);
    catalogue.tiles[1] = holed;
    cell(*map, 1, 1).land_tile = 1;
    const QImage image = compose(0, 0);
    EXPECT_EQ(image.pixel(15, 15), kUntouched);
    EXPECT_EQ(image.pixel(25, 15), tile_colour(1));
}

TEST_F(MapView, LargerTileIsCoveredByCellsDrawnAfterIt) {
    catalogue.tiles[1] = solid_tile(tile_colour(1), 60, 60);
    cell(*map, 2, 2).land_tile = 1;
    cell(*map, 3, 3).land_tile = -1;
    const QImage image = compose(0, 0);
    // Cell (2, 3) comes next in the column, cell (3, 2) in the next column: both cover it.
    EXPECT_EQ(image.pixel(52 + 30, 104 + 2), tile_colour(tile_of(2, 3)));
    EXPECT_EQ(image.pixel(104 + 2, 52 + 30), tile_colour(tile_of(3, 2)));
    // Cell (3, 3) has no picture, so the overhang shows there.
    EXPECT_EQ(image.pixel(104 + 2, 104 + 2), tile_colour(1));
    EXPECT_EQ(image.pixel(104 + 10, 104 + 10), kUntouched);
}

TEST(MapViewFont, IsDejaVuSansWithThirteenPixelLines) {
    const QFont font = view_font();
    EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans");
    EXPECT_EQ(QFontInfo(font).pixelSize(), kViewFontPixelSize);
    EXPECT_EQ(QFontMetrics(font).height(), 13);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(font);
    EXPECT_EQ(painter.fontMetrics().height(), 13);
}

TEST(WindowTitle, NamesTheMapFile) {
    auto map = blank_map(10, 10);
    map->map_name.assign("Untitled");
    EXPECT_EQ(window_title(*map), "MapEditor for Zandrel (Untitled.map)");
    map->map_name.assign("\xCA\xE0\xF0\xF2\xE0"); // "Карта" in Windows-1251
    EXPECT_EQ(window_title(*map),
              "MapEditor for Zandrel (\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.map)");
    const std::string long_name(32, 'n');
    map->map_name.assign(long_name);
    EXPECT_EQ(window_title(*map), "MapEditor for Zandrel (" + long_name + ".map)");
    map->map_name.assign("");
    EXPECT_EQ(window_title(*map), "MapEditor for Zandrel (.map)");
}

class Palette : public testing::Test {
protected:
    QImage compose(int p) {
        QImage image(54, 520, QImage::Format_ARGB32_Premultiplied);
        image.fill(kUntouched);
        compose_palette(image, catalogue, system, p);
        return image;
    }
    TileCatalogue catalogue = solid_catalogue(30);
    SystemOverlays system = make_system_overlays();
};

TEST_F(Palette, ShowsTenFramedTilesWithMargin) {
    for (int p : {0, 7, 20}) {
        SCOPED_TRACE(p);
        const QImage image = compose(p);
        for (int k = 0; k < 10; ++k) {
            const int top = 52 * k;
            EXPECT_EQ(image.pixel(20, top + 20), tile_colour(p + 1 + k));
            EXPECT_EQ(image.pixel(2, top + 1), tile_colour(p + 1 + k));
            EXPECT_EQ(image.pixel(1, top + 20), kYellow);
            EXPECT_EQ(image.pixel(52, top + 20), kYellow);
            EXPECT_EQ(image.pixel(20, top), kYellow);
            EXPECT_EQ(image.pixel(20, top + 51), kYellow);
            EXPECT_EQ(image.pixel(0, top + 20), kUntouched);
            EXPECT_EQ(image.pixel(53, top + 20), kUntouched);
        }
    }
}

TEST_F(Palette, NoTilesForCountBelowOne) {
    catalogue.tile_count = 0;
    const QImage image = compose(0);
    EXPECT_EQ(image.pixel(20, 20), kUntouched);
    EXPECT_EQ(image.pixel(1, 20), kUntouched);
}

} // namespace
